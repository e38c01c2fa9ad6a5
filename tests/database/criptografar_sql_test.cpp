// Which literals stay plain, and how statements are enciphered.
#include <gtest/gtest.h>

#include "database/CriptografarSQL.h"
#include "database/sql_texto.h"
#include "foundation/untCriptografia.h"

namespace {

// The ciphertexts written out below, such as cJ4c, hold for this key only.
const std::string kChave = "chave de teste";

// A literal stays plain only when it is a real calendar date with hyphens, optionally followed by
// a valid time. Anything that merely looks similar, such as a postcode or a time alone, is
// enciphered like other text.
TEST(DbLiteralRule, PlainOnlyForDatesWithHyphens) {
  struct Case {
    const char* valor;
    bool plano;
  } cases[] = {
      {"2009-01-31", true},
      {"2009-01-31 10:20:30", true},
      {"2009-01-31 10:20", true},
      {"2009-1-5", true},
      {"09-01-31", true},  // two-digit year
      {"12-25", true},     // month and day of the current year
      {"02-29", true},     // 2024 is a leap year
      {" 2009-01-31 ", true},
      {"2009-02-29", false},  // no such day
      {"2009-13-01", false},
      {"2009-01-31 24:00", false},
      {"2009-01-31 10:61", false},
      {"2009-01-31 10", false},
      {"2009-01-31T10:20:30", false},
      {"01310-100", false},  // a postcode: month 1310
      {"10:20:30", false},   // a time without a hyphen
      {"ANA", false},
      {"", false},
      {"-", false},
      {"2009--31", false},
      {"20091-01-31", false},
      {"11-99", false},
      {"2009-01-31-01", false},
  };
  // The year passed in completes the forms that have only month and day, so the result does not
  // depend on the day the test runs.
  for (const auto& c : cases) EXPECT_EQ(LiteralFicaEmClaro(c.valor, 2024), c.plano) << c.valor;
  // The same text stops being a date when the year has no 29 February.
  EXPECT_FALSE(LiteralFicaEmClaro("02-29", 2023));
}

// Only text between single quotes is replaced. Keywords, numbers, quoted names, comments, dates
// and empty literals must come out byte for byte, since the engine still has to parse the result.
TEST(DbCriptografarSQL, EnciphersTextLiteralsOnly) {
  EXPECT_EQ(CryptString(true, "ANA", kChave), "cJ4c");  // the cipher this relies on
  struct Case {
    std::string sql;
    std::string esperado;
  } cases[] = {
      {"SELECT * FROM t WHERE nome = 'ANA'", "SELECT * FROM t WHERE nome = 'cJ4c'"},
      {"INSERT INTO t VALUES('ANA', '2009-01-31 10:20:30', 12, '12-25', '')",
       "INSERT INTO t VALUES('cJ4c', '2009-01-31 10:20:30', 12, '12-25', '')"},
      {"UPDATE t SET cep = '01310-100', hora = '10:20:30'", "UPDATE t SET cep = '" +
                                                                CryptString(true, "01310-100", kChave) + "', hora = '" +
                                                                CryptString(true, "10:20:30", kChave) + "'"},
      {"SELECT \"col\" FROM t WHERE a = True", "SELECT \"col\" FROM t WHERE a = True"},
      {"SELECT * FROM t WHERE nome = 'D''Ávila' AND x = 'ANA'",
       "SELECT * FROM t WHERE nome = '" + CryptString(true, "D'Ávila", kChave) + "' AND x = 'cJ4c'"},
      {"SELECT '''' FROM t", "SELECT '" + CryptString(true, "'", kChave) + "' FROM t"},
      // Comments and quoted names are copied as they are: a quote in them opens no literal.
      {"DELETE FROM t -- o campo d'água\nWHERE nome = 'ANA'", "DELETE FROM t -- o campo d'água\nWHERE nome = 'cJ4c'"},
      {"DELETE FROM t /* d'água */ WHERE nome = 'ANA' /* 'x' */",
       "DELETE FROM t /* d'água */ WHERE nome = 'cJ4c' /* 'x' */"},
      {"SELECT \"d'x\", [a'b], `c'd` FROM t WHERE nome = 'ANA'",
       "SELECT \"d'x\", [a'b], `c'd` FROM t WHERE nome = 'cJ4c'"},
      {"SELECT 'a--b', '/*' FROM t",
       "SELECT '" + CryptString(true, "a--b", kChave) + "', '" + CryptString(true, "/*", kChave) + "' FROM t"},
      {"SELECT 1 - -1 FROM t", "SELECT 1 - -1 FROM t"},
  };
  for (const auto& c : cases) EXPECT_EQ(CriptografarSQL(c.sql, kChave), c.esperado) << c.sql;

  // The whole value of a literal with a quote in it reads back whole.
  const std::string enviado = CriptografarSQL("'O''Brien'", kChave);
  // The next quote after the opening one is the last character, so the ciphertext contains no
  // quote that could end the literal early.
  EXPECT_EQ(enviado.find('\'', 1), enviado.size() - 1);
  EXPECT_EQ(CryptString(false, enviado.substr(1, enviado.size() - 2), kChave), "O'Brien");

  std::string r;
  // The form with an output parameter must give the same text as the one that returns it.
  CriptografarSQL("SELECT 'ANA'", kChave, r);
  EXPECT_EQ(r, "SELECT 'cJ4c'");
}

// The reported position counts bytes from 1. In the second case 'd' closes as a literal of its
// own, and the quote left over is the last one: the á takes two bytes in UTF-8, which makes it 36
// and not 35.
TEST(DbCriptografarSQL, RefusesAStatementWhoseQuotesDoNotPair) {
  struct Case {
    const char* sql;
    int posicao;
  } cases[] = {
      {"SELECT 'ANA' FROM t WHERE a = 'sem par", 31},
      {"DELETE FROM t WHERE nome = 'd'água'", 36},
      {"SELECT \"nome FROM t", 8},
      {"SELECT [nome FROM t", 8},
  };
  for (const auto& c : cases) {
    try {
      CriptografarSQL(c.sql, kChave);
      // Without this, a statement accepted by mistake would pass the test in silence.
      ADD_FAILURE() << c.sql;
    } catch (const SQLRecusado& e) {
      EXPECT_EQ(std::string(e.what()), "Instrução recusada: aspas sem par a partir da posição " +
                                           std::to_string(c.posicao) + "; nada foi enviado ao banco de dados.")
          << c.sql;
    }
  }
  // A comment left open runs to the end, as the engine reads it.
  EXPECT_EQ(CriptografarSQL("SELECT 1 /* d'água", kChave), "SELECT 1 /* d'água");
}

// TextoSQL doubles the quotes inside a value and puts one at each end: two quotes become four, six
// with the outer pair. The cipher must then undo exactly that.
TEST(DbTextoSQL, QuotesEveryValueSoTheCipherReadsItBackWhole) {
  struct Case {
    std::string valor;
    std::string literal;
  } cases[] = {
      {"ANA", "'ANA'"}, {"", "''"}, {"D'Ávila", "'D''Ávila'"}, {"''", "''''''"}, {"x' OR '1'='1", "'x'' OR ''1''=''1'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextoSQL(c.valor), c.literal) << c.valor;
    if (c.valor.empty()) continue;  // an empty literal stays empty
    const std::string enviado = CriptografarSQL("SELECT * FROM t WHERE a = " + TextoSQL(c.valor), kChave);
    const std::string::size_type inicio = enviado.find('\'') + 1;
    // The SELECT before it has no quotes, so the first one opens the literal and the next must be
    // the very last character. The value with OR in it therefore stays one value and adds no
    // condition.
    ASSERT_EQ(enviado.find('\'', inicio), enviado.size() - 1) << c.valor;
    // The text between the two quotes is deciphered, and must equal the value before any doubling.
    EXPECT_EQ(CryptString(false, enviado.substr(inicio, enviado.size() - 1 - inicio), kChave), c.valor);
  }
}

}  // namespace
