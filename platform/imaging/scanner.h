#pragma once
// Scanner sources: one small interface that the station's scanning routines drive, a SANE
// implementation for real devices and fakes for tests.
#include <QImage>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace imaging {

// Kind of image asked of the scanner: black and white, grey, colour.
enum class PixelType { BlackAndWhite = 0, Gray = 1, Color = 2 };

// How a request to the device ended.
enum class ScanStatus {
  Good,
  NoDocuments,  // nothing (more) in the feeder
  Jammed,
  CoverOpen,
  Busy,
  Cancelled,
  NoDevice,  // no device of that name, or it cannot be opened
  Failed,    // any other device or transfer failure
};
std::string ScanStatusText(ScanStatus status);

struct DeviceInfo {
  std::string name;  // the name a device is opened by
  std::string vendor;
  std::string model;
};

struct ScannedPage {
  QImage image;             // carries the resolution the device scanned at
  int dpi = 0;              // that resolution
  std::string jpegWarning;  // last decoder warning when the device sent JPEG data, else empty
};

// An opened device. It stays open for a whole batch and closes when destroyed.
class ScannerDevice {
 public:
  virtual ~ScannerDevice() = default;
  // Asks for the kind of image; false when the device can deliver none close to it.
  virtual bool SetPixelType(PixelType type) = 0;
  // Sends a resolution for both axes and answers the one the device reports afterwards.
  virtual int SetResolution(int dpi) = 0;
  // Switches to the document feeder, both sides of each sheet when `duplex` and the device can;
  // false when the device has no feeder. `duplexOn` tells whether both sides will be scanned.
  virtual bool UseFeeder(bool duplex, bool* duplexOn) = 0;
  // Scans one page (the next page of the feeder once the feeder is on).
  virtual ScanStatus ReadPage(ScannedPage* page) = 0;
};

class ScannerSource {
 public:
  virtual ~ScannerSource() = default;
  virtual std::vector<DeviceInfo> ListDevices() = 0;
  // Opens a device by its name; null with the reason in `status` when it cannot.
  virtual std::unique_ptr<ScannerDevice> Open(const std::string& name, ScanStatus* status) = 0;
};

// The source over SANE. Each source object is one SANE session: devices are listed and opened
// afresh while it lives.
std::unique_ptr<ScannerSource> CreateSaneSource();

// Resolution fallback: sends `requested`; while the device reports another value and the
// request is above 100, lowers the request by 50 and sends it again. Answers what the device
// reports at the end.
int NegotiateResolution(ScannerDevice& device, int requested);

// Reads pages until the feeder is empty, handing each to `onPage` as it arrives, so that every
// page read is kept whatever happens later. Good when at least one page was read and the feeder
// then ran empty; otherwise the status that stopped the batch (NoDocuments for an empty feeder).
// `onPage` answers false when it could not keep its page: the batch stops there, Cancelled and
// `stoppedByHandler`.
struct BatchResult {
  ScanStatus status = ScanStatus::Failed;
  int pages = 0;
  bool stoppedByHandler = false;
};
BatchResult ScanBatch(ScannerDevice& device, const std::function<bool(ScannedPage&)>& onPage);

}  // namespace imaging
