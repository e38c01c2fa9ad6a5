/*
 * Splits, checks, cuts and rejoins the access list's text, with no state and no screen access.
 * LinhasAcessos and TextoAcessos convert between text and lines; the other functions judge single
 * characters, pasted text, one line or the whole list. The first 10 characters of a line identify
 * its access throughout.
 */
#include "workflow/lista_acessos.h"

#include <cctype>
#include <set>

#include "foundation/texto.h"

namespace {

// Digits only, few enough for a 64-bit number.
bool numero(const std::string& s) { return s.size() <= 18 && SomenteDigitos(s); }

}  // namespace

// "a\r\nb" gives two lines, as the pair counts as one break, and a final break leaves an empty
// last line. TextoAcessos joins with "\n" alone, so a round trip changes "\r\n" to "\n".
std::vector<std::string> LinhasAcessos(const std::string& Texto) {
  std::vector<std::string> linhas;
  std::string atual;
  for (std::size_t i = 0; i < Texto.size(); ++i) {
    const char c = Texto[i];
    if (c == '\r' || c == '\n') {
      linhas.push_back(atual);
      atual.clear();
      if (c == '\r' && i + 1 < Texto.size() && Texto[i + 1] == '\n') ++i;
    } else {
      atual += c;
    }
  }
  linhas.push_back(atual);
  return linhas;
}

std::string TextoAcessos(const std::vector<std::string>& Linhas) {
  std::string t;
  for (std::size_t i = 0; i < Linhas.size(); ++i) {
    if (i > 0) t += '\n';
    t += Linhas[i];
  }
  return t;
}

// The first line of an access wins, even if a later one has another IMEI. The limit is applied
// after duplicates are gone, so they never cause Excesso; a Quantidade of zero or less keeps
// nothing.
ListaAcessosLimpa LimparListaAcessos(const std::vector<std::string>& Linhas, bool UsaIMEI, int Quantidade) {
  ListaAcessosLimpa r;
  std::set<std::string> vistos;
  for (std::string linha : Linhas) {
    if (linha.size() < 10 || !numero(linha.substr(0, 10))) continue;
    if (linha.size() > 10) {
      if (UsaIMEI) {
        if (!numero(linha.substr(11, 15))) continue;
      } else {
        linha.resize(10);
      }
    }
    if (!vistos.insert(linha.substr(0, 10)).second) continue;
    r.Linhas.push_back(linha);
  }
  const std::size_t limite = Quantidade > 0 ? static_cast<std::size_t>(Quantidade) : 0;
  if (r.Linhas.size() > limite) {
    r.Linhas.resize(limite);
    r.Excesso = true;
  }
  return r;
}

// The cuts repeat until neither applies. 26 is 10 digits, the "|" and 15 more characters; a line
// of 30 with its "|" in place is cut to 26 and returned on the next pass.
std::string CortarLinhaAcesso(std::string Linha) {
  for (;;) {
    if (Linha.size() > 10 && Linha[10] != '|') {
      Linha.resize(10);
    } else if (Linha.size() >= 27) {
      Linha.resize(26);
    } else {
      return Linha;
    }
  }
}

// "|" is refused here though CaractereAcessoPermitido lets it be typed, so a line with an IMEI
// can't be pasted. An empty text passes.
bool ColagemAcessosPermitida(const std::string& Texto) {
  for (char c : Texto)
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '\n' && c != '\r') return false;
  return true;
}

std::string MensagemColagemAcessos(const std::string& CaptionMsisdn) {
  return "Não é permitido colar caractere alfa na lista de " + CaptionMsisdn + ".";
}

bool CaractereAcessoPermitido(char C) { return (C >= '0' && C <= '9') || C == '|'; }

bool AcessoListado(const std::vector<std::string>& Linhas, const std::string& Acesso) {
  for (const std::string& l : Linhas)
    if (l.substr(0, 10) == Acesso || l.substr(0, 11) == Acesso) return true;
  return false;
}

// The empty last line is where the next access is typed. With a limit of 3, two accesses plus an
// empty line are not full; three plus an empty line are.
bool LimiteAcessosAtingido(const std::vector<std::string>& Linhas, int Quantidade) {
  const long n = static_cast<long>(Linhas.size());
  const bool ultimaVazia = Linhas.empty() || Linhas.back().empty();
  return ultimaVazia ? n - 1 >= Quantidade : n >= Quantidade;
}

std::string MensagemLimiteAcessos(int Quantidade, const std::string& CaptionMsisdn, bool Excluindo) {
  std::string m = "Limite Máximo de " + std::to_string(Quantidade) + " " + CaptionMsisdn + "(s) Excedido!";
  if (Excluindo) m += "\r\nExcluindo excesso.";
  return m;
}
