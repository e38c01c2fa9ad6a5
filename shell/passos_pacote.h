#pragma once
// Steps of the index-data and marketing screens on this station's open package row (pac_owner =
// the computer name, pac_status -1), and their messages. A failed statement is fatal here: its
// message is shown and the program ends, as for every database step of these screens.
#include <memory>
#include <optional>
#include <string>

class QWidget;
namespace engine {
class Query;
}

// This computer's name, as the package rows carry it.
std::string NomeEstacao();

// The open package's pac_id; nothing when the station has none.
std::optional<std::string> LerPacoteAberto(QWidget* Janela);

// A query whose failure ends the program; the result stays open in the returned query.
std::unique_ptr<engine::Query> ConsultarOuFinalizar(QWidget* Janela, const std::string& SQL);
// A statement (3 attempts) whose failure ends the program.
void AlterarOuFinalizar(QWidget* Janela, const std::string& SQL);
// A statement (3 attempts) whose result is only logged; answers whether it worked.
bool AlterarRegistrando(QWidget* Janela, const std::string& SQL, const char* Operacao);

// The system's message (caption "Zaltor QZ - Atenção", OK, information picture).
void AvisarOperador(const std::string& Mensagem);
// A question with Sim and Não; true only for "mrYes".
bool PerguntarOperador(const std::string& Mensagem, int Icone);
