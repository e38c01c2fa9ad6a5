// The C exports of zlt01.so. Everything else in the library stays hidden.
#include "zlt01_exports.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "prjKervado.h"
#include "zlt01_identity.h"

namespace {

char* copiaNoHeap(const std::string& texto) {
  char* copia = static_cast<char*>(std::malloc(texto.size() + 1));
  if (copia) std::memcpy(copia, texto.c_str(), texto.size() + 1);
  return copia;
}

std::string texto(const char* p) { return p ? std::string(p) : std::string(); }

}  // namespace

extern "C" {

__attribute__((visibility("default"))) char* UsuarioValido(void* /*Owner*/, const char* User, const char* Password,
                                                           const char* Domain, const char* URL) {
  try {
    return copiaNoHeap(UsuarioValido(EntradaLogin{texto(User), texto(Password), texto(Domain), texto(URL)}));
  } catch (...) {
    return copiaNoHeap(kUsuarioSenhaInvalido);
  }
}

__attribute__((visibility("default"))) char* ChaveKervado(void) { return copiaNoHeap(kIdentidadeZlt01); }

__attribute__((visibility("default"))) void LiberarMemoria(void* memoria) { std::free(memoria); }

}  // extern "C"
