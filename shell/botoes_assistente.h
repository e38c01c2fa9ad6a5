#pragma once
// The main form's buttons that move the wizard and open the configuration, and the clicks on the
// link and connection strips (the report button is the form's own). All run on the user-interface thread.
// The mass-indexing steps are the mass-indexing screen's (shell/grupos/grupo_indexacao_massa.h).
#include <functional>
#include <string>

class QWidget;
class TfrmZaltorQZ;

// Connects the form's buttons and strips to the handlers below.
void LigarBotoesAssistente(TfrmZaltorQZ* Form);

void btnAvancarClick();
void btnVoltarClick();
void btnConfigurarSistemaClick();
void pnlLinkClick();

// Whether a link may be opened: an http or https address with a host.
bool LinkPermitido(const std::string& Link);
// Opens a web address in the desktop's browser when LinkPermitido allows it (a refused one is only
// logged); when nothing on the desktop takes it, the operator is told so. Operacao names the log
// lines. Answers whether the address was handed over.
bool AbrirEnderecoWeb(QWidget* Owner, const std::string& Endereco, const std::string& Operacao);

// The builders' step that repeats the move that led to a screen that is not to be shown: clicks
// Avançar or Voltar again (gloBotaoAcionado decides), once the current event has returned.
// MudarRecuo false leaves gloRecuoStatus alone (the scanning screen's own skip).
void RepetirUltimoMovimento(bool MudarRecuo = true);
// The repeat of the last move as the group builders are handed it: RepetirUltimoMovimento in the
// program (the builders' Instalar functions take it so).
using RepetirMovimento = std::function<void(bool MudarRecuo)>;
// A repeated move is still to run: the screen now shown is being passed over.
bool MovimentoRepetidoPendente();

// The first screen of the history shown on the main form (after each load of the rules): its
// selection seeded, its groups built, the layout run, Avançar enabled and Voltar disabled.
void MostrarPrimeiraTela(int IndiceTela);
