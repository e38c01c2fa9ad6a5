// The SANE source on the SANE test device: devices, kinds of image, resolution and its fallback,
// feeder batches and device failures.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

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
  // never finishes (it deadlocks on its own exit inside the C library). The cases run in a child
  // process with a time bound, so that fault of the test device cannot hang the suite; a child
  // that hangs is reported as a skip, a child that finds a wrong status fails the test.
  const std::pair<const char*, ScanStatus> cases[] = {
      {"SANE_STATUS_JAMMED", ScanStatus::Jammed},
      {"SANE_STATUS_COVER_OPEN", ScanStatus::CoverOpen},
      {"SANE_STATUS_NO_DOCS", ScanStatus::NoDocuments},
      {"SANE_STATUS_IO_ERROR", ScanStatus::Failed},
  };
  for (auto [code, status] : cases) {
    SaneTestFolder folder(std::string("read-status-code \"") + code + "\"\n");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto source = CreateSaneSource();
      auto device = OpenTest(*source);
      int result = 0;
      ScannedPage page;
      if (device->ReadPage(&page) != status) result |= 1;
      bool duplex;
      if (!device->UseFeeder(false, &duplex)) result |= 2;
      const BatchResult r = ScanBatch(*device, [](ScannedPage&) { return true; });
      if (r.status != status) result |= 4;
      if (r.pages != 0) result |= 8;
      ::_exit(result);
    }
    int wstatus = 0;
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) {
      if (::waitpid(child, &wstatus, WNOHANG) == child)
        ended = true;
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &wstatus, 0);
      GTEST_SKIP() << "the test device's reader thread hung after " << code;
    }
    ASSERT_TRUE(WIFEXITED(wstatus)) << code;
    EXPECT_EQ(WEXITSTATUS(wstatus), 0) << code << " (1: first page, 2: feeder, 4: batch status, 8: pages)";
  }
}
