// The C exports of zlt01.so. Everything else in the library stays hidden.
#include "login/zlt01_exports.h"

#include <cstdlib>
#include <string>

#include "foundation/texto_largo.h"
#include "login/prjKervado.h"
#include "login/zlt01_identity.h"

extern "C" {

__attribute__((visibility("default"))) wchar_t* UsuarioValido(void* /*Owner*/, const wchar_t* User,
                                                              const wchar_t* Password, const wchar_t* Domain,
                                                              const wchar_t* URL) {
  // No exception may leave a C function, so a failure while converting, checking or copying
  // becomes the same answer as a wrong password.
  try {
    // The inner call is the C++ overload that takes one EntradaLogin, not this export, so nothing
    // recurses.
    return copiaLargaNoHeap(UsuarioValido(
        EntradaLogin{deTextoLargo(User), deTextoLargo(Password), deTextoLargo(Domain), deTextoLargo(URL)}));
  } catch (...) {
    return copiaLargaNoHeap(kUsuarioSenhaInvalido);
  }
}

__attribute__((visibility("default"))) wchar_t* ChaveKervado(void) { return copiaLargaNoHeap(kIdentidadeZlt01); }

// std::free ignores null, so an empty-handed caller may pass it.
__attribute__((visibility("default"))) void LiberarMemoria(void* memoria) { std::free(memoria); }

}  // extern "C"
