/*
 * Ends the program's processes for good: the others are killed first, because no code of this
 * process runs after _Exit.
 */
#include "platform/os/process_end.h"

#include <signal.h>

#include <cstdlib>
#include <string>

namespace os {

ProcessEndRequested::ProcessEndRequested(int exitCode)
    : std::runtime_error("process end requested with exit code " + std::to_string(exitCode)), exitCode_(exitCode) {}

void ImmediateProcessEnd::endThisProcess(int exitCode, const std::vector<pid_t>& others) {
  for (const pid_t pid : others) ::kill(pid, SIGKILL);
  std::_Exit(exitCode);
}

}  // namespace os
