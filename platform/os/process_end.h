#pragma once
// Ending this process: one small interface, so that a fatal path can also run where the process
// must live on (a test program runs it with an implementation that throws ProcessEndRequested).
#include <sys/types.h>

#include <stdexcept>
#include <vector>

namespace os {

// The end of this process as an implementation that cannot end it reports it. Handlers of errors
// let it through: it is no error, and whatever caught it could only carry on a process that ended.
class ProcessEndRequested : public std::runtime_error {
 public:
  explicit ProcessEndRequested(int exitCode);
  int exitCode() const { return exitCode_; }

 private:
  int exitCode_;
};

class ProcessEnd {
 public:
  virtual ~ProcessEnd() = default;
  // Ends the processes of `others` (other processes of this program), then this process with the
  // exit code. Never returns.
  [[noreturn]] virtual void endThisProcess(int exitCode, const std::vector<pid_t>& others) = 0;
};

// The real end: the others are killed (SIGKILL), then this process exits at once, without
// clean-up, like a terminated process.
class ImmediateProcessEnd final : public ProcessEnd {
 public:
  [[noreturn]] void endThisProcess(int exitCode, const std::vector<pid_t>& others) override;
};

}  // namespace os
