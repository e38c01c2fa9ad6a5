#pragma once
// The demo installation's own files, read as the demo run (scripts/run) puts them together: the
// rule lines of demo/regras-*.sql, the settings of demo/zaltor.conf.template and a value of the
// demo's parameter row, with the archive stand-in's port in place of @PORTA@.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace demo_teste {

inline std::filesystem::path PastaDemo() { return std::filesystem::path(std::getenv("ZALTOR_SOURCE_DIR")) / "demo"; }

inline void TrocarTodos(std::string& texto, const std::string& de, const std::string& para) {
  for (auto p = texto.find(de); p != std::string::npos; p = texto.find(de, p + para.size()))
    texto.replace(p, de.size(), para);
}

// The rule lines (comments and empty lines left out): regras-demo.sql first, then the other
// regras-*.sql in name order, as the demo run joins them.
inline std::vector<std::string> LinhasRegrasDemo(int porta) {
  const std::filesystem::path demo = PastaDemo();
  std::vector<std::filesystem::path> arquivos;
  for (const auto& e : std::filesystem::directory_iterator(demo)) {
    const std::string nome = e.path().filename().string();
    if (nome.rfind("regras-", 0) == 0 && e.path().extension() == ".sql" && nome != "regras-demo.sql")
      arquivos.push_back(e.path());
  }
  std::sort(arquivos.begin(), arquivos.end());
  arquivos.insert(arquivos.begin(), demo / "regras-demo.sql");
  std::vector<std::string> linhas;
  for (const auto& a : arquivos) {
    std::ifstream entrada(a);
    for (std::string linha; std::getline(entrada, linha);) {
      if (linha.empty() || linha.rfind("--", 0) == 0) continue;
      TrocarTodos(linha, "@PORTA@", std::to_string(porta));
      linhas.push_back(linha);
    }
  }
  return linhas;
}

// zaltor.conf of the demo installation: the archive stand-in's port and certificate authority.
inline std::string ConfiguracaoDemo(int porta, const std::string& arquivoCA) {
  std::ifstream entrada(PastaDemo() / "zaltor.conf.template");
  std::stringstream texto;
  texto << entrada.rdbuf();
  std::string conf = texto.str();
  TrocarTodos(conf, "@PORTA@", std::to_string(porta));
  TrocarTodos(conf, "@CA@", arquivoCA);
  return conf;
}

// A column of the demo's parameter row as written in its INSERT (a quoted text without its quotes,
// anything else as it stands); empty when the column is not there.
inline std::string ParametroDemo(const std::string& coluna, int porta) {
  for (const std::string& linha : LinhasRegrasDemo(porta)) {
    if (linha.rfind("INSERT INTO tab_parametros", 0) != 0) continue;
    const auto abre = linha.find('('), fecha = linha.find(')'), valores = linha.find("VALUES (");
    std::vector<std::string> colunas, itens;
    std::stringstream nomes(linha.substr(abre + 1, fecha - abre - 1));
    for (std::string n; std::getline(nomes, n, ',');) colunas.push_back(n.substr(n.find_first_not_of(' ')));
    std::string item;
    bool aspas = false;
    for (std::size_t i = valores + 8; i < linha.size(); ++i) {
      const char c = linha[i];
      if (c == '\'') {
        if (aspas && i + 1 < linha.size() && linha[i + 1] == '\'') {
          item += '\'';
          ++i;
        } else {
          aspas = !aspas;
        }
      } else if (!aspas && (c == ',' || c == ')')) {
        itens.push_back(item.substr(std::min(item.size(), item.find_first_not_of(' '))));
        item.clear();
      } else {
        item += c;
      }
    }
    for (std::size_t i = 0; i < colunas.size() && i < itens.size(); ++i)
      if (colunas[i] == coluna) return itens[i];
  }
  return {};
}

}  // namespace demo_teste
