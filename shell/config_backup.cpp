/*
 * Writes the station's configuration row as one INSERT and checks such a statement before it is
 * used again. Both sides share kColunas: the writer lists its columns from it and the check
 * accepts no other names. The check reads the text once from left to right through Leitor and
 * stops at the first token that does not fit.
 */
#include "shell/config_backup.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <vector>

#include "database/sql_texto.h"

namespace {

// The order is binding: BackupConfiguracao lists its values in this same order, so a new column
// needs its value at the same place there.
constexpr std::array<std::string_view, 9> kColunas = {"con_scaner",         "con_scaner_rede",    "con_servidor",
                                                      "con_aguardar_envio", "con_envio_agendado", "con_servidor_host",
                                                      "con_modo_ftp",       "con_servico",        "con_caminho_ftp"};

std::string Flag(const std::optional<bool>& f) {
  if (!f) return "NULL";
  return *f ? "True" : "False";
}

bool IgualSemCaixa(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts matter because tolower is undefined for negative char values, which
           // accented bytes can be.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A small reader over the statement: blanks between tokens are skipped.
class Leitor {
 public:
  // Only a view is kept, so the text must outlive the reader.
  explicit Leitor(std::string_view texto) : t_(texto) {}

  void PularBrancos() {
    while (p_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[p_]))) ++p_;
  }
  bool Fim() {
    PularBrancos();
    return p_ == t_.size();
  }
  // Moves on only when the character matches, so a caller can try ',' and then ')' at the same
  // place.
  bool Simbolo(char c) {
    PularBrancos();
    if (p_ < t_.size() && t_[p_] == c) {
      ++p_;
      return true;
    }
    return false;
  }
  // A word of letters, digits and "_".
  std::string_view Palavra() {
    PularBrancos();
    const std::size_t inicio = p_;
    while (p_ < t_.size() && (std::isalnum(static_cast<unsigned char>(t_[p_])) || t_[p_] == '_')) ++p_;
    return t_.substr(inicio, p_ - inicio);
  }
  // The word is consumed even when it differs, so a failed match cannot be followed by another try
  // on the same word.
  bool PalavraChave(std::string_view esperada) { return IgualSemCaixa(Palavra(), esperada); }
  // A quoted text with inner quotes doubled.
  bool Texto() {
    PularBrancos();
    if (p_ >= t_.size() || t_[p_] != '\'') return false;
    // In 'a''b' the two middle quotes are passed as a pair and the last one closes the text. A
    // text that never closes gives false.
    for (++p_; p_ < t_.size(); ++p_) {
      if (t_[p_] != '\'') continue;
      if (p_ + 1 < t_.size() && t_[p_ + 1] == '\'') {
        ++p_;
        continue;
      }
      ++p_;
      return true;
    }
    return false;
  }
  bool Literal() {
    PularBrancos();
    if (p_ < t_.size() && t_[p_] == '\'') return Texto();
    // Read once and compared three times, since reading moves the position. Numbers are not among
    // the accepted words.
    const auto palavra = Palavra();
    return IgualSemCaixa(palavra, "True") || IgualSemCaixa(palavra, "False") || IgualSemCaixa(palavra, "NULL");
  }

 private:
  std::string_view t_;
  std::size_t p_ = 0;
};

}  // namespace

std::string BackupConfiguracao(const LinhaConfiguracao& Linha) {
  std::string colunas;
  for (auto c : kColunas) {
    if (!colunas.empty()) colunas += ",";
    colunas += c;
  }
  const std::string valores = TextoSQL(Linha.Scaner) + "," + Flag(Linha.ScanerRede) + "," + Flag(Linha.Servidor) + "," +
                              Flag(Linha.AguardarEnvio) + "," + Flag(Linha.EnvioAgendado) + "," +
                              TextoSQL(Linha.ServidorHost) + "," + Flag(Linha.ModoFTP) + "," + Flag(Linha.Servico) +
                              "," + TextoSQL(Linha.CaminhoFTP);
  return "INSERT INTO tab_config_sistema (" + colunas + ") VALUES (" + valores + ")";
}

bool RestauracaoConfiguracaoValida(const std::string& SQL) {
  Leitor l(SQL);
  if (!l.PalavraChave("INSERT") || !l.PalavraChave("INTO") || !l.PalavraChave("tab_config_sistema")) return false;
  if (!l.Simbolo('(')) return false;
  std::vector<std::string_view> vistas;
  do {
    const auto coluna = l.Palavra();
    const bool conhecida =
        std::any_of(kColunas.begin(), kColunas.end(), [&](std::string_view c) { return IgualSemCaixa(c, coluna); });
    const bool repetida =
        std::any_of(vistas.begin(), vistas.end(), [&](std::string_view c) { return IgualSemCaixa(c, coluna); });
    // An empty column list fails here too, because the empty word matches no column.
    if (!conhecida || repetida) return false;
    vistas.push_back(coluna);
  } while (l.Simbolo(','));
  if (!l.Simbolo(')') || !l.PalavraChave("VALUES") || !l.Simbolo('(')) return false;
  std::size_t valores = 0;
  do {
    if (!l.Literal()) return false;
    ++valores;
  } while (l.Simbolo(','));
  // Two columns with one value are refused; only the count is compared, not the kind of each
  // value.
  if (!l.Simbolo(')') || valores != vistas.size()) return false;
  // One closing semicolon is optional, so its answer is ignored; anything after it makes Fim
  // false.
  l.Simbolo(';');
  return l.Fim();
}
