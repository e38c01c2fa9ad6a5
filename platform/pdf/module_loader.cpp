/*
 * Opens the PDF module in the program's folder and looks up its two entry points. The first call
 * does the work and keeps the outcome, good or bad, so a failure is not retried. Callers test the
 * pointers, which are null whenever error is set.
 */
#include "platform/pdf/module_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "platform/os/program_path.h"

namespace pdf::module {

const Loaded& Load() {
  static const Loaded loaded = [] {
    namespace fs = std::filesystem;
    Loaded m;
    const std::string folder = os::ProgramFolder();
    std::error_code ec;
    const std::string place = (fs::path(folder) / kModuleFile).string();
    if (folder.empty() || !fs::exists(place, ec)) {
      m.error = std::string("the PDF module ") + kModuleFile + " is missing beside the program";
      return m;
    }
    // RTLD_NOW makes an unresolved function fail here, where dlerror can explain it, and not at a
    // later call.
    void* handle = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      m.error = std::string("the PDF module cannot be loaded: ") + ::dlerror();
      return m;
    }
    m.open = reinterpret_cast<OpenFunction>(::dlsym(handle, kOpenSymbol));
    m.openForm = reinterpret_cast<OpenFormFunction>(::dlsym(handle, kOpenFormSymbol));
    if (!m.open || !m.openForm) {
      m.error = "the PDF module " + place + " has no " + (m.open ? kOpenFormSymbol : kOpenSymbol);
      // Both pointers or neither: a module that lacks one entry point counts as unusable.
      m.open = nullptr;
      m.openForm = nullptr;
    }
    return m;
  }();
  return loaded;
}

}  // namespace pdf::module
