/*
 * Opens, updates and closes the one progress window held in the global JanelaProgresso. The window
 * asks the registered reader for its background picture while it is being built, so a reader
 * handed in later affects only the next window. Showing and drawing run pending events inside the
 * call, so other handlers may run, and even close the window, before it returns.
 */
#include "platform/ui/progresso.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <utility>

namespace {

std::function<QImage()>& LeitorFundo() {
  // A function-local static is built on first use, so a reader can be handed in even during static
  // initialisation.
  static std::function<QImage()> leitor;
  return leitor;
}

}  // namespace

void DefinirFundoProgresso(std::function<QImage()> Leitor) { LeitorFundo() = std::move(Leitor); }

bool FundoProgressoDefinido() { return static_cast<bool>(LeitorFundo()); }

QString TextoQt(const std::string& texto) {
  // The size is passed along, so an embedded zero byte does not end the text early.
  QString qt = QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
  qt.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return qt;
}

TJanelaProgresso::TJanelaProgresso(QWidget* owner, const std::string& texto)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("JanelaProgresso"));
  setWindowTitle(QStringLiteral("Zaltor - Progresso"));
  setFixedSize(kLargura, kAltura);
  QPalette paleta = palette();
  paleta.setColor(QPalette::Window, Qt::white);
  setPalette(paleta);
  setAutoFillBackground(true);

  // The text takes the window less a pixel on every side and the bar's strip at the bottom.
  rotulo_ = new QLabel(TextoQt(texto), this);
  rotulo_->setGeometry(1, 1, kLargura - 2, kAltura - 22);
  QFont fonte(QStringLiteral("Verdana"), 10);
  fonte.setBold(true);
  rotulo_->setFont(fonte);
  rotulo_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  rotulo_->setWordWrap(true);
  rotulo_->setAttribute(Qt::WA_TranslucentBackground);
  rotulo_->setAutoFillBackground(false);

  barra_ = new QProgressBar(this);
  // Starts level with the label's height: 98 pixels down, 415 wide and ending at 116 of the
  // window's 120.
  barra_->setGeometry(5, rotulo_->height(), rotulo_->width() - 8, 18);
  barra_->setRange(0, 100);
  barra_->setValue(0);
  barra_->setTextVisible(false);
  barra_->setPalette(paleta);
  barra_->hide();

  // The background picture lies behind the text and the bar.
  fundo_ = new QLabel(this);
  fundo_->setGeometry(0, 0, kLargura, kAltura);
  fundo_->setScaledContents(true);
  if (const auto& leitor = LeitorFundo()) {
    const QImage imagem = leitor();
    if (!imagem.isNull()) fundo_->setPixmap(QPixmap::fromImage(imagem));
  }
  // Created last, it would otherwise be stacked above the text and the bar.
  fundo_->lower();

  if (const QScreen* tela = QGuiApplication::primaryScreen()) {
    move(tela->availableGeometry().center() - QPoint(kLargura / 2, kAltura / 2));
  }
}

QWidget* TJanelaProgresso::componente(int indice) const {
  switch (indice) {
    case 0:
      return rotulo_;
    case 1:
      return barra_;
    case 2:
      return fundo_;
    default:
      return nullptr;
  }
}

void MostrarProgresso(QWidget* Owner, const std::string& Texto) {
  // Nobody could reach an earlier window any more; it would stay on screen for good.
  if (!JanelaProgresso.isNull()) FecharProgresso();
  gloAguardeAtivo = true;
  JanelaProgresso = new TJanelaProgresso(Owner, Texto);
  JanelaProgresso->show();
  QCoreApplication::processEvents();
}

void FecharProgresso() {
  TJanelaProgresso* janela = JanelaProgresso.data();
  // The pointer and the flag are cleared before the delete, so code that runs during destruction
  // already finds no window open. Without a window, the delete of null does nothing.
  JanelaProgresso = nullptr;
  gloAguardeAtivo = false;
  delete janela;
}

void AtualizarProgresso(const std::string& Texto, int Posicao) {
  if (JanelaProgresso.isNull()) return;
  const QString texto = TextoQt(Texto);
  // A window that would look the same is not drawn again (a series of steps often repeats its
  // text); pending events run in every case.
  const bool muda = JanelaProgresso->rotulo()->text() != texto ||
                    (Posicao >= 0 && JanelaProgresso->barra()->value() != Posicao);
  // The comparison above has to come before these setters, which make the controls equal to the
  // new values.
  JanelaProgresso->rotulo()->setText(texto);
  if (Posicao >= 0) JanelaProgresso->barra()->setValue(Posicao);
  if (muda) JanelaProgresso->repaint();
  QCoreApplication::processEvents();
}

void AtualizarProgressoEmSerie(const std::string& Texto, bool Primeiro, bool Ultimo) {
  static QElapsedTimer desenhado;
  if (JanelaProgresso.isNull()) return;
  // Steps at 0, 10, 30 and 45 ms draw at 0 and, if that drawing took under 5 ms, at 45. The timer
  // outlives a series, so Primeiro forces a drawing even just after an earlier one.
  if (Primeiro || Ultimo || !desenhado.isValid() || desenhado.elapsed() >= kIntervaloSerieMs) {
    AtualizarProgresso(Texto);
    // Restarted after the drawing, so the time spent there and in pending events does not count
    // towards the interval.
    desenhado.start();
    return;
  }
  JanelaProgresso->rotulo()->setText(TextoQt(Texto));
}
