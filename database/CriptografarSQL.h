#pragma once
// Quoted literals of a statement are enciphered on their way to the database, so text columns
// hold ciphertext; dates stay plain so that they sort and compare.
#include <stdexcept>
#include <string>
#include <string_view>

// A statement the rewrite cannot read safely (a quote without its partner): nothing of it may be
// sent. The message says so in the station's words.
class SQLRecusado : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// True when a literal's value stays plain: it contains "-" and reads as a date, or a date and
// time, in year-month-day order (or month-day of currentYear), optionally followed by a blank
// and hours:minutes[:seconds].
bool LiteralFicaEmClaro(std::string_view valor, int anoCorrente);
bool LiteralFicaEmClaro(std::string_view valor);  // in the current year

// The statement with each quoted literal replaced by its CryptString ciphertext under Chave,
// unless it stays plain. A quote written twice inside a literal is part of its value, which is
// enciphered whole. Comments ("--" to the end of the line, "/* */") and quoted names ("x",
// `x`, [x]) are copied as they are, as the engine reads them. Throws SQLRecusado when a quote
// has no partner.
std::string CriptografarSQL(const std::string& SQL, const std::string& Chave);
void CriptografarSQL(const std::string& SQL, const std::string& Chave, std::string& Resultado);
