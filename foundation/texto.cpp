/*
 * Text helpers in two families: the byte-wise trims share apararCom and differ only in their set
 * of blanks, while the case helpers and ApararUnicode go through QString to see whole characters.
 */
#include "foundation/texto.h"

#include <QString>
#include <algorithm>

namespace {

// Moves both ends inward over a half-open range, so a text of blanks only ends with inicio == fim
// and gives an empty one. The cast to unsigned char matters for ApararControles: as negative
// chars, the bytes of accented letters would pass c <= ' ' and be cut off.
template <class Branco>
std::string apararCom(const std::string& texto, Branco branco) {
  std::size_t inicio = 0, fim = texto.size();
  while (inicio < fim && branco(static_cast<unsigned char>(texto[inicio]))) ++inicio;
  while (fim > inicio && branco(static_cast<unsigned char>(texto[fim - 1]))) --fim;
  return texto.substr(inicio, fim - inicio);
}

}  // namespace

std::string Maiusculas(const std::string& texto) { return QString::fromStdString(texto).toUpper().toStdString(); }

bool IgualSemCaixa(const std::string& a, const std::string& b) {
  return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

std::string Aparar(const std::string& texto) {
  return apararCom(texto, [](unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

std::string ApararBrancos(const std::string& texto) {
  return apararCom(texto, [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

std::string ApararEspacos(const std::string& texto) {
  return apararCom(texto, [](unsigned char c) { return c == ' '; });
}

std::string ApararControles(const std::string& texto) {
  return apararCom(texto, [](unsigned char c) { return c <= ' '; });
}

std::string ApararUnicode(const std::string& texto) { return QString::fromStdString(texto).trimmed().toStdString(); }

bool SomenteDigitos(const std::string& texto) {
  return !texto.empty() &&
         std::all_of(texto.begin(), texto.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

std::string EntreAspas(const std::string& texto) { return "\"" + texto + "\""; }
