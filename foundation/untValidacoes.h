#pragma once
// Check digits of the Brazilian taxpayer numbers: CPF (persons, 11 digits) and CNPJ (companies,
// 14 digits), by the federal revenue service's modulus-11 rules. Both take digits only, without
// dots, slash or hyphen, and never throw.
#include <string>

// Resultado "True" when the CPF's two check digits are right and it is not one of the repeated-
// digit numbers (or 01234567890); "False" otherwise. Characters after the 11th are not looked at.
void ValidarCPF(const std::string& CPF, std::string& Resultado);

// Resultado "True" when the CNPJ's two check digits are right; "False" otherwise. The whole text
// must be a number that fits in 64 bits and is not 0.
void ValidarCNPJ(const std::string& CNPJ, std::string& Resultado);
