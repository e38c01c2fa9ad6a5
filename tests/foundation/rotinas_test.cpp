/*
 * Checks that a routine slot left empty can still be called: it reports failure and logs its name
 * once, while an installed one runs with its arguments and passes back its answer. The fixture
 * points the global log path at a temporary folder, so the tests can count lines there. The table
 * that gathers the slots is checked for its start-up report and its reset.
 */
#include "foundation/rotinas.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/untSalvarLogTxt.h"
#include "foundation/windows1252.h"
#include "tests/support/temp_dir.h"

namespace {

class RotinasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    anterior_ = gloArquivoLog;
    gloArquivoLog = dir_.file("zaltor.log");
  }
  // The log path and the program-wide table outlive a test, so both are put back here; otherwise a
  // routine installed by one test would still answer in the next.
  void TearDown() override {
    gloArquivoLog = anterior_;
    Rotinas() = {};
  }
  std::string log() const { return windows1252ToUtf8(readFileBytes(gloArquivoLog)); }
  // Each search resumes one byte after the last hit, so repeated lines are counted separately; the
  // log is compared as UTF-8, which lets the accented texts match.
  int ocorrencias(const std::string& texto) const {
    const std::string l = log();
    int n = 0;
    for (auto p = l.find(texto); p != std::string::npos; p = l.find(texto, p + 1)) ++n;
    return n;
  }

  TempDir dir_;
  std::string anterior_;
};

TEST_F(RotinasTest, EmptyRoutineIsLoggedAndAnswersFailure) {
  const Rotina<void()> semResposta{"RotinaSemResposta"};
  const Rotina<bool()> comResposta{"RotinaComResposta"};
  const Rotina<bool(int, bool)> comArgumentos{"RotinaComArgumentos"};
  const Rotina<int()> comNumero{"RotinaComNumero"};
  const Rotina<std::string()> comTexto{"RotinaComTexto"};
  // Each kind of answer: a routine without one says it did not run; the others answer false,
  // zero or an empty text, never a success.
  EXPECT_FALSE(semResposta());
  EXPECT_FALSE(comResposta());
  EXPECT_FALSE(comArgumentos(2, false));
  EXPECT_EQ(comNumero(), 0);
  EXPECT_EQ(comTexto(), "");
  EXPECT_EQ(ocorrencias("ROTINAS=> rotina não instalada: RotinaComResposta"), 1);
  EXPECT_EQ(ocorrencias("rotina não instalada: RotinaComArgumentos"), 1);
  EXPECT_EQ(ocorrencias("rotina não instalada: RotinaComTexto"), 1);
  // A routine called again (a timer item every few seconds) does not flood the log.
  comResposta();
  EXPECT_EQ(ocorrencias("rotina não instalada: RotinaComResposta"), 1);
}

TEST_F(RotinasTest, InstalledRoutineRunsWithItsArgumentsAndAnswers) {
  Rotina<void()> semResposta{"RotinaSemResposta"};
  Rotina<bool(int, bool)> comArgumentos{"RotinaComArgumentos"};
  int saida = -1;
  bool valor = true;
  comArgumentos = [&](int s, bool v) {
    saida = s;
    valor = v;
    return true;
  };
  int vezes = 0;
  semResposta = [&] { ++vezes; };
  EXPECT_TRUE(comArgumentos(2, false));
  EXPECT_EQ(saida, 2);
  EXPECT_FALSE(valor);
  EXPECT_TRUE(semResposta());
  EXPECT_EQ(vezes, 1);
  // Assigning nullptr empties the slot again: the call answers false and the counter stays at 1.
  semResposta = nullptr;
  EXPECT_FALSE(semResposta());
  EXPECT_EQ(vezes, 1);
}

TEST_F(RotinasTest, StartUpNamesEveryEmptyRoutineOnce) {
  TabelaRotinas tabela;
  const int total = static_cast<int>(tabela.Todas().size());
  // The generic lambda takes whatever arguments the field declares; with this one slot filled, the
  // report must count total - 1.
  tabela.PreencherContratoVexa = [](auto&&...) { return true; };
  EXPECT_EQ(RegistrarRotinasNaoInstaladas(tabela), total - 1);
  EXPECT_EQ(ocorrencias("rotina não instalada: "), total - 1);
  EXPECT_EQ(ocorrencias("rotina não instalada: PreencherContratoVexa"), 0);
  EXPECT_EQ(ocorrencias("rotina não instalada: AcaoValidarTela"), 1);
  // Every field carries its own name.
  for (const RotinaBase* r : tabela.Todas()) {
    // The carriage return closes the name, so a routine whose name begins another's is not counted
    // for both.
    EXPECT_EQ(ocorrencias(std::string("rotina não instalada: ") + r->Nome() + "\r"), r->Instalada() ? 0 : 1)
        << r->Nome();
  }
}

TEST_F(RotinasTest, OneStatementResetsTheProgramTable) {
  Rotinas().PreencherContratoVexa = [](auto&&...) { return true; };
  ASSERT_TRUE(Rotinas().PreencherContratoVexa.Instalada());
  Rotinas() = {};
  EXPECT_FALSE(Rotinas().PreencherContratoVexa.Instalada());
  EXPECT_STREQ(Rotinas().PreencherContratoVexa.Nome(), "PreencherContratoVexa");
}

}  // namespace
