#pragma once
// Loads the PDF module (render_module.h) the first time a front needs it, from beside the running
// program only: code is never loaded from anywhere else. Loaded once, kept for the rest of the run.
#include <string>

#include "platform/pdf/render_module.h"

namespace pdf::module {

struct Loaded {
  OpenFunction open = nullptr;
  OpenFormFunction openForm = nullptr;
  std::string error;  // why the module cannot be used; empty when it can
};

const Loaded& Load();

}  // namespace pdf::module
