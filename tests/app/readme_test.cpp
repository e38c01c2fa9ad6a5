// The README names the repository's files as they are: every path it gives under one of the
// repository's folders exists (a file, a folder, a module's .h or .cpp, or the files a pattern
// such as "shell/untConfig.{h,cpp}", "shell/config_backup.*" or "docs/screenshots/pagina-*.png"
// stands for).
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Only a backquoted name whose part before the first slash is in this set gets checked.
// `build/demo/` is passed over, for example, because "build" is not here, so a new top-level
// folder must be added before its paths are looked up.
const std::set<std::string> kPastasRepositorio = {
    "app",   "bench",    "cmake",   "contract", "database", "demo",  "docs",  "foundation", "images",
    "login", "platform", "scripts", "service",  "shell",    "tests", "tools", "updater",    "workflow"};

bool algumArquivoCombina(const fs::path& pasta, const std::string& padrao) {
  // With the error code passed in, a folder that cannot be opened yields an empty iteration
  // instead of an exception, so a pattern under a missing folder simply matches nothing.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(pasta, ec))
    if (::fnmatch(padrao.c_str(), e.path().filename().c_str(), 0) == 0) return true;
  return false;
}

// Whether the README's name stands for something in the tree at raiz.
bool existe(const fs::path& raiz, std::string nome) {
  if (nome.back() == '/') nome.pop_back();
  const fs::path caminho = raiz / nome;
  const auto chave = nome.find(".{");
  if (chave != std::string::npos && nome.back() == '}') {
    const std::string base = nome.substr(0, chave);
    // For "shell/a.{h,cpp}" the ".{" is at 7 and the length is 15, so this takes 15 - 7 - 3 = 5
    // characters from 9 on: "h,cpp".
    std::string extensoes = nome.substr(chave + 2, nome.size() - chave - 3);
    for (std::size_t inicio = 0;;) {
      const auto virgula = extensoes.find(',', inicio);
      // Each listed extension must exist, so one missing file fails the whole name. After the last
      // comma virgula is npos, and substr cuts the oversized count at the end of the string.
      if (!fs::exists(raiz / (base + "." + extensoes.substr(inicio, virgula - inicio)))) return false;
      if (virgula == std::string::npos) return true;
      inicio = virgula + 1;
    }
  }
  // The star works in the file name only; the folder part before it is taken literally.
  if (nome.find('*') != std::string::npos) return algumArquivoCombina(caminho.parent_path(), caminho.filename());
  if (fs::exists(caminho)) return true;
  // A module named without its extension.
  return fs::exists(raiz / (nome + ".h")) || fs::exists(raiz / (nome + ".cpp"));
}

std::vector<std::string> nomesDeArquivos(const std::string& texto) {
  std::vector<std::string> nomes;
  // Blanks and angle brackets are kept out of the match, so commands such as `cmake --build` and
  // placeholders such as `platform/<x>/` are not taken for paths.
  const std::regex crase("`([^`\\s<>]+)`");
  for (auto it = std::sregex_iterator(texto.begin(), texto.end(), crase); it != std::sregex_iterator(); ++it) {
    const std::string nome = (*it)[1];
    const auto barra = nome.find('/');
    if (barra != std::string::npos && kPastasRepositorio.count(nome.substr(0, barra))) nomes.push_back(nome);
  }
  return nomes;
}

}  // namespace

TEST(Readme, EveryFileItNamesExists) {
  const fs::path raiz = std::getenv("ZALTOR_SOURCE_DIR");
  const std::vector<std::string> nomes = nomesDeArquivos(readFileBytes((raiz / "README.md").string()));
  // The floor on the count keeps the loop below from passing on an empty list, as it would if the
  // pattern stopped matching the README's way of quoting names.
  ASSERT_GT(nomes.size(), 100u);
  for (const std::string& nome : nomes) EXPECT_TRUE(existe(raiz, nome)) << nome;
}

TEST(Readme, TheCheckTellsAMissingFileFromAPresentOne) {
  TempDir dir;
  fs::create_directories(dir.file("shell"));
  for (const char* f : {"shell/a.h", "shell/a.cpp", "shell/b.h", "shell/tela-1.png"}) writeFileBytes(dir.file(f), "");
  struct Caso {
    const char* nome;
    bool existe;
  };
  // The cases cover each branch of existe: brace lists with all and with some files present, stars
  // with and without a match, a module without its extension, and a folder with its closing slash.
  for (const Caso& c : {Caso{"shell/a.{h,cpp}", true}, Caso{"shell/b.{h,cpp}", false}, Caso{"shell/a.*", true},
                        Caso{"shell/c.*", false}, Caso{"shell/b", true}, Caso{"shell/c", false}, Caso{"shell/", true},
                        Caso{"shell/tela-*.png", true}, Caso{"shell/foto-*.png", false}})
    EXPECT_EQ(existe(dir.path(), c.nome), c.existe) << c.nome;
  EXPECT_EQ(nomesDeArquivos("`shell/a.h` e `build/demo/`, `platform/<x>/`, `scripts/run`, `cmake --build`"),
            (std::vector<std::string>{"shell/a.h", "scripts/run"}));
}
