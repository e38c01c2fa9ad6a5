#include "platform/os/printer_queue.h"

#include <cups/cups.h>

#include <memory>

namespace os {
namespace {

struct HttpClose {
  void operator()(http_t* h) const { httpClose(h); }
};
struct IppDelete {
  void operator()(ipp_t* r) const { ippDelete(r); }
};
using Http = std::unique_ptr<http_t, HttpClose>;
using Ipp = std::unique_ptr<ipp_t, IppDelete>;

// A connection to the print server named by the environment (CUPS_SERVER) or the client settings,
// read afresh at every call.
Http Connect() {
  cupsSetServer(nullptr);
  return Http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 10000, nullptr));
}

bool QueueExists(http_t* http, const std::string& name) {
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
  Ipp response(cupsDoRequest(http, request, "/"));
  if (!response) return false;
  for (ipp_attribute_t* a = ippFindAttribute(response.get(), "printer-name", IPP_TAG_NAME); a;
       a = ippFindNextAttribute(response.get(), "printer-name", IPP_TAG_NAME)) {
    const char* value = ippGetString(a, 0, nullptr);
    if (value && name == value) return true;  // exact, case-sensitive
  }
  return false;
}

std::string QueueUri(const std::string& name) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                   name.c_str());
  return uri;
}

}  // namespace

QueueAnswer PausePrinterQueue(const std::string& name, bool resume) {
  Http http = Connect();
  if (!http || name.empty() || !QueueExists(http.get(), name)) return {true, {}};
  ipp_t* request = ippNewRequest(resume ? IPP_OP_RESUME_PRINTER : IPP_OP_PAUSE_PRINTER);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, QueueUri(name).c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  Ipp response(cupsDoRequest(http.get(), request, "/admin/"));
  if (cupsLastError() > IPP_STATUS_OK_CONFLICTING) return {false, cupsLastErrorString()};
  return {true, {}};
}

std::optional<bool> PrinterQueuePaused(const std::string& name) {
  Http http = Connect();
  if (!http || !QueueExists(http.get(), name)) return std::nullopt;
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, QueueUri(name).c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-state");
  Ipp response(cupsDoRequest(http.get(), request, "/"));
  ipp_attribute_t* state = response ? ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM) : nullptr;
  if (!state) return std::nullopt;
  return ippGetInteger(state, 0) == IPP_PSTATE_STOPPED;
}

}  // namespace os
