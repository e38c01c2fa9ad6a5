/*
 * Pauses, resumes and queries a print queue through the CUPS client library, reached at run time
 * through cups(). Both public functions first check that the library loaded, then open a
 * connection of their own, look the queue up by its exact name and only then send the real request
 * on that same connection. Replies and connections are owned by smart pointers, while a request is
 * handed to cupsDoRequest, which frees it, so it must not be used or deleted afterwards.
 */
#include "platform/os/printer_queue.h"

#include <cups/cups.h>

#include <memory>

#include "platform/os/system_library.h"

namespace os {
namespace {

// The print server's client, opened the first time a queue is asked about.
#define ZALTOR_CUPS_FUNCTIONS(F) \
  F(cupsDoRequest)               \
  F(cupsEncryption)              \
  F(cupsLastError)               \
  F(cupsLastErrorString)         \
  F(cupsServer)                  \
  F(cupsSetServer)               \
  F(cupsUser)                    \
  F(httpAssembleURIf)            \
  F(httpClose)                   \
  F(httpConnect2)                \
  F(ippAddString)                \
  F(ippDelete)                   \
  F(ippFindAttribute)            \
  F(ippFindNextAttribute)        \
  F(ippGetInteger)               \
  F(ippGetString)                \
  F(ippNewRequest)               \
  F(ippPort)
ZALTOR_SYSTEM_LIBRARY(Cups, cups, "libcups.so.2", ZALTOR_CUPS_FUNCTIONS)

struct HttpClose {
  void operator()(http_t* h) const { cups().httpClose(h); }
};
struct IppDelete {
  void operator()(ipp_t* r) const { cups().ippDelete(r); }
};
using Http = std::unique_ptr<http_t, HttpClose>;
using Ipp = std::unique_ptr<ipp_t, IppDelete>;

// A connection to the print server named by the environment (CUPS_SERVER) or the client settings,
// read afresh at every call.
Http Connect() {
  const Cups& c = cups();
  // Null drops the server name the library remembers, so cupsServer works it out again from the
  // environment and settings. The connect below waits at most 10000 ms and gives null on failure.
  c.cupsSetServer(nullptr);
  return Http(c.httpConnect2(c.cupsServer(), c.ippPort(), nullptr, AF_UNSPEC, c.cupsEncryption(), 1, 10000, nullptr));
}

bool QueueExists(http_t* http, const std::string& name) {
  const Cups& c = cups();
  ipp_t* request = c.ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  c.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
  Ipp response(c.cupsDoRequest(http, request, "/"));
  // No reply counts as no such queue: a failed listing makes a pause answer ok and a state query
  // answer nothing.
  if (!response) return false;
  // Each queue in the reply brings its own printer-name; the find-next call goes on from where the
  // last search in this reply stopped.
  for (ipp_attribute_t* a = c.ippFindAttribute(response.get(), "printer-name", IPP_TAG_NAME); a;
       a = c.ippFindNextAttribute(response.get(), "printer-name", IPP_TAG_NAME)) {
    const char* value = c.ippGetString(a, 0, nullptr);
    if (value && name == value) return true;  // exact, case-sensitive
  }
  return false;
}

// The name is percent-encoded, so "a b" ends in /printers/a%20b.
std::string QueueUri(const std::string& name) {
  const Cups& c = cups();
  char uri[HTTP_MAX_URI];
  c.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", c.ippPort(), "/printers/%s",
                     name.c_str());
  return uri;
}

}  // namespace

QueueAnswer PausePrinterQueue(const std::string& name, bool resume) {
  const Cups& c = cups();
  if (!c.error.empty()) return {false, c.error};
  Http http = Connect();
  if (!http || name.empty() || !QueueExists(http.get(), name)) return {true, {}};
  ipp_t* request = c.ippNewRequest(resume ? IPP_OP_RESUME_PRINTER : IPP_OP_PAUSE_PRINTER);
  c.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, QueueUri(name).c_str());
  c.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, c.cupsUser());
  Ipp response(c.cupsDoRequest(http.get(), request, "/admin/"));
  // The status decides, not the reply: codes up to this one are successes, among them those for
  // ignored or conflicting attributes.
  if (c.cupsLastError() > IPP_STATUS_OK_CONFLICTING) return {false, c.cupsLastErrorString()};
  return {true, {}};
}

std::optional<bool> PrinterQueuePaused(const std::string& name) {
  const Cups& c = cups();
  if (!c.error.empty()) return std::nullopt;
  Http http = Connect();
  if (!http || !QueueExists(http.get(), name)) return std::nullopt;
  ipp_t* request = c.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  c.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, QueueUri(name).c_str());
  c.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-state");
  Ipp response(c.cupsDoRequest(http.get(), request, "/"));
  ipp_attribute_t* state = response ? c.ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM) : nullptr;
  if (!state) return std::nullopt;
  // Idle and processing queues give false; a queue stopped for another reason than a pause also
  // gives true.
  return c.ippGetInteger(state, 0) == IPP_PSTATE_STOPPED;
}

}  // namespace os
