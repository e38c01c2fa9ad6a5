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

// A table of some functions of a system library, opened the first time it is asked for. With the
// functions listed as
//   #define CUPS_FUNCTIONS(F) F(cupsServer) F(ippPort)
// ZALTOR_SYSTEM_LIBRARY(Cups, cups, "libcups.so.2", CUPS_FUNCTIONS) declares the table Cups, a
// member per function typed as the library's header declares it plus `error` (why the library
// cannot be used; empty when it can), and `const Cups& cups()`, which opens the library once.
#define ZALTOR_SYSTEM_LIBRARY_MEMBER(name) decltype(&::name) name = nullptr;
#define ZALTOR_SYSTEM_LIBRARY_FIND(name) table.name = library.function<decltype(&::name)>(#name);
#define ZALTOR_SYSTEM_LIBRARY(Table, accessor, soname, FUNCTIONS) \
  struct Table {                                                  \
    FUNCTIONS(ZALTOR_SYSTEM_LIBRARY_MEMBER)                       \
    std::string error;                                            \
  };                                                              \
  const Table& accessor() {                                       \
    static const Table loaded = [] {                              \
      ::os::SystemLibrary library(soname);                        \
      Table table;                                                \
      FUNCTIONS(ZALTOR_SYSTEM_LIBRARY_FIND)                       \
      table.error = library.error();                              \
      return table;                                               \
    }();                                                          \
    return loaded;                                                \
  }
