// The program's wiring: its install step (the one main runs) fills every routine of the table and
// every hook outside it that the program needs, so the start-up names none as not installed.
#include "app/instalar_zaltor.h"

#include <gtest/gtest.h>

#include "foundation/rotinas.h"
#include "foundation/untSalvarLogTxt.h"
#include "tests/support/temp_dir.h"

TEST(InstalarZaltor, LeavesNoRoutineOrHookEmpty) {
  TabelaRotinas tabela;
  ASSERT_FALSE(PartesNaoInstaladas(tabela).empty());
  InstalarZaltor(tabela);
  EXPECT_EQ(PartesNaoInstaladas(tabela), std::vector<std::string>{});

  // The start-up's log of empty fields stays quiet.
  TempDir dir;
  gloArquivoLog = dir.file("zaltor.log");
  EXPECT_EQ(RegistrarRotinasNaoInstaladas(tabela), 0);
  gloArquivoLog.clear();
}
