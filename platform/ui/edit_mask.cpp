/*
 * Turns an edit mask into a list of positions and fits text or single keystrokes into it. A
 * position is either a literal or a slot with a character kind, a letter case and a value that is
 * null while empty. setText and type admit characters through cabe; editText gives the text to
 * show and text the value to keep. Cursor positions count literals too, so they match indices in
 * editText.
 */
#include "platform/ui/edit_mask.h"

#include <algorithm>

namespace ui {

namespace {

// The fields of a mask text: ";" ends a field unless "\" escapes it.
std::vector<QString> campos(const QString& texto) {
  std::vector<QString> r(1);
  for (int i = 0; i < texto.size(); ++i) {
    const QChar c = texto[i];
    if (c == QLatin1Char('\\') && i + 1 < texto.size()) {
      // The backslash stays in the field because the mask parser still needs it to tell a literal
      // from a mask sign.
      r.back() += c;
      r.back() += texto[++i];
    } else if (c == QLatin1Char(';')) {
      r.emplace_back();
    } else {
      r.back() += c;
    }
  }
  return r;
}

}  // namespace

EditMask::EditMask(const QString& mascara) {
  const std::vector<QString> f = campos(mascara);
  // Only "0" here turns off the saving of literals; an empty or absent field keeps the default.
  // With "99/99;0;_" text leaves out the slash and empty slots show as "_".
  if (f.size() > 1 && !f[1].isEmpty()) salvarLiterais_ = f[1] != QLatin1String("0");
  if (f.size() > 2 && !f[2].isEmpty()) branco_ = f[2][0];
  const QString& m = f[0];
  Caixa caixa = Caixa::Nenhuma;
  for (int i = 0; i < m.size(); ++i) {
    const QChar c = m[i];
    Posicao p;
    p.caixa = caixa;
    switch (c.unicode()) {
      case '!':
        brancosNaFrente_ = true;
        // Marks take up no position, so continue skips the push_back after the switch.
        continue;
      case '>':
        caixa = Caixa::Maiusculas;
        continue;
      case '<':
        if (i + 1 < m.size() && m[i + 1] == QLatin1Char('>')) {
          caixa = Caixa::Nenhuma;
          // Consumes the ">" of "<>", which would otherwise be read as the upper case mark.
          ++i;
        } else {
          caixa = Caixa::Minusculas;
        }
        continue;
      case '\\':
        if (i + 1 < m.size()) p.literal = m[++i];
        break;
      case '0':
        p.tipo = Tipo::Digito, p.obrigatoria = true;
        break;
      case '9':
        p.tipo = Tipo::Digito;
        break;
      case '#':
        p.tipo = Tipo::DigitoSinal;
        break;
      case 'L':
        p.tipo = Tipo::Letra, p.obrigatoria = true;
        break;
      case 'l':
        p.tipo = Tipo::Letra;
        break;
      case 'A':
        p.tipo = Tipo::Alfanumerico, p.obrigatoria = true;
        break;
      case 'a':
        p.tipo = Tipo::Alfanumerico;
        break;
      case 'C':
        p.tipo = Tipo::Qualquer, p.obrigatoria = true;
        break;
      case 'c':
        p.tipo = Tipo::Qualquer;
        break;
      case '_':
        p.literal = QLatin1Char(' ');
        break;
      default:
        p.literal = c;
        break;
    }
    posicoes_.push_back(p);
  }
}

// Converts c to the position's case before testing it, so callers must store c as it comes back. A
// literal position accepts nothing.
bool EditMask::cabe(const Posicao& p, QChar& c) const {
  if (p.caixa == Caixa::Maiusculas) c = c.toUpper();
  if (p.caixa == Caixa::Minusculas) c = c.toLower();
  switch (p.tipo) {
    case Tipo::Literal:
      return false;
    case Tipo::Digito:
      return c.isDigit();
    case Tipo::DigitoSinal:
      return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-');
    case Tipo::Letra:
      return c.isLetter();
    case Tipo::Alfanumerico:
      return c.isLetterOrNumber();
    case Tipo::Qualquer:
      // A stored blank character would look just like an empty slot in editText.
      return c.isPrint() && c != branco_;
  }
  return false;
}

QString EditMask::editText() const {
  QString r;
  for (const Posicao& p : posicoes_) r += p.tipo == Tipo::Literal ? p.literal : (p.valor.isNull() ? branco_ : p.valor);
  return r;
}

QString EditMask::text() const {
  QString r;
  for (const Posicao& p : posicoes_) {
    if (p.tipo == Tipo::Literal) {
      if (salvarLiterais_) r += p.literal;
    } else {
      // An empty slot becomes a space whatever the blank character is, so later values keep their
      // place: 1, empty, 3 gives "1 3".
      r += p.valor.isNull() ? QLatin1Char(' ') : p.valor;
    }
  }
  // With "!" in the mask the leading spaces are cut, otherwise the trailing ones; spaces in
  // between stay.
  if (brancosNaFrente_) {
    int i = 0;
    while (i < r.size() && r[i] == QLatin1Char(' ')) ++i;
    return r.mid(i);
  }
  int n = static_cast<int>(r.size());
  while (n > 0 && r[n - 1] == QLatin1Char(' ')) --n;
  return r.left(n);
}

void EditMask::clear() {
  for (Posicao& p : posicoes_) p.valor = QChar();
}

// Takes text with or without its literals: a literal equal to the character is consumed, a
// different one is stepped over. With "99/99" both "12/34" and "1234" fill 1, 2, 3 and 4. A blank
// or space leaves its slot empty, and a character that does not fit is dropped while its slot
// waits for the next one.
void EditMask::setText(const QString& texto) {
  clear();
  std::size_t pos = 0;
  for (QChar c : texto) {
    while (pos < posicoes_.size() && posicoes_[pos].tipo == Tipo::Literal && posicoes_[pos].literal != c) ++pos;
    if (pos >= posicoes_.size()) break;
    Posicao& p = posicoes_[pos];
    if (p.tipo == Tipo::Literal) {
      ++pos;
      continue;
    }
    if (c == branco_ || c == QLatin1Char(' ')) {
      ++pos;
      continue;
    }
    if (cabe(p, c)) {
      p.valor = c;
      ++pos;
    }
  }
}

int EditMask::nextEditable(int posicao) const {
  int i = std::max(posicao, 0);
  while (i < size() && posicoes_[static_cast<std::size_t>(i)].tipo == Tipo::Literal) ++i;
  return i;
}

// Returns the next cursor position, or -1 with nothing stored when the character is refused or no
// slot is left. In "99/99" a digit typed at 1 returns 3, past the slash.
int EditMask::type(int posicao, QChar caractere) {
  const int i = nextEditable(posicao);
  if (i >= size()) return -1;
  Posicao& p = posicoes_[static_cast<std::size_t>(i)];
  if (!cabe(p, caractere)) return -1;
  p.valor = caractere;
  return nextEditable(i + 1);
}

// Steps back over literals: in "99/99" from 3 it clears slot 1 and returns 1. With no slot before
// the cursor, the cursor stays.
int EditMask::erasePrevious(int posicao) {
  for (int i = std::min(posicao, size()) - 1; i >= 0; --i) {
    Posicao& p = posicoes_[static_cast<std::size_t>(i)];
    if (p.tipo == Tipo::Literal) continue;
    p.valor = QChar();
    return i;
  }
  return posicao;
}

// Empties the first slot at or after the cursor; later values do not shift left.
int EditMask::eraseAt(int posicao) {
  const int i = nextEditable(posicao);
  if (i < size()) posicoes_[static_cast<std::size_t>(i)].valor = QChar();
  return posicao;
}

bool EditMask::complete() const {
  for (const Posicao& p : posicoes_) {
    if (p.obrigatoria && p.valor.isNull()) return false;
  }
  return true;
}

// A wholly empty mask passes despite its required slots, so the field can be left blank. With
// "00/00", nothing and "12/34" are valid, but "12" alone is not.
bool EditMask::valid() const {
  if (complete()) return true;
  for (const Posicao& p : posicoes_) {
    if (p.tipo != Tipo::Literal && !p.valor.isNull()) return false;
  }
  return true;
}

}  // namespace ui
