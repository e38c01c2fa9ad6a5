#pragma once
// Where the libraries of a Qt program look for the user's session message bus. Left unset, the
// bus library looks at the standard place and, finding nothing, tries to launch a bus of its own
// (a helper program searched along PATH), which waits on every start of a machine without one.
#include <string>
#include <sys/types.h>

namespace os {

// The address to use: `given` when there is one (the environment's), else the user's bus at its
// standard place, the "bus" socket of the runtime folder (`runtimeDir`, or /run/user/<uid>).
std::string sessionBusAddress(const char* given, const char* runtimeDir, uid_t uid);

// Puts that address in the environment when it has none, so that a missing bus fails at once.
// Called first thing in main, before any thread starts.
void useStandardSessionBus();

}  // namespace os
