// The zip reader on hostile archives: listing, testing and extracting. Whatever the archive holds,
// extraction writes nothing outside its folder, and a refused archive leaves that folder empty.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/zip/zip_archive.h"

namespace fs = std::filesystem;

namespace {

const fs::path& pastaTrabalho() {
  static const fs::path pasta = [] {
    std::string modelo = (fs::temp_directory_path() / "zaltor-fuzz-zip-XXXXXX").string();
    if (!mkdtemp(modelo.data())) std::abort();
    return fs::path(modelo);
  }();
  return pasta;
}

struct Limpeza {
  ~Limpeza() {
    std::error_code ec;
    fs::remove_all(pastaTrabalho(), ec);
  }
};
Limpeza limpezaNoFim;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path arquivo = pastaTrabalho() / "entrada.zip";
  const fs::path destino = pastaTrabalho() / "destino";
  {
    std::ofstream out(arquivo, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    for (const auto& entrada : zip::list(arquivo.string())) (void)zip::isSafeEntryName(entrada.name);
    (void)zip::test(arquivo.string());
  } catch (const zip::ZipError&) {
  }
  bool recusado = false;
  try {
    zip::extractAll(arquivo.string(), destino.string());
  } catch (const zip::ZipError&) {
    recusado = true;
  }
  // Only the archive and the extraction folder may stand in the work folder afterwards.
  for (const auto& item : fs::directory_iterator(pastaTrabalho()))
    if (item.path() != arquivo && item.path() != destino) std::abort();
  if (recusado && fs::exists(destino) && !fs::is_empty(destino)) std::abort();
  std::error_code ec;
  fs::remove_all(destino, ec);
  return 0;
}
