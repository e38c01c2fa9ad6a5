#include "shell/espera_consulta.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>

#include "platform/ui/code_button.h"
#include "shell/untZaltor.h"

EsperaConsulta::EsperaConsulta(const std::string& Texto, Fim ComoTerminar) : fim_(ComoTerminar) {
  TfrmZaltorQZ* f = frmZaltorQZ;
  if (!f) return;
  ativa_ = true;
  textoSalvo_ = f->lblMontandoTela->text().toStdString();
  painelVisivel_ = !f->pnlMontandoTela->isHidden();
  avancar_ = f->btnAvancar->isEnabled();
  voltar_ = f->btnVoltar->isEnabled();
  f->lblMontandoTela->setText(QString::fromStdString(Texto));
  f->pnlMontandoTela->show();
  f->pnlMontandoTela->raise();
  f->btnAvancar->setEnabled(false);
  f->btnVoltar->setEnabled(false);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

EsperaConsulta::~EsperaConsulta() { Encerrar(); }

void EsperaConsulta::Encerrar() {
  if (!ativa_) return;
  ativa_ = false;
  TfrmZaltorQZ* f = frmZaltorQZ;
  if (!f) return;
  f->lblMontandoTela->setText(QString::fromStdString(textoSalvo_));
  if (fim_ == Fim::HabilitarBotoes) {
    f->btnAvancar->setEnabled(true);
    f->btnVoltar->setEnabled(true);
    f->pnlMontandoTela->hide();
  } else {
    f->btnAvancar->setEnabled(avancar_);
    f->btnVoltar->setEnabled(voltar_);
    f->pnlMontandoTela->setVisible(painelVisivel_);
  }
}
