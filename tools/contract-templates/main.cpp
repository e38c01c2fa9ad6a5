// Writes the contract form templates "001.zlt" to "005.zlt" into a folder; with --variants also
// the damaged ("00N-danificado.zlt") and unflattenable ("00N-inflexivel.zlt") variants.
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "tools/contract-templates/contract_templates.h"

namespace {

int usage() {
  std::cerr << "uso: contract-templates <pasta> [--variants]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  bool variants = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--variants") {
      variants = true;
    } else if (arg.empty() || arg[0] == '-' || !folder.empty()) {
      // Any other option (a folder whose name begins with "-" is given as "./-name") or a second folder.
      return usage();
    } else {
      folder = arg;
    }
  }
  if (folder.empty()) return usage();
  try {
    std::filesystem::create_directories(folder);
    for (int kind = 0; kind < contract_templates::kKinds; ++kind) {
      const std::string name = contract_templates::TemplateFileName(kind);
      const std::filesystem::path base = std::filesystem::path(folder) / name;
      contract_templates::WriteTemplate(base.string(), kind);
      if (variants) {
        const std::string stem = name.substr(0, 3);
        contract_templates::WriteTemplate((std::filesystem::path(folder) / (stem + "-danificado.zlt")).string(), kind,
                                          contract_templates::Variant::Damaged);
        contract_templates::WriteTemplate((std::filesystem::path(folder) / (stem + "-inflexivel.zlt")).string(), kind,
                                          contract_templates::Variant::Unflattenable);
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "contract-templates: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
