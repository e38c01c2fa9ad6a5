#pragma once
// A library of the system that only rarely used features need (the print server's client, the
// web client, PDF forms), opened the first time one of them runs instead of at every start of
// the program: a library linked into the program is loaded, with everything it pulls in, before
// the first window can show. The library is found the way the system finds any library (by its
// versioned name) and stays loaded for the rest of the run.
#include <string>

namespace os {

class SystemLibrary {
 public:
  // Opens the library of that versioned name ("libcups.so.2").
  explicit SystemLibrary(const std::string& soname);
  SystemLibrary(const SystemLibrary&) = delete;
  SystemLibrary& operator=(const SystemLibrary&) = delete;

  // Whether the library and every function asked of it so far were found.
  bool ok() const { return error_.empty(); }
  // Why not: the library that could not be opened, or the first function it lacks.
  const std::string& error() const { return error_; }

  // The function of that name, typed as the library's own header declares it (pass
  // decltype(&name)); null when the library or the function is missing.
  template <typename Function>
  Function function(const char* name) {
    return reinterpret_cast<Function>(symbol(name));
  }

 private:
  void* symbol(const char* name);

  std::string soname_;
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace os
