/*
 * Converts between UTF-8 and wchar_t texts by way of QString.
 */
#include "foundation/texto_largo.h"

#include <QString>
#include <cstdlib>
#include <cstring>
#include <cwchar>

std::wstring paraTextoLargo(const std::string& utf8) { return QString::fromStdString(utf8).toStdWString(); }

std::string deTextoLargo(const wchar_t* texto) {
  if (texto == nullptr) return {};
  return QString::fromWCharArray(texto, static_cast<qsizetype>(std::wcslen(texto))).toStdString();
}

wchar_t* copiaLargaNoHeap(const std::string& utf8) {
  const std::wstring largo = paraTextoLargo(utf8);
  // Counted in bytes with room for the terminator, which the copy from c_str() brings along: "ab"
  // takes three wchar_t.
  const std::size_t tamanho = (largo.size() + 1) * sizeof(wchar_t);
  auto* copia = static_cast<wchar_t*>(std::malloc(tamanho));
  if (copia != nullptr) std::memcpy(copia, largo.c_str(), tamanho);
  return copia;
}
