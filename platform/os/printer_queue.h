#pragma once
// Printer queues of the print server (CUPS): pausing and resuming the queue of a given name.
#include <optional>
#include <string>

namespace os {

struct QueueAnswer {
  bool ok = false;
  std::string error;  // the print server's reason when not ok
};

// Pauses (resume false) or resumes (resume true) the queue whose name equals `name` exactly.
// When the print server has no such queue, or there is no print server, there is nothing to do
// and the answer is ok.
QueueAnswer PausePrinterQueue(const std::string& name, bool resume);

// Whether the queue of that name is paused; nothing when there is no such queue or no answer.
std::optional<bool> PrinterQueuePaused(const std::string& name);

}  // namespace os
