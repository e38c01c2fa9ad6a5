// The SANE source on the SANE test device: devices, kinds of image, resolution and its fallback,
// feeder batches and device failures.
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

struct FakeHelperScope {
  FakeHelperScope(const std::string& path, int answerMs) {
    SetSaneHelper(path);
    SetSaneTimeLimits({answerMs, answerMs, answerMs, 300, 300});
  }
  ~FakeHelperScope() {
    SetSaneHelper("");
    SetSaneTimeLimits({});
  }
};

}  // namespace

// A scan always ends with what the device said, and in bounded time: a device that jams and
// then never finishes cancelling, or a helper that never answers, costs at most the time limits.
TEST(SaneScanner, AHangingDeviceNeverHangsTheProgram) {
  if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "python3 não instalado";
  TempDir dir;
  {
    FakeHelperScope scope(FakeHelper(dir, false), 30000);
    auto source = CreateSaneSource();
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
    FakeHelperScope scope(FakeHelper(dir, true), 1000);
    const auto start = std::chrono::steady_clock::now();
    auto source = CreateSaneSource();
    ScanStatus status = ScanStatus::Good;
    EXPECT_EQ(source->Open("test:0", &status), nullptr);
    EXPECT_EQ(status, ScanStatus::Failed);
    EXPECT_TRUE(source->ListDevices().empty()) << "a helper that failed once is not asked again";
    source.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
}

namespace {

// A helper standing in for zaltor-sane that notes each of its starts in a file, opens any device
// and closes it.
std::string CountingHelper(const TempDir& dir, const std::string& starts) {
  const std::string path = dir.file("counting-helper");
  writeFileBytes(path,
                 "#!/usr/bin/env python3\n"
                 "import os, struct\n"
                 "open('" +
                     starts +
                     "', 'a').write('x')\n"
                     "def send(b):\n"
                     "    os.write(3, struct.pack('=I', len(b)) + b)\n"
                     "def recv():\n"
                     "    h = os.read(3, 4)\n"
                     "    if len(h) < 4:\n"
                     "        raise SystemExit(0)\n"
                     "    return os.read(3, struct.unpack('=I', h)[0])\n"
                     "while True:\n"
                     "    m = recv()\n"
                     "    if m[:1] == b'O':\n"
                     "        send(b'O' + struct.pack('=i', 0))\n"
                     "    elif m[:1] == b'C':\n"
                     "        send(b'C')\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

}  // namespace

// Starting a helper costs a process and SANE's own start: a helper whose session went well
// serves the next source, unless the SANE settings changed since it started.
TEST(SaneScanner, AHelperWhoseSessionWentWellServesTheNextSource) {
  if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "python3 não instalado";
  TempDir dir;
  const std::string starts = dir.file("starts");
  FakeHelperScope scope(CountingHelper(dir, starts), 10000);
  const auto session = [] {
    auto source = CreateSaneSource();
    return OpenTest(*source, "Qualquer") != nullptr;
  };
  EXPECT_TRUE(session());
  EXPECT_TRUE(session());
  EXPECT_EQ(readFileBytes(starts).size(), 1u) << "the second source started a helper of its own";
  {
    SaneTestFolder otherSettings;
    EXPECT_TRUE(session());
  }
  EXPECT_EQ(readFileBytes(starts).size(), 2u) << "a helper started under other SANE settings was used again";
}
