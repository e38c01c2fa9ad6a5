#pragma once
// The end of a capture ("CLASSIFICADOR" group): the page-organisation form, then the closing
// screen in the screen area: the package built and sent (or kept for the resend), the outcome in
// a text box, the "&Novo Cliente" button and the idle timer that starts the next customer.
#include <QFrame>
#include <cstdint>
#include <functional>
#include <string>

#include "workflow/enviar_pacote.h"

class QPushButton;
class QTextEdit;
class QTimer;
struct TGrupo;
class TfrmClassifica;

class TPainelFechamento : public QFrame {
 public:
  explicit TPainelFechamento(QWidget* Container);

  QTextEdit* memo = nullptr;
  QPushButton* btnNovoCliente = nullptr;
  QPushButton* btnVisualizarWeb = nullptr;  // with par_visualiza_web only
  QTimer* tmrNovoCliente = nullptr;
  int Tag = 0;               // ticks of the current minute
  std::int64_t Minutos = 0;  // idle minutes

  // The text as shown (line breaks as "\r\n").
  std::string Texto() const;
  void DefinirTexto(const std::string& Texto);
  // Lays the text box and the buttons out in the panel.
  void Organizar();
};

// One tick of the closing screen's idle timer.
void NovoClienteTimer(TPainelFechamento* Painel);

// Runs the organisation form and answers its modal result (1 mrOk, 4 mrRetry, anything else
// cancelled); the form's package number and owner go to PacId and PacOwner.
using ExecutarClassifica = std::function<int(std::string& PacId, std::string& PacOwner)>;
// The program's: the organisation form over the main form.
int ExecutarFormularioClassifica(std::string& PacId, std::string& PacOwner);

// The builder of the "CLASSIFICADOR" group (MontarGrupo): the organisation form run with
// Executar, then the closing screen's panel (the package sent within TempoLimiteEnvio seconds),
// or nullptr when the operator went back.
QWidget* MontarGrupoClassificador(const TGrupo& Grupo, int Indice, QWidget* Container,
                                  const ExecutarClassifica& Executar, int TempoLimiteEnvio);
// Puts the builder into the table of group builders, running the organisation form with Executar
// and sending the package within TempoLimiteEnvio seconds.
void InstalarGrupoClassificador(ExecutarClassifica Executar = ExecutarFormularioClassifica,
                                int TempoLimiteEnvio = kTempoLimiteEnvio);

// The closing screen's texts.
std::string TextoSucesso(const std::string& Protocolo, bool VisualizaWeb);
inline const std::string kTextoReenvio =
    "\r\n\r\nFalha no envio do pacote.\r\nUma nova tentativa de envio será realizada periodicamente.\r\nNão é "
    "necessário redigitalizar o contrato e um chamado somente deverá ser aberto em caso do envio não ocorrer em até "
    "24 horas.\r\nClique em novo cliente para iniciar um novo processo.";
inline const std::string kTextoCancelado =
    "\r\n\r\nProcesso de digitalização finalizado pelo usuário.\r\nClique em novo cliente para iniciar um novo "
    "processo.";
