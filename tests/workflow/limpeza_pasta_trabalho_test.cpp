// The work folder after a customer: what goes and what stays, on a real folder.
#include "workflow/limpeza_pasta_trabalho.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Names come back relative to the folder, so nested files read as "16/16.zlt". The iterator does
// not descend into directory links by default, so a link shows up as a single entry.
std::set<std::string> conteudo(const fs::path& pasta) {
  std::set<std::string> nomes;
  for (const auto& e : fs::recursive_directory_iterator(pasta))
    nomes.insert(e.path().lexically_relative(pasta).string());
  return nomes;
}

// The parent folders are made first because opening a stream does not create them. The temporary
// stream closes at the end of its statement, so the file is complete before the cleaning runs.
void arquivo(const fs::path& p) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "dados do cliente";
}

TEST(LimpezaPastaTrabalho, RemovesTheCustomersFilesAndKeepsWhatOthersStillUse) {
  TempDir dir;
  const fs::path pasta = dir.path() / "Zaltor";
  const fs::path fora = dir.path() / "fora";
  // Near misses stand among the names to remove: an upper-case extension still counts as a page
  // file, while "10-1.jpg.bak" and the .trf files stay.
  for (const char* nome : {"10-1.jpg", "1-1.JPG", "20-12.tif", "contrato.sql", "ContratoPagina3.jpg",
                           "dmp_1/8-1.jpg", "dmp_2/8-2.jpg", "15/10-1.jpg", "15/15.zlt", "16/16.zlt",
                           "17/data.dat", "12.trf", "contrato5.trf", "extraindo-7-abc/conteudo",
                           "cryptfile.aB3dEf", "outro.txt", "10-1.jpg.bak"})
    arquivo(pasta / nome);
  arquivo(fora / "8-1.jpg");
  // These links carry the names of a package folder and of a sheet folder, so a match by name
  // alone would take them.
  fs::create_directory_symlink(fora, pasta / "99");
  fs::create_directory_symlink(fora, pasta / "dmp_9");

  std::vector<std::string> perguntados;
  // The callback gets a package folder's name and returns true to keep it. Recording the calls
  // shows who was asked: the link "99" is not among them.
  const auto manter = [&](const std::string& id) {
    perguntados.push_back(id);
    return id == "16";
  };
  std::vector<std::string> removidos = LimparPastaTrabalho(pasta.string() + "/", true, manter);
  // Directory order is unspecified, so the names are sorted before comparing. The result names
  // top-level entries: "15" stands for the folder with both its files.
  std::sort(removidos.begin(), removidos.end());
  EXPECT_EQ(removidos, (std::vector<std::string>{"1-1.JPG", "10-1.jpg", "15", "17", "20-12.tif",
                                                 "ContratoPagina3.jpg", "contrato.sql", "dmp_1", "dmp_2"}));
  EXPECT_EQ(conteudo(pasta), (std::set<std::string>{"16", "16/16.zlt", "12.trf", "contrato5.trf", "extraindo-7-abc",
                                                    "extraindo-7-abc/conteudo", "cryptfile.aB3dEf", "outro.txt",
                                                    "10-1.jpg.bak", "99", "dmp_9"}));
  std::sort(perguntados.begin(), perguntados.end());
  EXPECT_EQ(perguntados, (std::vector<std::string>{"15", "16", "17"}));
  EXPECT_TRUE(fs::exists(fora / "8-1.jpg")) << "a link is never followed";

  // A scan server keeps its page files; its package and sheet folders go all the same.
  arquivo(pasta / "10-1.jpg");
  arquivo(pasta / "dmp_3/8-1.jpg");
  arquivo(pasta / "18/18.zlt");
  // With an empty callback no package is held back, so "16", kept by the first run, goes now.
  removidos = LimparPastaTrabalho(pasta.string() + "/", false, {});
  std::sort(removidos.begin(), removidos.end());
  EXPECT_EQ(removidos, (std::vector<std::string>{"16", "18", "dmp_3"}));
  EXPECT_TRUE(fs::exists(pasta / "10-1.jpg"));
  // A missing folder is nothing to clean.
  EXPECT_TRUE(LimparPastaTrabalho((dir.path() / "nao-existe/").string(), true, {}).empty());
}

}  // namespace
