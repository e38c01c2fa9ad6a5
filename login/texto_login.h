#pragma once
// Small text rules of the login library (UTF-8 texts).
#include <string>

// Upper case of every letter, accented ones included.
std::string Maiusculas(const std::string& texto);
// Equal when letter case is ignored.
bool IgualSemCaixa(const std::string& a, const std::string& b);
// Without the blanks and control characters at both ends.
std::string Aparar(const std::string& texto);
