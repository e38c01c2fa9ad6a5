#pragma once
// The contract being written: its kind and template, set by the wizard's contract action before
// the contract form is created, and the customer's CPF or CNPJ, set while its script is written.
#include <string>

inline int gloTipoContrato = 0;         // contract kind, 0 to 4 (the stored kind is one more)
inline std::string gloArquivoContrato;  // the kind's PDF form template in the program folder
inline std::string gloCpfCnpjContrato;  // CPF (11 digits) or CNPJ (14 digits) of the last contract written
