#pragma once
// Where the running program's own file lies, for every layer that looks for files beside it.
#include <string>

namespace os {

// The path of the running program's file. A file replaced while the program runs (an update
// installed in place) still answers its own path, without the mark the kernel adds to a file
// that is gone. Empty when it cannot be read.
std::string ProgramPath();

// The folder of that file, without a final slash; empty when it cannot be read.
std::string ProgramFolder();

}  // namespace os
