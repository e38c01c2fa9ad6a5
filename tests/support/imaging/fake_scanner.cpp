/*
 * Simulates a scanner whose behaviour and history both live in one state object shared by the
 * test, the source and every device opened from it. The test sets the state, a device reads it at
 * each call and writes back what happened, so changes take effect in the middle of a batch. Page
 * counts belong to the state and carry on when a device is reopened.
 */
#include "tests/support/imaging/fake_scanner.h"

#include <algorithm>

#include "platform/imaging/image_file.h"

namespace imaging {
namespace {

class FakeDevice : public ScannerDevice {
 public:
  explicit FakeDevice(std::shared_ptr<FakeScannerState> state) : s_(std::move(state)) { ++s_->liveDevices; }
  ~FakeDevice() override { --s_->liveDevices; }

  bool SetPixelType(PixelType type) override {
    s_->pixelType = type;
    return true;
  }
  int SetResolution(int dpi) override {
    s_->resolutionRequests.push_back(dpi);
    dpi_ = s_->acceptResolution(dpi);
    return dpi_;
  }
  bool UseFeeder(bool duplex, bool* duplexOn) override {
    if (!s_->hasFeeder) return false;
    s_->feederOn = true;
    s_->duplexOn = *duplexOn = duplex && s_->hasDuplex;
    return true;
  }
  ScanStatus ReadPage(ScannedPage* page) override {
    const int number = s_->pagesRead + 1;
    // Runs before the checks below, so the callback can still make this very read fail.
    if (s_->onRead) s_->onRead(number);
    // A failed read leaves pagesRead alone, so a retry meets the same page number and fails again
    // until the test changes failAtPage.
    if (s_->failAtPage == number) return s_->failure;
    // With feederPages at 10, the eleventh read answers NoDocuments; without the feeder this limit
    // does not apply.
    if (s_->feederOn && s_->pagesRead >= s_->feederPages) return ScanStatus::NoDocuments;
    ++s_->pagesRead;
    QImage image(40, 50, s_->pixelType == PixelType::Color ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    image.fill(s_->pixelType == PixelType::Color ? qRgb(number, 0, 0) : qRgb(number, number, number));
    if (s_->pixelType == PixelType::BlackAndWhite) image = AsBlackIsOne(image);
    image.setDotsPerMeterX(DotsPerMeter(dpi_));
    image.setDotsPerMeterY(DotsPerMeter(dpi_));
    page->image = image;
    page->dpi = dpi_;
    page->jpegWarning = s_->jpegWarning;
    return ScanStatus::Good;
  }

 private:
  std::shared_ptr<FakeScannerState> s_;
  int dpi_ = 150;
};

}  // namespace

std::vector<DeviceInfo> FakeScannerSource::ListDevices() {
  std::vector<DeviceInfo> out;
  for (const auto& name : state_->devices) out.push_back({name, "Fake", "Scanner"});
  return out;
}

std::unique_ptr<ScannerDevice> FakeScannerSource::Open(const std::string& name, ScanStatus* status) {
  const bool known = std::find(state_->devices.begin(), state_->devices.end(), name) != state_->devices.end();
  if (state_->openFails || !known) {
    *status = ScanStatus::NoDevice;
    return nullptr;
  }
  ++state_->opens;
  *status = ScanStatus::Good;
  return std::make_unique<FakeDevice>(state_);
}

}  // namespace imaging
