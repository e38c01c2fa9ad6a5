#pragma once
// The system's one modal message dialog. It answers with the name of the pressed button's modal
// result ("mrOk", "mrYes", ...), which callers compare as text.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/colaborador.h"

class QWidget;

enum TBotaoDialogo : std::uint8_t {
  bdOk = 0,
  bdCancelar = 1,
  bdAbortar = 2,
  bdRepetir = 3,
  bdIgnorar = 4,
  bdSim = 5,
  bdNao = 6,
  bdTodos = 7,
  bdSimParaTodos = 8,
  bdNaoParaTodos = 9,
  bdSair = 10,
};

// Picture codes; any other value shows the error picture.
enum TIconeDialogo : std::uint8_t { idInformacao = 0, idPergunta = 1, idErro = 2 };

// The caption nearly every caller uses.
inline const std::string kCaptionAtencao = "Zaltor QZ - Atenção";

// Shows the dialog modally (user-interface thread only); Resultado receives the answer of the pressed button,
// "mrCancel" for the close box, and keeps its value when the dialog closes without a result.
void MostraDialogo(QWidget* Owner, const std::string& Caption, const std::string& Mensagem,
                   const std::vector<TBotaoDialogo>& Botoes, int Icone, std::string& Resultado);
// The dialog with an OK button alone, for a notice whose answer nobody reads.
void MostraAviso(QWidget* Owner, const std::string& Caption, const std::string& Mensagem, int Icone = idInformacao);

// What a dialog was asked to show, for tests and for code under test.
struct PedidoDialogo {
  std::string Caption;
  std::string Mensagem;
  std::vector<TBotaoDialogo> Botoes;
  int Icone = 0;
};

// Who answers the dialog's requests: the station's message dialog window in the program
// (InstalarJanelaDialogo, foundation/ui/janela_dialogo.h). It shows a request over Owner and
// answers the pressed button's result; an empty answer leaves the caller's Resultado unchanged.
// With nobody installed, MostraDialogo writes the request to the log and leaves Resultado
// unchanged.
class RespondedorDialogo {
 public:
  virtual ~RespondedorDialogo() = default;
  virtual std::string Responder(QWidget* Owner, const PedidoDialogo& Pedido) = 0;
};

namespace colaboradores {
inline Colaborador<::RespondedorDialogo> Dialogo{"Dialogo"};
}  // namespace colaboradores
