#pragma once
// Ending this process, with a seam for tests: while tests ask for it, a request to end the
// process throws ProcessEndRequested instead, so fatal paths can be tested in process.
#include <stdexcept>

namespace os {

class ProcessEndRequested : public std::runtime_error {
 public:
  explicit ProcessEndRequested(int exitCode);
  int exitCode() const { return exitCode_; }

 private:
  int exitCode_;
};

// Ends this process at once with the exit code (no clean-up, like a terminated process), or
// throws ProcessEndRequested while the test seam is on.
[[noreturn]] void endThisProcess(int exitCode);

// The test seam. Whoever ends processes by name checks it before ending any other process of this
// program's name, so a test never ends its sibling test processes either.
void setEndThrows(bool on);
bool endThrows();

// Turns the seam on for a scope.
class ScopedEndThrows {
 public:
  ScopedEndThrows();
  ~ScopedEndThrows();
  ScopedEndThrows(const ScopedEndThrows&) = delete;
  ScopedEndThrows& operator=(const ScopedEndThrows&) = delete;

 private:
  bool previous_;
};

}  // namespace os
