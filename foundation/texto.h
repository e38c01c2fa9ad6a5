#pragma once
// The small text helpers every folder uses, one meaning each. Texts are UTF-8. The ...Ascii ones
// change the 26 ASCII letters only and leave every other byte as it is; Maiusculas, IgualSemCaixa
// and ApararUnicode read the text as Unicode. The ASCII case helpers are written here in full so
// that a program that links none of the foundation (the watchdog) uses them too.
#include <string>

// ---- Letter case -------------------------------------------------------------------------------
// a-z to A-Z; every other byte (the bytes of an accented letter included) unchanged.
inline std::string MaiusculasAscii(std::string texto) {
  for (char& c : texto)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return texto;
}
// A-Z to a-z; every other byte unchanged.
inline std::string MinusculasAscii(std::string texto) {
  for (char& c : texto)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return texto;
}
// Upper case of every letter, accented ones included ("ação" gives "AÇÃO").
std::string Maiusculas(const std::string& texto);
// Equal when letter case is ignored, accented letters included.
bool IgualSemCaixa(const std::string& a, const std::string& b);

// ---- Blanks at both ends -----------------------------------------------------------------------
// Which characters count as blanks differs between the texts the program reads; each set has its
// own helper.
// Space, tab, CR and LF: a line of a file or of a command's answer, a typed value.
std::string Aparar(const std::string& texto);
// The six ASCII white-space characters: space, tab, LF, vertical tab, form feed and CR.
std::string ApararBrancos(const std::string& texto);
// Spaces only: the text of a masked edit, whose empty places are spaces.
std::string ApararEspacos(const std::string& texto);
// Every byte from 0 to 32: the control characters and the space.
std::string ApararControles(const std::string& texto);
// Unicode white space (the ASCII blanks, the no-break space, the line separators, ...), as Qt
// trims a text; bytes that are not UTF-8 become U+FFFD.
std::string ApararUnicode(const std::string& texto);

// ---- Other -------------------------------------------------------------------------------------
// True when the text is not empty and holds nothing but the digits 0 to 9.
bool SomenteDigitos(const std::string& texto);
// The text between double quotes, for a name inside a message ("Sessão \"x\": ...").
std::string EntreAspas(const std::string& texto);
