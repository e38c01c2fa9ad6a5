// The area-code check: an empty list admits everything, otherwise the number's first two digits
// must appear somewhere in the list's text.
#include "workflow/validar_ddd.h"

#include <gtest/gtest.h>

namespace {

struct CasoDDD {
  const char* numero;
  const char* lista;
  bool aceito;
};

TEST(ValidarDDD, AreaCodeAgainstTheAllowedList) {
  const CasoDDD casos[] = {
      {"4199998888", "", true},           // empty list: every code
      {"", "", true},                     //
      {"2133334444", "11,21,31", true},   // listed code
      {"3133334444", "11|21|31", true},   // separator does not matter
      {"4133334444", "11,21,31", false},  // code not listed
      {"1133334444", "111", true},        // substring anywhere
      {"1133334444", "2111", true},       //
      {"", "11,21,31", false},            // no code typed
      {"1", "11,21,31", true},            // one digit found inside "11"
      {"5", "11,21,31", false},
  };
  for (const auto& c : casos) EXPECT_EQ(ValidarDDD(c.numero, c.lista), c.aceito) << c.numero << " in " << c.lista;
}

}  // namespace
