#pragma once
// The contract form's look-ups on the client's query service (operation 20: registered data of a
// CPF, a CNPJ or a postcode) and its plan lists, refreshed from the same service (operations 31 and
// 32) into the station's plan table when the form is shown.
#include <string>
#include <vector>

class TfrmContratoVexa;

// Posts operation 20 for one value: Campo is "cpf", "cnpj" or "cep"; the value goes in single
// quotes (an inner quote doubled), percent-encoded. Resposta: the reply, or the transport's message.
void ConsultarCadastro(const std::string& Campo, const std::string& Valor, std::string& Resposta);

// Field N (from 1) of an "ok:" reply: the text before the N-th "|" after "ok:"; empty when missing.
std::string CampoResposta(const std::string& Resposta, int N);

// The click of look-up button Botao: reads its edit, asks the service and fills the controls of
// the button's table; a reply that is not "ok:" is shown as it came.
void ConsultarCadastroClick(TfrmContratoVexa& Form, const std::string& Botao);

// Refreshes the plans of family Codigo (31 mobile, 32 fixed line) from the service when the form's
// connection state is set, then fills that family's plan lists and its hidden approval list from
// the plan table.
void AtualizarPlanosContrato(TfrmContratoVexa& Form, int Codigo);

// The form's showing: each plan family whose hidden list is still empty.
void FormShowContrato(TfrmContratoVexa& Form);

