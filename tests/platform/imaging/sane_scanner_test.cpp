// The SANE source on the SANE test device: devices, kinds of image, resolution and its fallback,
// feeder batches and device failures; and, over helper programs of the tests' own, helpers that
// hang, which helper serves the next source, and pages whose frames do not fit their data, that
// carry too much or that never end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "platform/imaging/image_file.h"
#include "platform/imaging/image_info.h"
#include "platform/imaging/scanner.h"
#include "tests/support/imaging/fake_sane_helper.h"
#include "tests/support/imaging/sane_test_folder.h"
#include "tests/support/temp_dir.h"

using namespace imaging;

namespace {

// The test device's default area is 80 x 100 mm.
int Pixels(double mm, int dpi) { return int(mm / 25.4 * dpi); }

std::unique_ptr<ScannerDevice> OpenTest(ScannerSource& source, const char* name = "test:0") {
  ScanStatus status;
  auto device = source.Open(name, &status);
  EXPECT_EQ(status, ScanStatus::Good);
  return device;
}

}  // namespace

TEST(SaneScanner, ListsTheTestDevices) {
  SaneTestFolder folder;
  auto source = CreateSaneSource();
  std::vector<std::string> names;
  for (const auto& d : source->ListDevices()) names.push_back(d.name);
  EXPECT_EQ(names, (std::vector<std::string>{"test:0", "test:1"}));
  ScanStatus status;
  EXPECT_EQ(source->Open("test:7", &status), nullptr);
  EXPECT_EQ(status, ScanStatus::NoDevice);
}

TEST(SaneScanner, EveryKindInEveryFormatWithItsResolution) {
  SaneTestFolder folder("test-picture \"Color pattern\"\n");
  TempDir dir;
  auto source = CreateSaneSource();
  auto device = OpenTest(*source);
  ASSERT_TRUE(device);
  const std::pair<PixelType, PageKind> kinds[] = {{PixelType::BlackAndWhite, PageKind::BlackAndWhite},
                                                  {PixelType::Gray, PageKind::Gray},
                                                  {PixelType::Color, PageKind::Color}};
  for (auto [type, kind] : kinds) {
    ASSERT_TRUE(device->SetPixelType(type));
    ASSERT_EQ(device->SetResolution(150), 150);
    ScannedPage page;
    ASSERT_EQ(device->ReadPage(&page), ScanStatus::Good);
    EXPECT_EQ(KindOf(page.image), kind);
    EXPECT_EQ(page.dpi, 150);
    EXPECT_EQ(page.image.width(), Pixels(80, 150));
    EXPECT_EQ(page.image.height(), Pixels(100, 150));
    for (const char* ext : {"jpg", "tif", "png", "bmp", "jp2", "pdf"}) {
      SCOPED_TRACE(std::to_string(int(type)) + " " + ext);
      const std::string path = dir.file(std::string("page.") + ext);
      std::string error;
      ASSERT_TRUE(SaveImage(page.image, path, SaveSettings{page.dpi, 80, 0}, &error)) << error;
      ImageInfo info;
      ASSERT_TRUE(ReadImageInfo(path, &info));
      EXPECT_EQ(info.dpiX, 150);
      EXPECT_EQ(info.dpiY, 150);
      EXPECT_EQ(info.width, page.image.width());
      EXPECT_EQ(info.height, page.image.height());
    }
  }
}

TEST(SaneScanner, ResolutionFallbackOnADeviceThatStopsAt300) {
  SaneTestFolder folder("resolution_max 300.0\n");
  auto source = CreateSaneSource();
  auto device = OpenTest(*source);
  ASSERT_TRUE(device->SetPixelType(PixelType::Color));
  EXPECT_EQ(NegotiateResolution(*device, 400), 300);
  ScannedPage page;
  ASSERT_EQ(device->ReadPage(&page), ScanStatus::Good);
  EXPECT_EQ(page.dpi, 300);
  EXPECT_EQ(page.image.width(), Pixels(80, 300));
}

TEST(SaneScanner, ResolutionFallbackStopsAt100AndScansAtWhatTheDeviceReports) {
  SaneTestFolder folder("resolution_min 310.0\n");
  auto source = CreateSaneSource();
  auto device = OpenTest(*source);
  ASSERT_TRUE(device->SetPixelType(PixelType::Gray));
  EXPECT_EQ(NegotiateResolution(*device, 300), 310);
  ScannedPage page;
  ASSERT_EQ(device->ReadPage(&page), ScanStatus::Good);
  EXPECT_EQ(page.dpi, 310);
}

// Frames that real scanners send and the checks must let through: colour in three passes, in
// any order; lines padded beyond their pixels; a hand scanner that does not know its lines.
TEST(SaneScanner, ThreePassPaddedAndHandScannerFramesMakeTheirPage) {
  const struct {
    const char* conf;
    PixelType type;
    PageKind kind;
    int width, height;
  } cases[] = {
      {"three-pass true\nthree-pass-order BGR\ntest-picture \"Color pattern\"\n", PixelType::Color, PageKind::Color,
       Pixels(80, 100), Pixels(100, 100)},
      {"ppl-loss 7\n", PixelType::Gray, PageKind::Gray, Pixels(80, 100) - 7, Pixels(100, 100)},
      {"ppl-loss 5\n", PixelType::BlackAndWhite, PageKind::BlackAndWhite, Pixels(80, 100) - 5, Pixels(100, 100)},
      {"hand-scanner true\n", PixelType::Gray, PageKind::Gray, Pixels(110, 100), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.conf);
    SaneTestFolder folder(c.conf);
    auto source = CreateSaneSource();
    auto device = OpenTest(*source);
    ASSERT_TRUE(device);
    ASSERT_TRUE(device->SetPixelType(c.type));
    ASSERT_EQ(device->SetResolution(100), 100);
    ScannedPage page;
    ASSERT_EQ(device->ReadPage(&page), ScanStatus::Good);
    EXPECT_EQ(KindOf(page.image), c.kind);
    EXPECT_EQ(page.image.width(), c.width);
    if (c.height > 0) {
      EXPECT_EQ(page.image.height(), c.height);
    } else {
      EXPECT_GT(page.image.height(), 0);
    }
  }
}

TEST(SaneScanner, FeederBatchOfTenPagesOnOneOpenDevice) {
  SaneTestFolder folder;
  auto source = CreateSaneSource();
  auto device = OpenTest(*source);
  ASSERT_TRUE(device->SetPixelType(PixelType::Gray));
  NegotiateResolution(*device, 100);
  bool duplex = true;
  ASSERT_TRUE(device->UseFeeder(true, &duplex));
  EXPECT_FALSE(duplex);  // the test device's feeder scans one side
  int pages = 0;
  const BatchResult r = ScanBatch(*device, [&](ScannedPage& p) {
    ++pages;
    EXPECT_EQ(p.dpi, 100);
    return true;
  });
  EXPECT_EQ(r.status, ScanStatus::Good);
  EXPECT_EQ(r.pages, 10);
  EXPECT_EQ(pages, 10);
}

TEST(SaneScanner, DeviceFailuresAreReported) {
  // The test device's reader thread, cancelled right after an injected read error, now and then
  // never finishes; that hangs the helper process only, which is ended once its time is up, so
  // every case ends here with its status.
  const std::pair<const char*, ScanStatus> cases[] = {
      {"SANE_STATUS_JAMMED", ScanStatus::Jammed},
      {"SANE_STATUS_COVER_OPEN", ScanStatus::CoverOpen},
      {"SANE_STATUS_NO_DOCS", ScanStatus::NoDocuments},
      {"SANE_STATUS_IO_ERROR", ScanStatus::Failed},
  };
  for (auto [code, status] : cases) {
    SCOPED_TRACE(code);
    SaneTestFolder folder(std::string("read-status-code \"") + code + "\"\n");
    auto source = CreateSaneSource();
    auto device = OpenTest(*source);
    ASSERT_TRUE(device);
    ScannedPage page;
    EXPECT_EQ(device->ReadPage(&page), status);
    bool duplex;
    EXPECT_TRUE(device->UseFeeder(false, &duplex));
    const BatchResult r = ScanBatch(*device, [](ScannedPage&) { return true; });
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.pages, 0);
  }
}

// A scan of a jammed device always ends with the device's status, also in a program whose other
// threads keep allocating memory (as the station's do). SANE's test device stops its reader
// thread by cancelling it asynchronously; cancelled inside the memory allocator, the thread never
// finishes and the cancel waits for it for good. The scans run in a child process bounded in time,
// so that a scan that never ends fails the test instead of hanging it.
TEST(SaneScanner, AJammedScanAlwaysEndsWhileOtherThreadsWork) {
  SaneTestFolder folder("read-status-code \"SANE_STATUS_JAMMED\"\n");
  constexpr int kScans = 100;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> busy;
    for (int i = 0; i < 3; ++i)
      busy.emplace_back([&stop, i] {
        std::vector<std::unique_ptr<char[]>> blocks(64);
        for (unsigned n = i; !stop; ++n) blocks[n % blocks.size()].reset(new char[512 + (n * 7919) % 8192]);
      });
    int wrong = 0;
    for (int i = 0; i < kScans; ++i) {
      auto source = CreateSaneSource();
      ScanStatus status;
      auto device = source->Open("test:0", &status);
      ScannedPage page;
      if (!device || device->ReadPage(&page) != ScanStatus::Jammed) ++wrong;
    }
    stop = true;
    for (auto& t : busy) t.join();
    ::_exit(wrong == 0 ? 0 : 1);
  }
  int wstatus = 0;
  bool ended = false;
  for (int i = 0; i < 1200 && !ended; ++i) {
    if (::waitpid(child, &wstatus, WNOHANG) == child)
      ended = true;
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &wstatus, 0);
  }
  ASSERT_TRUE(ended) << "a scan of the jammed device never ended";
  ASSERT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(WEXITSTATUS(wstatus), 0) << "a scan did not report the jam";
}

namespace {

// A helper program standing in for zaltor-sane: opens any device, reports a jam for the page and
// then never answers again, as a backend whose cancel never returns. Answers nothing at all when
// `silent`.
std::string FakeHelper(const TempDir& dir, bool silent) {
  const std::string path = dir.file(silent ? "silent-helper" : "jammed-helper");
  writeFileBytes(path, std::string("#!/usr/bin/env python3\n"
                                   "import os, struct, time\n"
                                   "silent = ") +
                           (silent ? "True" : "False") +
                           "\n"
                           "def send(b):\n"
                           "    os.write(3, struct.pack('=I', len(b)) + b)\n"
                           "def recv():\n"
                           "    n = struct.unpack('=I', os.read(3, 4))[0]\n"
                           "    return os.read(3, n)\n"
                           "while True:\n"
                           "    m = recv()\n"
                           "    if silent or m[:1] == b'C':\n"
                           "        time.sleep(600)\n"
                           "    elif m[:1] == b'O':\n"
                           "        send(b'O' + struct.pack('=i', 0))\n"
                           "    elif m[:1] == b'S':\n"
                           "        send(b'e' + struct.pack('=ii', 2, 150))\n"
                           "        time.sleep(600)\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

}  // namespace

// A scan always ends with what the device said, and in bounded time: a device that jams and
// then never finishes cancelling, or a helper that never answers, costs at most the time limits.
TEST(SaneScanner, AHangingDeviceNeverHangsTheProgram) {
  if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "python3 não instalado";
  TempDir dir;
  {
    auto source = CreateSaneSource({FakeHelper(dir, false), {30000, 30000, 30000, 300, 300}});
    auto device = OpenTest(*source, "Qualquer");
    ASSERT_TRUE(device);
    const auto start = std::chrono::steady_clock::now();
    ScannedPage page;
    EXPECT_EQ(device->ReadPage(&page), ScanStatus::Jammed);
    device.reset();
    source.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
  {
    const SaneOptions silent{FakeHelper(dir, true), {1000, 1000, 1000, 300, 300}};
    const auto start = std::chrono::steady_clock::now();
    auto source = CreateSaneSource(silent);
    ScanStatus status = ScanStatus::Good;
    EXPECT_EQ(source->Open("test:0", &status), nullptr);
    EXPECT_EQ(status, ScanStatus::Failed);
    EXPECT_TRUE(source->ListDevices().empty()) << "a helper that failed once is not asked again";
    source.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
}

// Starting a helper costs a process and SANE's own start: a helper whose session went well
// serves the next source, unless the SANE settings changed since it started.
TEST(SaneScanner, AHelperWhoseSessionWentWellServesTheNextSource) {
  if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "python3 não instalado";
  TempDir dir;
  fake_sane::FakeSaneHelper helper(dir);
  const auto session = [&helper] {
    auto source = CreateSaneSource(helper.Options());
    return OpenTest(*source, "fake:0") != nullptr;
  };
  EXPECT_TRUE(session());
  EXPECT_TRUE(session());
  EXPECT_EQ(helper.Starts(), 1u) << "the second source started a helper of its own";
  {
    SaneTestFolder otherSettings;
    EXPECT_TRUE(session());
  }
  EXPECT_EQ(helper.Starts(), 2u) << "a helper started under other SANE settings was used again";
}

// SANE looks its devices up once per session: a helper that did not find the device, or whose
// device failed, is never asked again, so a scanner switched on after a failed attempt is found
// by the next one.
TEST(SaneScanner, OnlyAHelperWhoseSessionWentWellIsKept) {
  if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "python3 não instalado";
  TempDir dir;
  fake_sane::FakeSaneHelper helper(dir);
  const SaneOptions options = helper.Options();
  helper.SetDevicePresent(false);
  for (int i = 1; i <= 3; ++i) {
    auto source = CreateSaneSource(options);
    ScanStatus status = ScanStatus::Good;
    EXPECT_EQ(source->Open("fake:0", &status), nullptr);
    EXPECT_EQ(status, ScanStatus::NoDevice);
    EXPECT_EQ(helper.Starts(), std::size_t(i)) << "a helper that found no device served the next source";
  }
  helper.SetDevicePresent(true);
  {
    auto source = CreateSaneSource(options);
    EXPECT_TRUE(OpenTest(*source, "fake:0")) << "the scanner switched on later is not found";
  }
  EXPECT_EQ(helper.Starts(), 4u);

  // A device that failed its page: its helper goes too.
  helper.SetPage({{fake_sane::PageEnd(ScanStatus::Failed)}});
  {
    auto source = CreateSaneSource(options);
    auto device = OpenTest(*source, "fake:0");
    ASSERT_TRUE(device);
    ScannedPage page;
    EXPECT_EQ(device->ReadPage(&page), ScanStatus::Failed);
  }
  EXPECT_EQ(helper.Starts(), 4u) << "the helper whose session went well was not used again";
  {
    auto source = CreateSaneSource(options);
    EXPECT_TRUE(OpenTest(*source, "fake:0"));
  }
  EXPECT_EQ(helper.Starts(), 5u) << "a helper whose device failed served the next source";
}

namespace {

using fake_sane::Data;
using fake_sane::Frame;
using fake_sane::FrameSize;
using fake_sane::Message;
using fake_sane::PageEnd;

// One page read from the fake helper, which sends `steps`, within `limits` and at the settings given.
ScanStatus ReadFakePage(fake_sane::FakeSaneHelper& helper, const SaneTimeLimits& limits,
                        const std::vector<fake_sane::Step>& steps, ScannedPage* page, PixelType type = PixelType::Gray,
                        int dpi = 150) {
  helper.SetPage(steps);
  auto source = CreateSaneSource(helper.Options(limits));
  auto device = OpenTest(*source, "fake:0");
  if (!device) return ScanStatus::NoDevice;
  EXPECT_TRUE(device->SetPixelType(type));
  EXPECT_EQ(device->SetResolution(dpi), dpi);
  return device->ReadPage(page);
}

}  // namespace

// Every frame is checked against the data that arrived before it is used: sizes that do not fit
// refuse the page, nothing is read beyond its data, and frames that fit still make their page,
// whatever size the helper announced for them.
TEST(SaneScanner, AFrameThatDoesNotFitItsDataIsRefused) {
  if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "python3 não instalado";
  TempDir dir;
  fake_sane::FakeSaneHelper helper(dir);
  const SaneTimeLimits limits{10000, 10000, 10000, 2000, 300};
  const std::string plane100 = Data(100, '\x40');
  const struct {
    const char* what;
    std::string stream;
    ScanStatus status;
    int width = 0, height = 0;
  } cases[] = {
      {"one byte a line for 200,000 pixels", Data(100) + Frame(kFrameGray, 1, 200000, 8) + PageEnd(),
       ScanStatus::Damaged},
      {"16-bit grey at 200,000 pixels", Data(100) + Frame(kFrameGray, 1, 200000, 16) + PageEnd(), ScanStatus::Damaged},
      {"16-bit colour at 0x7fffffff pixels", Data(600) + Frame(kFrameRgb, 6, 0x7fffffff, 16) + PageEnd(),
       ScanStatus::Damaged},
      {"colour one byte short a line", Data(29 * 5) + Frame(kFrameRgb, 29, 10, 8) + PageEnd(), ScanStatus::Damaged},
      {"one bit a pixel, 100 pixels in 12 bytes", Data(12 * 10) + Frame(kFrameGray, 12, 100, 1) + PageEnd(),
       ScanStatus::Damaged},
      {"a depth the layer does not read", Data(100) + Frame(kFrameGray, 10, 10, 4) + PageEnd(), ScanStatus::Damaged},
      {"an unknown format", Data(100) + Frame(7, 10, 10, 8) + PageEnd(), ScanStatus::Damaged},
      {"no bytes a line", Data(100) + Frame(kFrameGray, 0, 10, 8) + PageEnd(), ScanStatus::Damaged},
      {"a negative width", Data(100) + Frame(kFrameGray, 10, -10, 8) + PageEnd(), ScanStatus::Damaged},
      {"less than one line", Data(50) + Frame(kFrameGray, 100, 100, 8) + PageEnd(), ScanStatus::Damaged},
      {"colour planes of one byte a line for 1,000 pixels",
       Data(10) + Frame(kFrameRed, 1, 1000, 8) + Data(10) + Frame(kFrameGreen, 1, 1000, 8) + Data(10) +
           Frame(kFrameBlue, 1, 1000, 8) + PageEnd(),
       ScanStatus::Damaged},
      {"colour planes of other sizes",
       plane100 + Frame(kFrameRed, 10, 10, 8) + plane100 + Frame(kFrameGreen, 10, 10, 8) + plane100 +
           Frame(kFrameBlue, 100, 100, 8) + PageEnd(),
       ScanStatus::Damaged},
      {"a colour plane twice, one missing",
       plane100 + Frame(kFrameRed, 10, 10, 8) + plane100 + Frame(kFrameRed, 10, 10, 8) + plane100 +
           Frame(kFrameBlue, 10, 10, 8) + PageEnd(),
       ScanStatus::Damaged},
      {"two colour planes only",
       plane100 + Frame(kFrameRed, 10, 10, 8) + plane100 + Frame(kFrameGreen, 10, 10, 8) + PageEnd(),
       ScanStatus::Damaged},
      {"colour planes at one bit",
       plane100 + Frame(kFrameRed, 10, 10, 1) + plane100 + Frame(kFrameGreen, 10, 10, 1) + plane100 +
           Frame(kFrameBlue, 10, 10, 1) + PageEnd(),
       ScanStatus::Damaged},
      {"a plane after a whole grey frame",
       plane100 + Frame(kFrameGray, 10, 10, 8) + plane100 + Frame(kFrameRed, 10, 10, 8) + PageEnd(),
       ScanStatus::Damaged},
      {"a good end without a frame", PageEnd(), ScanStatus::Damaged},
      {"a jam, as the device says", Data(100) + PageEnd(ScanStatus::Jammed), ScanStatus::Jammed},
      {"grey with padded lines and a partial last line", Data(12 * 5 + 3) + Frame(kFrameGray, 12, 10, 8) + PageEnd(),
       ScanStatus::Good, 10, 5},
      {"one bit a pixel, 100 pixels in 13 bytes", Data(13 * 4) + Frame(kFrameGray, 13, 100, 1) + PageEnd(),
       ScanStatus::Good, 100, 4},
      {"16-bit colour", Data(60 * 2) + Frame(kFrameRgb, 60, 10, 16) + PageEnd(), ScanStatus::Good, 10, 2},
      {"grey whose size came first", FrameSize(100) + Data(100) + Frame(kFrameGray, 10, 10, 8) + PageEnd(),
       ScanStatus::Good, 10, 10},
      {"a size far beyond a page", FrameSize(0x7fffffff) + Data(100) + Frame(kFrameGray, 10, 10, 8) + PageEnd(),
       ScanStatus::Good, 10, 10},
      {"a size not known", FrameSize(-1) + Data(100) + Frame(kFrameGray, 10, 10, 8) + PageEnd(), ScanStatus::Good, 10,
       10},
      {"a size message without its size", Message("b") + Data(100) + Frame(kFrameGray, 10, 10, 8) + PageEnd(),
       ScanStatus::Failed},
      {"colour planes in any order",
       plane100 + Frame(kFrameBlue, 20, 20, 8) + Data(125, '\x20') + Frame(kFrameRed, 25, 20, 8) + plane100 +
           Frame(kFrameGreen, 20, 20, 8) + PageEnd(),
       ScanStatus::Good, 20, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScannedPage page;
    EXPECT_EQ(ReadFakePage(helper, limits, {{c.stream}}, &page), c.status);
    EXPECT_EQ(page.image.isNull(), c.status != ScanStatus::Good);
    if (c.status == ScanStatus::Good) {
      EXPECT_EQ(page.image.width(), c.width);
      EXPECT_EQ(page.image.height(), c.height);
      EXPECT_EQ(page.dpi, 150);
    }
  }
}

// A page carries at most what a scanner delivers at the kind of image and resolution asked: a
// helper that keeps sending is refused instead of filling the memory.
TEST(SaneScanner, APageLargerThanAScannerDeliversIsRefused) {
  if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "python3 não instalado";
  TempDir dir;
  fake_sane::FakeSaneHelper helper(dir);
  const SaneTimeLimits limits{10000, 10000, 10000, 2000, 300};
  const std::string mebibyte = Data(1 << 20);
  const int a4Width = int(210 / 25.4 * 100), a4Height = int(297 / 25.4 * 100);
  const struct {
    const char* what;
    PixelType type;
    std::vector<fake_sane::Step> steps;
    ScanStatus status;
  } cases[] = {
      {"an A4 page in grey at 100 dpi",
       PixelType::Gray,
       {{Data(std::size_t(a4Width) * a4Height) + Frame(kFrameGray, a4Width, a4Width, 8) + PageEnd()}},
       ScanStatus::Good},
      {"an A4 page in colour at 100 dpi",
       PixelType::Color,
       {{Data(std::size_t(a4Width) * 3 * a4Height) + Frame(kFrameRgb, 3 * a4Width, a4Width, 8) + PageEnd()}},
       ScanStatus::Good},
      {"16 MiB of black and white at 100 dpi",
       PixelType::BlackAndWhite,
       {{mebibyte, 16}, {Frame(kFrameGray, 1024, 1024, 8) + PageEnd()}},
       ScanStatus::Damaged},
      {"40 MiB of colour at 100 dpi",
       PixelType::Color,
       {{mebibyte, 40}, {Frame(kFrameRgb, 3072, 1024, 8) + PageEnd()}},
       ScanStatus::Damaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScannedPage page;
    EXPECT_EQ(ReadFakePage(helper, limits, c.steps, &page, c.type, 100), c.status);
  }
}

// However the data trickles in, within the silence limit each time, a page ends within its own
// limit, and the helper is ended.
TEST(SaneScanner, APageThatNeverEndsIsGivenUp) {
  if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "python3 não instalado";
  TempDir dir;
  fake_sane::FakeSaneHelper helper(dir);
  SaneTimeLimits limits{10000, 10000, 1000, 2000, 300};
  limits.pageTotalMs = 2500;
  // A byte every 200 ms for 8 s, then a whole page.
  ScannedPage page;
  EXPECT_EQ(ReadFakePage(helper, limits, {{Data(1), 40, 200}, {Frame(kFrameGray, 1, 8, 1) + PageEnd()}}, &page),
            ScanStatus::Failed);
  EXPECT_TRUE(page.image.isNull());
}
