#include <gtest/gtest.h>

#include <string>

#include "untValidacoes.h"

namespace {

struct Case {
  const char* number;
  const char* expected;
};

std::string cpf(const std::string& text) {
  std::string result = "unset";
  ValidarCPF(text, result);
  return result;
}

std::string cnpj(const std::string& text) {
  std::string result = "unset";
  ValidarCNPJ(text, result);
  return result;
}

TEST(ValidacoesTest, CpfCheckDigits) {
  const Case cases[] = {
      {"52998224725", "True"},   // right check digits
      {"52998224724", "False"},  // last digit changed
      {"52998234725", "False"},  // a body digit changed
      {"11111111111", "False"},  // right digits, but a repeated-digit number
      {"00000000000", "False"},
      {"99999999999", "False"},
      {"01234567890", "False"},   // right digits, but refused by name
      {"11111111111 ", "False"},  // a refused number followed by further characters
      {"0123456789012", "False"},
      {"529.982.247-25", "False"},  // punctuation
      {"52998224725-XY", "True"},   // characters after the 11th are not looked at
      {"5299822472", "False"},      // too short
      {"529982247AB", "False"},     // letters where the check digits go
      {"", "False"},
  };
  for (const auto& c : cases) EXPECT_EQ(cpf(c.number), c.expected) << c.number;
}

TEST(ValidacoesTest, CnpjCheckDigits) {
  const Case cases[] = {
      {"11222333000181", "True"},         // right check digits
      {"11222333000182", "False"},        // last digit changed
      {"11222333000191", "False"},        // first check digit changed
      {"00000000000000", "False"},        // value 0
      {"11111111111180", "True"},         // repeated digits are not refused for a CNPJ
      {"00000000000191", "True"},         // leading zeros are part of the number
      {"11.222.333/0001-81", "False"},    // punctuation
      {"112223330001810", "True"},        // extra digits that still fit in 64 bits
      {"11222333000181000000", "False"},  // too large for 64 bits
      {"1122233300018", "False"},         // too short
      {"-1222333000181", "False"},        // a sign is no digit
      {"", "False"},
  };
  for (const auto& c : cases) EXPECT_EQ(cnpj(c.number), c.expected) << c.number;
}

}  // namespace
