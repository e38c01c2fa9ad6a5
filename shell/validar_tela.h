#pragma once
// The screen validation (action type 5): checks that the screen's first group holds what the
// current request requires, writes the entries to the open package row (and to its accesses and
// marketing actions) and moves the wizard to the action's target screen. A failed check shows its
// message, puts the focus on the field concerned and stays.
#include <string>

class QWidget;
struct TAcao;
struct TabelaRotinas;

// The query service's last reply to a request of the wizard.
inline std::string gloRespostaConsulta;

// Runs the validation of Acao's group; answers whether the wizard moved on. Reads the station's
// parameters from gloParametrosIndexador (shell/grupos/grupo_indexador.h).
bool AcaoValidarTela(const TAcao& Acao);

// Fills the routine AcaoValidarTela, through which the wizard's actions run the validation; the
// station's parameters are read afresh before each validation.
void InstalarValidarTela(TabelaRotinas& Rotinas);

// Query-service operation 6: a new point of sale. Posts the address prefix + "&cod=6&pdv=" + the
// quoted agent code + "&desPDV=" + the quoted name to gloUrlConsulta's address (30 s) and answers
// the reply ("ok:" and the code the service gave it, or a message for the operator).
std::string IncluirPDV(const std::string& CodigoAgente, const std::string& NomePDV);

// The control at position Posicao of a group panel: the index-data panel's own list, otherwise the
// panel's direct child widgets in creation order. nullptr outside.
QWidget* ComponentePainel(QWidget* Painel, int Posicao);

// The protocol typed for an additional submission as SQL: its digits, or NULL when it is empty or
// holds anything else.
std::string ProtocoloSQL(const std::string& Protocolo);

// The texts of the messages.
inline const std::string kMensagemFotoPendente =
    "A digitalização da imagem do cliente não foi realizada.\r\nFavor focalizar o cliente e clicar em \"Capturar\".";
inline const std::string kMensagemSemDocumento = "É obrigatório a digitalização de pelo menos 1(um) documento.";
inline const std::string kMensagemDocumentosPendentes =
    "Existe(m) documento(s) não digitalizado(s).\r\nFavor concluir a digitalização e clicar em \"Avançar\".";
inline const std::string kEsperaIncluirPDV =
    "Inserindo PDV/Promotor na Lista de PDVs/Promotores. Por favor, aguarde ...";
