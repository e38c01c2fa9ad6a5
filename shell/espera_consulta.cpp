/*
 * Brackets a request with the wizard view's wait state. The constructor notes the buttons and
 * panel, starts the wait and keeps the text IniciarEspera returns, which Encerrar hands back.
 * Without a wizard view the object stays inactive.
 */
#include "shell/espera_consulta.h"

#include <QCoreApplication>
#include <QFrame>

#include "platform/ui/code_button.h"
#include "shell/untZaltor.h"
#include "workflow/visao_assistente.h"

EsperaConsulta::EsperaConsulta(const std::string& Texto, Fim ComoTerminar) : fim_(ComoTerminar) {
  VisaoAssistente* v = gloVisaoAssistente;
  if (!v) return;
  // Read before IniciarEspera, which changes these very states.
  if (TfrmZaltorQZ* f = frmZaltorQZ) {
    painelVisivel_ = !f->pnlMontandoTela->isHidden();
    avancar_ = f->btnAvancar->isEnabled();
    voltar_ = f->btnVoltar->isEnabled();
  }
  ativa_ = true;
  textoSalvo_ = v->IniciarEspera(Texto);
  // Lets the wait panel paint while the operator's clicks and keys stay queued.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

EsperaConsulta::~EsperaConsulta() { Encerrar(); }

void EsperaConsulta::Encerrar() {
  if (!ativa_) return;
  // Cleared first, so the destructor does nothing after an explicit Encerrar.
  ativa_ = false;
  VisaoAssistente* v = gloVisaoAssistente;
  if (!v) return;
  v->TerminarEspera(textoSalvo_);
  if (fim_ == Fim::EstadoAnterior) {
    if (TfrmZaltorQZ* f = frmZaltorQZ) {
      f->btnAvancar->setEnabled(avancar_);
      f->btnVoltar->setEnabled(voltar_);
      f->pnlMontandoTela->setVisible(painelVisivel_);
    }
  }
}
