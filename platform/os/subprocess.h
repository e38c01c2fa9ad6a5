#pragma once
// Starting other programs without a shell: the arguments reach the program exactly as given.
#include <chrono>
#include <string>
#include <vector>

namespace os {

struct CommandResult {
  bool started = false;   // the program could be started at all
  bool timedOut = false;  // it ran longer than allowed and was killed
  int exitCode = -1;      // its exit code; -1 when it did not end normally
  std::string output;     // what it wrote to its standard output (the first MiB)
};

// Runs argv[0] (searched in PATH when it holds no "/") with the rest of argv as its arguments,
// standard input and error on /dev/null, and collects its standard output. A program still running
// after `timeout` is killed.
CommandResult runCommand(const std::vector<std::string>& argv, std::chrono::milliseconds timeout);

// Starts the program in a session of its own and returns at once; the child is reaped in the
// background. False when it could not be started.
bool startDetached(const std::vector<std::string>& argv);

// The program's file as PATH finds it now (the first executable file of that name along PATH), for
// a caller that starts the same program again and again; a name holding "/" as it stands, and a
// name PATH does not find unchanged (starting it then fails as before).
std::string findProgram(const std::string& name);

}  // namespace os
