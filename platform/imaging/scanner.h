#pragma once
// Scanner sources: one small interface that the station's scanning routines drive, a SANE
// implementation for real devices (its SANE session runs in a helper process, so that a device or
// backend that hangs can never hang the program) and fakes for tests.
#include <QImage>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/imaging/scan_types.h"

namespace imaging {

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

// How long the program waits for the SANE helper, in milliseconds.
struct SaneTimeLimits {
  int listMs = 60000;        // listing the devices, opening one (network scanners answer slowly)
  int requestMs = 30000;     // setting an option
  int pageMs = 60000;        // silence while a page is read (data arrives as the device sends it)
  int closeMs = 5000;        // cancelling and closing the device after its pages
  int exitMs = 2000;         // the helper ending once its session is over
  int pageTotalMs = 600000;  // a whole page, however its data trickles in
};

// What a SANE source is built with: the helper program to start (empty: zaltor-sane beside the
// program's own file) and the time limits above.
struct SaneOptions {
  std::string helper;
  SaneTimeLimits limits;
};

// The source over SANE. Each source object is one SANE session, run by the helper program of its
// options: devices are listed and opened afresh while it lives. A helper that cannot be started
// lists nothing and opens nothing (NoDevice); one that does not answer within its time limits is
// ended and the request fails (Failed). A page whose data does not fit its frames, or is more
// than a scanner delivers at the kind of image and resolution asked, is refused (Damaged); so is
// a page that does not end within its overall limit (Failed). Only a helper whose session went
// well (its device opened, nothing failed) serves the next source started with the same program.
std::unique_ptr<ScannerSource> CreateSaneSource(const SaneOptions& options = {});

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
