/*
 * Holds the parts of scanning that need only the ScannerDevice interface, so they run alike over
 * any implementation of it. Both routines drive the device by its answers: one repeats a
 * resolution request, the other pulls pages and hands each on before reading the next.
 */
#include "platform/imaging/scanner.h"

namespace imaging {

std::string ScanStatusText(ScanStatus status) {
  switch (status) {
    case ScanStatus::Good:
      return "good";
    case ScanStatus::NoDocuments:
      return "no documents in the feeder";
    case ScanStatus::Jammed:
      return "document jammed";
    case ScanStatus::CoverOpen:
      return "cover open";
    case ScanStatus::Busy:
      return "device busy";
    case ScanStatus::Cancelled:
      return "cancelled";
    case ScanStatus::NoDevice:
      return "no such device";
    case ScanStatus::Failed:
      return "device or transfer failure";
    case ScanStatus::Damaged:
      return "damaged transfer: the data does not fit its frame or passes the page's bound";
  }
  return "unknown";
}

int NegotiateResolution(ScannerDevice& device, int requested) {
  int reported = device.SetResolution(requested);
  // The limit is tested before lowering: a device fixed at 200 and asked for 300 is sent 300, 250
  // and 200, while a request of 120 may still be followed by 70.
  while (reported != requested && requested > 100) {
    requested -= 50;
    reported = device.SetResolution(requested);
  }
  return reported;
}

BatchResult ScanBatch(ScannerDevice& device, const std::function<bool(ScannedPage&)>& onPage) {
  BatchResult result;
  for (;;) {
    ScannedPage page;
    const ScanStatus status = device.ReadPage(&page);
    if (status != ScanStatus::Good) {
      // An empty feeder after the first page is the normal end of a batch.
      result.status = status == ScanStatus::NoDocuments && result.pages > 0 ? ScanStatus::Good : status;
      return result;
    }
    // The page is counted before the handler sees it, so a page the handler refuses is included in
    // `pages`.
    ++result.pages;
    if (!onPage(page)) {
      result.status = ScanStatus::Cancelled;
      result.stoppedByHandler = true;
      return result;
    }
  }
}

}  // namespace imaging
