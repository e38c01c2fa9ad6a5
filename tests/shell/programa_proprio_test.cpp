// The program's own file, also after an update replaced it while the program runs: the next
// initialisation builds the shortcuts and reads the version from that file, by its own name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/os/program_path.h"
#include "shell/finalizar_zaltor.h"
#include "tests/platform/os/child_process.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

// Run as a child by the test below: once its input closes, writes its program's file name and
// folder where the parent says.
TEST(ProgramaProprioFilho, EscreveNomeEPasta) {
  const char* saida = std::getenv("ZALTOR_TESTE_PROGRAMA_PROPRIO");
  if (!saida) GTEST_SKIP() << "só como filho de ProgramaProprio";
  char c;
  while (::read(0, &c, 1) > 0) {
  }
  writeFileBytes(saida, NomeArquivoPrograma() + "\n" + os::ProgramFolder());
}

TEST(ProgramaProprio, UmProgramaSubstituidoEnquantoRodaConheceSeuArquivo) {
  TempDir dir;
  const std::string programa = dir.file("Zaltor");
  fs::copy_file(os::ProgramPath(), programa);
  const std::string saida = dir.file("saida");
  setenv("ZALTOR_TESTE_PROGRAMA_PROPRIO", saida.c_str(), 1);
  ChildProcess filho({programa, "--gtest_filter=ProgramaProprioFilho.*"});
  unsetenv("ZALTOR_TESTE_PROGRAMA_PROPRIO");
  ASSERT_GT(filho.pid(), 0);
  // An update installed in place: the new file is written aside and renamed over the running one.
  fs::copy_file(os::ProgramPath(), dir.file("Zaltor.novo"));
  fs::rename(dir.file("Zaltor.novo"), programa);
  filho.closeStdin();
  ASSERT_TRUE(filho.waitExit(std::chrono::seconds(60)));
  EXPECT_EQ(readFileBytes(saida), "Zaltor\n" + dir.path().string());
}
