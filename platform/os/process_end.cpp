#include "platform/os/process_end.h"

#include <atomic>
#include <cstdlib>
#include <string>

namespace os {
namespace {
std::atomic<bool> gEndThrows{false};
}

ProcessEndRequested::ProcessEndRequested(int exitCode)
    : std::runtime_error("process end requested with exit code " + std::to_string(exitCode)), exitCode_(exitCode) {}

void endThisProcess(int exitCode) {
  if (gEndThrows.load()) throw ProcessEndRequested(exitCode);
  std::_Exit(exitCode);
}

void setEndThrows(bool on) { gEndThrows.store(on); }
bool endThrows() { return gEndThrows.load(); }

ScopedEndThrows::ScopedEndThrows() : previous_(gEndThrows.exchange(true)) {}
ScopedEndThrows::~ScopedEndThrows() { gEndThrows.store(previous_); }

}  // namespace os
