#pragma once
// The contract script: the database script, "contrato.sql", that carries a printed contract to
// the carrier's archive, written from the contract form's controls, and its row in tab_contrato
// from which the contract upload sends it.
#include <string>
#include <vector>

class TfrmContratoVexa;

// The script lines of the form's kind (UTF-8, without line ends): kinds 0 to 2; kinds 3 and 4 have
// none. CpfCnpj receives the customer's CPF or CNPJ as the row records it (empty when none).
std::vector<std::string> ScriptContrato(const TfrmContratoVexa& Form, std::string& CpfCnpj);

// The file's bytes: each line in Windows-1252 followed by CR LF.
std::string BytesScriptContrato(const std::vector<std::string>& Linhas);

// Writes DiretorioTemp + "contrato.sql", sets gloCpfCnpjContrato and stores the file in a new
// tab_contrato row (con_tipo = kind + 1); the first step that fails is shown to the operator.
void GerarScriptContrato(TfrmContratoVexa& Form);
