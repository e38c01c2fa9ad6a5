/*
 * Exercises a slot that holds a pointer to a collaborator: use while empty, installation, nested
 * replacement and restoring. The slot is global and shared by both tests, so each has to leave it
 * empty. The fixture points the global log path at a fresh file, which lets a test count the
 * messages it caused.
 */
#include "foundation/colaborador.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/untSalvarLogTxt.h"
#include "foundation/windows1252.h"
#include "tests/support/substituto.h"
#include "tests/support/temp_dir.h"

namespace {

class Saudacao {
 public:
  virtual ~Saudacao() = default;
  virtual std::string Texto() = 0;
};

class SaudacaoFixa final : public Saudacao {
 public:
  explicit SaudacaoFixa(std::string texto) : texto_(std::move(texto)) {}
  std::string Texto() override { return texto_; }

 private:
  std::string texto_;
};

// A slot of this test program only; the program's own slots are all filled by test_main.
Colaborador<Saudacao> gSaudacao{"Saudacao"};

class ColaboradorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    anterior_ = gloArquivoLog;
    gloArquivoLog = dir_.file("zaltor.log");
  }
  void TearDown() override { gloArquivoLog = anterior_; }
  int ocorrencias(const std::string& texto) const {
    // The log is stored in Windows-1252 while the searched text is UTF-8, so without this
    // conversion accented words would never match.
    const std::string l = windows1252ToUtf8(readFileBytes(gloArquivoLog));
    int n = 0;
    for (auto p = l.find(texto); p != std::string::npos; p = l.find(texto, p + 1)) ++n;
    return n;
  }

  TempDir dir_;
  std::string anterior_;
};

TEST_F(ColaboradorTest, AnEmptySlotThrowsAtEveryUseAndIsLoggedOnce) {
  ASSERT_FALSE(gSaudacao.Instalado());
  // Both operators throw, yet the log holds one line for the two uses.
  EXPECT_THROW(gSaudacao->Texto(), ColaboradorNaoInstalado);
  EXPECT_THROW(*gSaudacao, ColaboradorNaoInstalado);
  EXPECT_EQ(ocorrencias("COLABORADORES=> colaborador não instalado: Saudacao"), 1);
  // The start-up's count names it again, whatever was logged before.
  EXPECT_EQ(RegistrarColaboradoresNaoInstalados(), 1);
  EXPECT_EQ(ocorrencias("COLABORADORES=> colaborador não instalado: Saudacao"), 2);
}

TEST_F(ColaboradorTest, AStandInHoldsTheSlotWhileItLivesAndGivesBackWhatWasThere) {
  SaudacaoFixa programa("programa");
  Saudacao* vazio = gSaudacao.Instalar(programa);
  EXPECT_EQ(vazio, nullptr);
  {
    SaudacaoFixa teste("teste");
    const Substituto<Saudacao> instalado(gSaudacao, teste);
    EXPECT_EQ(gSaudacao->Texto(), "teste");
    {
      SaudacaoFixa outro("outro");
      const Substituto<Saudacao> dentro(gSaudacao, outro);
      EXPECT_EQ(gSaudacao->Texto(), "outro");
    }
    EXPECT_EQ(gSaudacao->Texto(), "teste");
  }
  EXPECT_EQ(gSaudacao->Texto(), "programa");
  EXPECT_EQ(RegistrarColaboradoresNaoInstalados(), 0);
  // The slot outlives this local object, so it must be emptied before the test returns.
  gSaudacao.Restaurar(nullptr);
  EXPECT_FALSE(gSaudacao.Instalado());
}

}  // namespace
