#include "contract/comandos_plano.h"

#include <cctype>
#include <cstddef>
#include <optional>

namespace {

// One piece of a statement: a word (keyword or name), a quoted text, a number or a sign.
struct Simbolo {
  enum class Tipo { Palavra, Texto, Numero, Sinal } tipo;
  std::string texto;  // words in upper case; signs as written ("<=", "(", ...)
};

// The pieces of the statement, or nothing when it holds anything a plan statement never does:
// a second statement, a comment, a double-quoted name, a blob literal or another sign.
std::optional<std::vector<Simbolo>> Simbolos(const std::string& Comando) {
  std::vector<Simbolo> r;
  const std::size_t n = Comando.size();
  std::size_t i = 0;
  auto letra = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; };
  auto digito = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  while (i < n) {
    const char c = Comando[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '\'') {
      std::string texto;
      for (++i;; ++i) {
        if (i >= n) return std::nullopt;  // a text without its closing quote
        if (Comando[i] == '\'') {
          if (i + 1 < n && Comando[i + 1] == '\'') {
            texto += '\'';
            ++i;
            continue;
          }
          ++i;
          break;
        }
        texto += Comando[i];
      }
      r.push_back({Simbolo::Tipo::Texto, texto});
    } else if (letra(c)) {
      std::string palavra;
      while (i < n && (letra(Comando[i]) || digito(Comando[i])))
        palavra += static_cast<char>(std::toupper(static_cast<unsigned char>(Comando[i++])));
      if (i < n && Comando[i] == '\'') return std::nullopt;  // X'..' blobs and other prefixed texts
      r.push_back({Simbolo::Tipo::Palavra, palavra});
    } else if (digito(c)) {
      std::string numero;
      while (i < n && digito(Comando[i])) numero += Comando[i++];
      if (i < n && Comando[i] == '.') {
        numero += Comando[i++];
        while (i < n && digito(Comando[i])) numero += Comando[i++];
      }
      if (i < n && letra(Comando[i])) return std::nullopt;  // 1e9, 0x10 and the like
      r.push_back({Simbolo::Tipo::Numero, numero});
    } else if (Comando.compare(i, 2, "--") == 0) {
      return std::nullopt;
    } else {
      static const char* const kSinais[] = {"<=", ">=", "<>", "!=", "(", ")", ",", "=", "<", ">", "-", "+", ";"};
      bool achou = false;
      for (const char* s : kSinais) {
        const std::string sinal(s);
        if (Comando.compare(i, sinal.size(), sinal) == 0) {
          r.push_back({Simbolo::Tipo::Sinal, sinal});
          i += sinal.size();
          achou = true;
          break;
        }
      }
      if (!achou) return std::nullopt;
    }
  }
  // One ";" may end the statement; nothing may follow it.
  if (!r.empty() && r.back().tipo == Simbolo::Tipo::Sinal && r.back().texto == ";") r.pop_back();
  for (const Simbolo& s : r)
    if (s.tipo == Simbolo::Tipo::Sinal && s.texto == ";") return std::nullopt;
  return r;
}

// Reads the forms a plan reply needs, and only those: literal values, columns of the plan table,
// simple conditions. No sub-query, no FROM, no RETURNING, no function call, no other table.
class LeitorPlano {
 public:
  explicit LeitorPlano(const std::vector<Simbolo>& Simbolos) : s_(Simbolos) {}

  bool Comando() {
    bool ok = false;
    if (Palavra("INSERT"))
      ok = Insercao();
    else if (Palavra("UPDATE"))
      ok = Alteracao();
    else if (Palavra("DELETE"))
      ok = Exclusao();
    return ok && i_ == s_.size();
  }

 private:
  bool Insercao() {
    if (!Palavra("INTO") || !Tabela()) return false;
    if (Sinal("(")) {
      do {
        if (!Coluna()) return false;
      } while (Sinal(","));
      if (!Sinal(")")) return false;
    }
    if (!Palavra("VALUES")) return false;
    do {
      if (!Sinal("(")) return false;
      do {
        if (!Literal()) return false;
      } while (Sinal(","));
      if (!Sinal(")")) return false;
    } while (Sinal(","));
    return true;
  }

  bool Alteracao() {
    if (!Tabela() || !Palavra("SET")) return false;
    do {
      if (!Coluna() || !Sinal("=") || !Literal()) return false;
    } while (Sinal(","));
    return Fim() || (Palavra("WHERE") && Condicao(0));
  }

  bool Exclusao() {
    if (!Palavra("FROM") || !Tabela()) return false;
    return Fim() || (Palavra("WHERE") && Condicao(0));
  }

  // Comparisons of plan columns with literals, joined by AND, OR, NOT and brackets.
  bool Condicao(int Profundidade) {
    if (Profundidade > kProfundidadeMaxima) return false;
    do {
      do {
        if (!Fator(Profundidade)) return false;
      } while (Palavra("AND"));
    } while (Palavra("OR"));
    return true;
  }

  bool Fator(int Profundidade) {
    if (Profundidade > kProfundidadeMaxima) return false;
    if (Palavra("NOT")) return Fator(Profundidade + 1);
    if (Sinal("(")) return Condicao(Profundidade + 1) && Sinal(")");
    if (!Coluna()) return false;
    if (Sinal("=") || Sinal("<>") || Sinal("!=") || Sinal("<=") || Sinal(">=") || Sinal("<") || Sinal(">"))
      return Literal();
    if (Palavra("IS")) {
      Palavra("NOT");
      return Palavra("NULL");
    }
    Palavra("NOT");
    if (Palavra("IN")) {
      if (!Sinal("(")) return false;
      do {
        if (!Literal()) return false;
      } while (Sinal(","));
      return Sinal(")");
    }
    if (Palavra("BETWEEN")) return Literal() && Palavra("AND") && Literal();
    return false;
  }

  bool Literal() {
    if (i_ >= s_.size()) return false;
    const Simbolo& s = s_[i_];
    if (s.tipo == Simbolo::Tipo::Texto || s.tipo == Simbolo::Tipo::Numero ||
        (s.tipo == Simbolo::Tipo::Palavra && s.texto == "NULL")) {
      ++i_;
      return true;
    }
    if (s.tipo == Simbolo::Tipo::Sinal && (s.texto == "-" || s.texto == "+") && i_ + 1 < s_.size() &&
        s_[i_ + 1].tipo == Simbolo::Tipo::Numero) {
      i_ += 2;
      return true;
    }
    return false;
  }

  // Every column of the plan table is named "plc_...".
  bool Coluna() {
    if (i_ >= s_.size() || s_[i_].tipo != Simbolo::Tipo::Palavra) return false;
    const std::string& nome = s_[i_].texto;
    if (nome.size() <= 4 || nome.compare(0, 4, "PLC_") != 0) return false;
    ++i_;
    return true;
  }

  bool Tabela() { return Palavra("TAB_PLANO_CONTRATO"); }

  bool Palavra(const char* Esperada) { return Aceitar(Simbolo::Tipo::Palavra, Esperada); }
  bool Sinal(const char* Esperado) { return Aceitar(Simbolo::Tipo::Sinal, Esperado); }
  bool Fim() const { return i_ == s_.size(); }

  bool Aceitar(Simbolo::Tipo Tipo, const char* Texto) {
    if (i_ < s_.size() && s_[i_].tipo == Tipo && s_[i_].texto == Texto) {
      ++i_;
      return true;
    }
    return false;
  }

  static constexpr int kProfundidadeMaxima = 32;
  const std::vector<Simbolo>& s_;
  std::size_t i_ = 0;
};

}  // namespace

bool ComandoPlanoPermitido(const std::string& Comando) {
  const auto simbolos = Simbolos(Comando);
  return simbolos && LeitorPlano(*simbolos).Comando();
}

std::vector<std::string> ComandosPlano(const std::string& Resposta, std::string& Descartado) {
  std::vector<std::string> r;
  Descartado.clear();
  if (Resposta.rfind("ok:", 0) != 0) return r;
  std::size_t inicio = 3;
  while (inicio < Resposta.size()) {
    const auto fim = Resposta.find('|', inicio);
    if (fim == std::string::npos) {
      Descartado = Resposta.substr(inicio);
      break;
    }
    r.push_back(Resposta.substr(inicio, fim - inicio));
    inicio = fim + 1;
  }
  return r;
}
