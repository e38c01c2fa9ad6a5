/*
 * Works on letter case through QString, so accented letters in UTF-8 count as characters and not
 * as bytes.
 */
#include "login/texto_login.h"

#include <QString>

std::string Maiusculas(const std::string& texto) { return QString::fromStdString(texto).toUpper().toStdString(); }

bool IgualSemCaixa(const std::string& a, const std::string& b) {
  return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

std::string Aparar(const std::string& texto) {
  // The unsigned casts keep UTF-8 bytes from 0x80 up from looking negative and being trimmed.
  std::size_t inicio = 0, fim = texto.size();
  while (inicio < fim && static_cast<unsigned char>(texto[inicio]) <= ' ') ++inicio;
  while (fim > inicio && static_cast<unsigned char>(texto[fim - 1]) <= ' ') --fim;
  return texto.substr(inicio, fim - inicio);
}
