#pragma once
// A scanner source for tests that need what the SANE test device cannot do: a jam in the middle
// of a batch, a cover opened, a device that disappears, JPEG data that arrives damaged.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/imaging/scanner.h"

namespace imaging {

struct FakeScannerState {
  std::vector<std::string> devices = {"Fake Scanner"};
  bool openFails = false;  // Open answers NoDevice
  bool hasFeeder = true;
  bool hasDuplex = false;
  int feederPages = 10;  // pages waiting in the feeder
  int failAtPage = 0;    // 1-based page whose read fails (0: none)
  ScanStatus failure = ScanStatus::Jammed;
  // What the device reports for a requested resolution (default: accepts any).
  std::function<int(int)> acceptResolution = [](int dpi) { return dpi; };
  std::string jpegWarning;  // warning every page reports, as a device sending JPEG would
  // Called before every page read (tests look at the world while the device scans).
  std::function<void(int page)> onRead;

  // What happened.
  int opens = 0;
  int pagesRead = 0;
  std::vector<int> resolutionRequests;
  PixelType pixelType = PixelType::Gray;
  bool feederOn = false;
  bool duplexOn = false;
  int liveDevices = 0;
};

// Pages are 40 x 50 pixels; page n is filled with the grey value n (colour: red n).
class FakeScannerSource : public ScannerSource {
 public:
  explicit FakeScannerSource(std::shared_ptr<FakeScannerState> state) : state_(std::move(state)) {}
  std::vector<DeviceInfo> ListDevices() override;
  std::unique_ptr<ScannerDevice> Open(const std::string& name, ScanStatus* status) override;

 private:
  std::shared_ptr<FakeScannerState> state_;
};

}  // namespace imaging
