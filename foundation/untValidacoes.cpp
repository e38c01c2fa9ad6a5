#include "untValidacoes.h"

#include <charconv>
#include <cstdint>
#include <span>
#include <string_view>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool leadingDigits(const std::string& text, std::size_t count) {
  if (text.size() < count) return false;
  for (std::size_t i = 0; i < count; ++i)
    if (!isDigit(text[i])) return false;
  return true;
}

// 11 - (sum mod 11), where 10 and 11 become 0.
int checkDigit(int sum) {
  int dv = 11 - sum % 11;
  return dv >= 10 ? 0 : dv;
}

// Weighted sum of the first weights.size() digits; the digit after the text's own digits (the
// first check digit) is passed in as `extra` when the weights are one longer than the text used.
int weightedSum(const std::string& text, std::span<const int> weights, int extra) {
  int sum = 0;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    int digit = (i + 1 == weights.size() && extra >= 0) ? extra : text[i] - '0';
    sum += weights[i] * digit;
  }
  return sum;
}

bool checkDigitsMatch(const std::string& text, std::span<const int> weights1, std::span<const int> weights2) {
  int dv1 = checkDigit(weightedSum(text, weights1, -1));
  int dv2 = checkDigit(weightedSum(text, weights2, dv1));
  std::size_t at = weights1.size();
  return text[at] == static_cast<char>('0' + dv1) && text[at + 1] == static_cast<char>('0' + dv2);
}

constexpr int kCpfWeights1[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
constexpr int kCpfWeights2[] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
constexpr int kCnpjWeights1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
constexpr int kCnpjWeights2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};

// Numbers whose check digits come out right but which are not real CPFs.
constexpr const char* kCpfRefused[] = {"00000000000", "11111111111", "22222222222", "33333333333",
                                       "44444444444", "55555555555", "66666666666", "77777777777",
                                       "88888888888", "99999999999", "01234567890"};

}  // namespace

void ValidarCPF(const std::string& CPF, std::string& Resultado) {
  Resultado = "False";
  if (CPF.size() < 11 || !leadingDigits(CPF, 9)) return;
  if (!checkDigitsMatch(CPF, kCpfWeights1, kCpfWeights2)) return;
  // Only the first 11 characters are the number: "11111111111 " is the same refused number.
  const std::string_view number(CPF.data(), 11);
  for (const char* refused : kCpfRefused)
    if (number == refused) return;
  Resultado = "True";
}

void ValidarCNPJ(const std::string& CNPJ, std::string& Resultado) {
  Resultado = "False";
  // The whole text must read as a 64-bit whole number other than 0.
  std::int64_t value = 0;
  const char* end = CNPJ.data() + CNPJ.size();
  auto [ptr, ec] = std::from_chars(CNPJ.data(), end, value);
  if (CNPJ.empty() || ec != std::errc() || ptr != end || value == 0) return;
  if (CNPJ.size() < 14 || !leadingDigits(CNPJ, 12)) return;
  if (!checkDigitsMatch(CNPJ, kCnpjWeights1, kCnpjWeights2)) return;
  Resultado = "True";
}
