#include "platform/os/system_library.h"

#include <dlfcn.h>

namespace os {

SystemLibrary::SystemLibrary(const std::string& soname) : soname_(soname) {
  // Only a library name is searched for, never a path: a name with a slash would be taken as one.
  if (soname.empty() || soname.find('/') != std::string::npos) {
    error_ = "invalid library name '" + soname + "'";
    return;
  }
  handle_ = ::dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = ::dlerror();
    error_ = "the library " + soname + " cannot be loaded" + (why ? std::string(": ") + why : std::string());
  }
}

void* SystemLibrary::symbol(const char* name) {
  if (!handle_) return nullptr;
  ::dlerror();
  void* address = ::dlsym(handle_, name);
  if (!address && error_.empty()) error_ = "the library " + soname_ + " has no function " + name;
  return address;
}

}  // namespace os
