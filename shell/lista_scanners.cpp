/*
 * Keeps one replaceable listing function behind a mutex, so installing, testing and using it may
 * happen on different threads.
 */
#include "shell/lista_scanners.h"

#include <mutex>

#include "shell/digitalizacao.h"

namespace {
std::mutex gMutex;
FonteScanners gFonte;
}  // namespace

std::vector<std::string> ListarScanersEstacao() {
  FonteScanners fonte;
  {
    // The source is copied under the lock but called after its release: a slow listing holds
    // nobody up, and a source may itself call DefinirFonteScanners without deadlock.
    std::lock_guard lock(gMutex);
    fonte = gFonte;
  }
  return fonte ? fonte() : std::vector<std::string>{};
}

void DefinirFonteScanners(FonteScanners fonte) {
  std::lock_guard lock(gMutex);
  gFonte = std::move(fonte);
}

bool FonteScannersInstalada() {
  std::lock_guard lock(gMutex);
  return static_cast<bool>(gFonte);
}

void InstalarListaScanners() {
  DefinirFonteScanners([] {
    std::vector<std::string> lista = ListarScaners();
    // Line 0 only says that the listing ran.
    if (!lista.empty()) lista.erase(lista.begin());
    return lista;
  });
}
