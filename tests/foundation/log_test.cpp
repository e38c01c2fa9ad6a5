/*
 * Checks the log in two steps: the text LinhaLog builds for one entry, then the bytes SalvarLog
 * leaves in a file, read back raw so that line ends and encoding count.
 */
#include <gtest/gtest.h>

#include <regex>

#include "foundation/untSalvarLogTxt.h"
#include "tests/support/temp_dir.h"

TEST(LinhaLog, Format) {
  const std::string line = LinhaLog("ConsultarWEB", "falhou");
  // regex_match must cover the whole string, so LinhaLog may not add a line break itself.
  EXPECT_TRUE(std::regex_match(line, std::regex(R"(\[\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\] - CONSULTARWEB=> falhou)")))
      << line;
  // Operation names are upper-cased whole, accented letters included.
  struct Caso {
    const char* operacao;
    const char* cabecalho;
  } casos[] = {{"Inicialização", "] - INICIALIZAÇÃO=> x"},
               {"Configuração", "] - CONFIGURAÇÃO=> x"},
               {"EnviarPacote-Exclusão", "] - ENVIARPACOTE-EXCLUSÃO=> x"},
               {"Relatório é útil", "] - RELATÓRIO É ÚTIL=> x"}};
  for (const Caso& c : casos)
    EXPECT_TRUE(LinhaLog(c.operacao, "x").ends_with(c.cabecalho)) << LinhaLog(c.operacao, "x");
}

TEST(SalvarLog, CreatesThenAppendsInWindows1252) {
  TempDir dir;
  const std::string path = dir.file("zaltor.log");
  SalvarLog("primeira", path, "linha um");
  SalvarLog("Segunda", path, "ação\ncontinua");
  const std::string text = readFileBytes(path);
  // The letters ç and ã are one byte each here, E7 and E3; the message's own \n stays bare, and
  // \r\n closes each entry.
  const std::regex expected(R"(\[[^\]]+\] - PRIMEIRA=> linha um\r\n\[[^\]]+\] - SEGUNDA=> a\xE7\xE3o\ncontinua\r\n)");
  EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST(SalvarLog, FailuresAreSwallowed) {
  TempDir dir;
  EXPECT_NO_THROW(SalvarLog("x", "", "y"));
  EXPECT_NO_THROW(SalvarLog("x", dir.file("missing/zaltor.log"), "y"));
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}
