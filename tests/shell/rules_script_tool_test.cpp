// The rules-script tool: the file it writes is what a station reads back line by line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/untCriptografia.h"
#include "tests/support/temp_dir.h"
#include "tools/rules-script/rules_script_writer.h"

namespace {

const std::string kFrase = "frase de teste com 31 caractere";

// Cuts the text at each CR LF and drops the pair, so "a\r\n\r\nb\r\n" gives "a", "" and "b", and
// an empty text gives no lines. A last piece without CR LF fails the test and is left out; the
// break is needed because inicio could not move on from npos.
std::vector<std::string> linhasCRLF(const std::string& texto) {
  std::vector<std::string> linhas;
  std::size_t inicio = 0;
  while (inicio < texto.size()) {
    const auto fim = texto.find("\r\n", inicio);
    EXPECT_NE(fim, std::string::npos) << "every line ends in CR LF";
    if (fim == std::string::npos) break;
    linhas.push_back(texto.substr(inicio, fim - inicio));
    inicio = fim + 2;
  }
  return linhas;
}

}  // namespace

TEST(CifrarScriptRegras, EveryStatementLineIsEncipheredWholeCommentsDropBlanksStay) {
  // The sample mixes LF, CR LF, outer spaces, indented comments and a last line with no break. Of
  // its seven lines the two comments go, which leaves five: two statements, two blanks and the
  // last statement.
  const std::string sql =
      "-- comentário\n"
      "DELETE FROM tab_parametros\r\n"
      "  INSERT INTO tab_parametros (par_codigo, par_nome) VALUES (1, 'José')  \n"
      "\n"
      "   \t\n"
      "    -- outro comentário\n"
      "DELETE FROM tab_telas";  // last line without a line break
  const auto linhas = linhasCRLF(CifrarScriptRegras(sql, kFrase));
  ASSERT_EQ(linhas.size(), 5u);
  EXPECT_EQ(CryptString(false, linhas[0], kFrase), "DELETE FROM tab_parametros");
  EXPECT_EQ(CryptString(false, linhas[1], kFrase),
            "INSERT INTO tab_parametros (par_codigo, par_nome) VALUES (1, 'José')");
  // The line of spaces and a tab also comes out empty, since outer blanks are trimmed before a
  // line is judged.
  EXPECT_EQ(linhas[2], "");
  EXPECT_EQ(linhas[3], "");
  EXPECT_EQ(CryptString(false, linhas[4], kFrase), "DELETE FROM tab_telas");
  // Base64 only: nothing of the statement shows in the file.
  EXPECT_EQ(linhas[1].find("tab_parametros"), std::string::npos);
  // Comparing with a second encipherment works because CryptString gives the same text for the
  // same statement and phrase.
  EXPECT_EQ(linhas[1],
            CryptString(true, "INSERT INTO tab_parametros (par_codigo, par_nome) VALUES (1, 'José')", kFrase));
}

TEST(CifrarScriptRegras, ToolTakesThePhraseFromTheCommandLineOrTheSettingsFile) {
  TempDir pasta;
  writeFileBytes(pasta.file("regras.sql"), "DELETE FROM tab_regra\nDELETE FROM tab_telas\n");
  const std::string programa = std::string(ZALTOR_TOOLS_BIN) + "/rules-script";

  // The phrase holds spaces, so the shell needs the quotes to pass it as one argument.
  const std::string comLinha =
      programa + " --chave '" + kFrase + "' " + pasta.file("regras.sql") + " " + pasta.file("a.zlt");
  ASSERT_EQ(std::system(comLinha.c_str()), 0);
  EXPECT_EQ(readFileBytes(pasta.file("a.zlt")),
            CifrarScriptRegras("DELETE FROM tab_regra\nDELETE FROM tab_telas\n", kFrase));

  writeFileBytes(pasta.file("zaltor.conf"), "[cifra]\nchave_base = " + kFrase + "\n");
  const std::string comConfiguracao = "ZALTOR_CONF=" + pasta.file("zaltor.conf") + " " + programa + " " +
                                      pasta.file("regras.sql") + " " + pasta.file("b.zlt");
  ASSERT_EQ(std::system(comConfiguracao.c_str()), 0);
  // Both runs read the same SQL, so equal files show that the two sources gave the same phrase.
  EXPECT_EQ(readFileBytes(pasta.file("b.zlt")), readFileBytes(pasta.file("a.zlt")));

  // No phrase anywhere: refused, nothing written.
  writeFileBytes(pasta.file("vazio.conf"), "[cifra]\n");
  const std::string semFrase = "ZALTOR_CONF=" + pasta.file("vazio.conf") + " " + programa + " " +
                               pasta.file("regras.sql") + " " + pasta.file("c.zlt") + " 2>/dev/null";
  EXPECT_NE(std::system(semFrase.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(pasta.file("c.zlt")));
}
