/*
 * Covers how configuration text becomes a map from section/key to value and how a single value is
 * looked up in the file named by ZALTOR_CONF. Lookups yield no value when the key or the file is
 * absent.
 */
#include "zaltor_conf.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "temp_dir.h"

TEST(Configuracao, ParsesSectionsKeysAndComments) {
  const auto conf =
      parseConfiguracao("; comentario\n[Banco]\n senha = s3cr=et \n#outro\n[login]\nConta_Teste=TESTE\r\nsem igual\n");
  // Names are lowercased and trimmed while values keep their case; the line splits at its first
  // equals sign, so "s3cr=et" survives. The line without one is dropped, leaving two entries.
  EXPECT_EQ(conf.at("banco/senha"), "s3cr=et");
  EXPECT_EQ(conf.at("login/conta_teste"), "TESTE");
  EXPECT_EQ(conf.size(), 2u);
}

TEST(Configuracao, ReadsTheFileNamedByTheEnvironment) {
  TempDir dir;
  writeFileBytes(dir.file("zaltor.conf"), "[cifra]\nchave_base=frase de teste\n");
  setenv("ZALTOR_CONF", dir.file("zaltor.conf").c_str(), 1);
  EXPECT_EQ(LerConfiguracao("Cifra", "CHAVE_BASE").value_or(""), "frase de teste");
  EXPECT_FALSE(LerConfiguracao("cifra", "outra").has_value());
  // The variable has to be read again on this call: the new path names no file, so the key found
  // before has no value.
  setenv("ZALTOR_CONF", dir.file("none.conf").c_str(), 1);
  EXPECT_FALSE(LerConfiguracao("cifra", "chave_base").has_value());
  unsetenv("ZALTOR_CONF");
}

TEST(Configuracao, AFileSavedWithAByteOrderMarkReadsLikeOneWithout) {
  TempDir dir;
  writeFileBytes(dir.file("zaltor.conf"), "\xEF\xBB\xBF[cifra]\r\nchave_base=frase\r\n");
  setenv("ZALTOR_CONF", dir.file("zaltor.conf").c_str(), 1);
  EXPECT_EQ(LerConfiguracao("cifra", "chave_base").value_or("(nada)"), "frase");
  unsetenv("ZALTOR_CONF");
  // A mark on a key line of the first section, too.
  EXPECT_EQ(parseConfiguracao("\xEF\xBB\xBF"
                              "chave=valor\n")
                .count("/chave"),
            1u);
}

TEST(Configuracao, ModuleFolderIsTheTestBinaryFolder) {
  const std::string folder = pastaDoModulo();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_TRUE(std::filesystem::exists(folder));
}
