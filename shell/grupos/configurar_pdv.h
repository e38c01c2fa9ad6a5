#pragma once
// The point-of-sale look-up of the index-data screen: the code typed in the PDV code edit is
// checked with the query service; its name is shown, the operator may make it the default, and
// it is recorded on the open package.
#include <string>

class QLineEdit;

// Answers false when the service did not answer "ok:" (nothing is written then); true otherwise.
// An "ok:" that names no point of sale empties the operator's point of sale.
bool ConfigurarPDV(QLineEdit* edtCodPDV, QLineEdit* edtNomePDV);
// The same with the code and name edits of the shown index-data panel (none when no such panel is
// shown).
bool ConfigurarPDV();

// The question that offers the point of sale as the operator's default.
std::string PerguntaPDVPadrao(const std::string& Codigo, const std::string& Nome);
