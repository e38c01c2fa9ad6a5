#include "foundation/texto.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each trimming helper against the same texts: which characters each one counts as blanks.
TEST(TextoTest, EachTrimmerKeepsItsOwnBlanks) {
  struct Caso {
    std::string texto;
    std::string aparar, brancos, espacos, controles, unicode;
  };
  const std::string nbsp = "\xC2\xA0";  // U+00A0 in UTF-8
  const Caso casos[] = {
      {"  abc  ", "abc", "abc", "abc", "abc", "abc"},
      {"\t\r\n abc \n\r\t", "abc", "abc", "\t\r\n abc \n\r\t", "abc", "abc"},
      {"\f\vabc\v\f", "\f\vabc\v\f", "abc", "\f\vabc\v\f", "abc", "abc"},
      {std::string("\x01") + "abc" + "\x1F", std::string("\x01") + "abc" + "\x1F", std::string("\x01") + "abc" + "\x1F",
       std::string("\x01") + "abc" + "\x1F", "abc", std::string("\x01") + "abc" + "\x1F"},
      {nbsp + "ação" + nbsp, nbsp + "ação" + nbsp, nbsp + "ação" + nbsp, nbsp + "ação" + nbsp, nbsp + "ação" + nbsp,
       "ação"},
      {"a b", "a b", "a b", "a b", "a b", "a b"},  // blanks inside stay
      {" \t ", "", "", "\t", "", ""},
      {"", "", "", "", "", ""},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(Aparar(c.texto), c.aparar) << c.texto;
    EXPECT_EQ(ApararBrancos(c.texto), c.brancos) << c.texto;
    EXPECT_EQ(ApararEspacos(c.texto), c.espacos) << c.texto;
    EXPECT_EQ(ApararControles(c.texto), c.controles) << c.texto;
    EXPECT_EQ(ApararUnicode(c.texto), c.unicode) << c.texto;
  }
}

// The byte-wise trimmers leave bytes above 127 alone, even those that read as blanks in a
// single-byte code page (0xA0 is the no-break space of Windows-1252 and Latin-1).
TEST(TextoTest, ByteTrimmersKeepHighBytes) {
  const std::string texto =
      "\xA0"
      "abc"
      "\xA0";
  EXPECT_EQ(Aparar(texto), texto);
  EXPECT_EQ(ApararBrancos(texto), texto);
  EXPECT_EQ(ApararControles(texto), texto);
}

TEST(TextoTest, AsciiCaseChangesOnlyAsciiLetters) {
  EXPECT_EQ(MaiusculasAscii("abc xyz ABC 09 _-"), "ABC XYZ ABC 09 _-");
  EXPECT_EQ(MinusculasAscii("ABC XYZ abc 09 _-"), "abc xyz abc 09 _-");
  // The bytes of an accented letter are not letters to these helpers: the UTF-8 text stays whole.
  EXPECT_EQ(MaiusculasAscii("ação"), "AçãO");
  EXPECT_EQ(MinusculasAscii("AÇÃO"), "aÇÃo");
  EXPECT_EQ(MaiusculasAscii("\xE7\xE3"), "\xE7\xE3");  // Latin-1 bytes of "çã"
}

TEST(TextoTest, UnicodeCaseChangesAccentedLetters) {
  EXPECT_EQ(Maiusculas("ação é já"), "AÇÃO É JÁ");
  EXPECT_TRUE(IgualSemCaixa("Estação", "ESTAÇÃO"));
  EXPECT_FALSE(IgualSemCaixa("Estação", "ESTACAO"));
  EXPECT_FALSE(IgualSemCaixa("abc", "abcd"));
}

TEST(TextoTest, SomenteDigitos) {
  const std::pair<std::string, bool> casos[] = {
      {"0123456789", true}, {"7", true},    {"", false},    {" 12", false}, {"12 ", false},
      {"-12", false},       {"1.2", false}, {"12a", false}, {"١٢", false},  // Arabic-Indic digits
      {"１２", false},                                                      // full-width digits
  };
  for (const auto& [texto, esperado] : casos) EXPECT_EQ(SomenteDigitos(texto), esperado) << texto;
}

TEST(TextoTest, EntreAspas) {
  EXPECT_EQ(EntreAspas("zaltor"), "\"zaltor\"");
  EXPECT_EQ(EntreAspas(""), "\"\"");
}

}  // namespace
