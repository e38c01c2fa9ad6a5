#include "lista_scanners.h"

#include <mutex>

namespace {
std::mutex gMutex;
FonteScanners gFonte;
}  // namespace

std::vector<std::string> ListarScanersEstacao() {
  FonteScanners fonte;
  {
    std::lock_guard lock(gMutex);
    fonte = gFonte;
  }
  return fonte ? fonte() : std::vector<std::string>{};
}

void DefinirFonteScanners(FonteScanners fonte) {
  std::lock_guard lock(gMutex);
  gFonte = std::move(fonte);
}
