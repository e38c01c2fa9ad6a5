// A library that exports the identity functions of both companion libraries but answers texts
// that are not this system's: stands in the program folder as a foreign zlt01.so or zlt02.so.
#include <cstdlib>
#include <cwchar>

namespace {

wchar_t* outraIdentidade() {
  const wchar_t texto[] = L"outra biblioteca";
  auto* copia = static_cast<wchar_t*>(std::malloc(sizeof texto));
  if (copia) std::wmemcpy(copia, texto, sizeof texto / sizeof(wchar_t));
  return copia;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) wchar_t* ChaveKervado(void) { return outraIdentidade(); }

__attribute__((visibility("default"))) wchar_t* ChaveImagem(void) { return outraIdentidade(); }

__attribute__((visibility("default"))) void LiberarMemoria(void* memoria) { std::free(memoria); }

}  // extern "C"
