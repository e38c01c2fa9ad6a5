#pragma once
// Steps of the index-data and marketing screens on this station's open package row, over the
// wizard's open-package helpers (workflow/pacote_aberto.h). A failed statement is fatal here: its
// message is shown and the program ends, as for every database step of these screens.
#include <memory>
#include <optional>
#include <string>

#include "foundation/untDialog.h"

namespace engine {
class Query;
}

// The open package's pac_id as text; nothing when the station has none.
std::optional<std::string> PacoteAbertoOuFinalizar();

// A query whose failure ends the program; the result stays open in the returned query.
std::unique_ptr<engine::Query> ConsultarOuFinalizar(const std::string& SQL);
// A statement (3 attempts) whose failure ends the program.
void AlterarOuFinalizar(const std::string& SQL);
// A statement (3 attempts) whose failure is only logged; answers whether it worked.
bool AlterarRegistrando(const std::string& SQL, const char* Operacao);
// A query into Q, or a statement (3 attempts), once the link to the database server is checked
// again (ReconectarServidorDB); the result, "True" or the message, is the caller's to judge.
std::string ConsultarReconectando(const std::string& SQL, engine::Query* Q);
std::string AlterarReconectando(const std::string& SQL);

// A question with Sim and Não; true only for "mrYes".
bool PerguntarOperador(const std::string& Mensagem, int Icone);
// A notice with an OK button. Both dialogs stand over the main form, with the caption
// "Zaltor QZ - Atenção".
void InformarOperador(const std::string& Mensagem, int Icone = idInformacao);
