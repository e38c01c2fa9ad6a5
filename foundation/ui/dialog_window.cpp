/*
 * Builds the message dialog by hand at fixed coordinates and ends it with the modal result of the
 * button pressed. The constructor places buttons, picture and text first, then acomodarTexto
 * measures the text and stretches the box, moves the buttons and enlarges the window; alturaExtra_
 * keeps that growth for the centring and for showEvent, which later takes the frame off the size.
 * The picture sources are called during construction and not kept. Buttons and the close box both
 * end in done(), whose number exec() returns to the caller.
 */
#include "foundation/ui/dialog_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "foundation/dialog_layout.h"

namespace {

QString paraQt(const std::string& texto) {
  return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
}

// Message texts carry Windows line breaks.
QString textoDaMensagem(const std::string& mensagem) {
  QString texto = paraQt(mensagem);
  texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return texto;
}

// The glyph the button table names for a caption; nothing for a caption outside the table.
const char* glifoDaLegenda(const std::string& legenda) {
  // Walks the kinds by number, so bdOk to bdSair must stay contiguous and each must have a table
  // entry.
  for (int tipo = bdOk; tipo <= bdSair; ++tipo) {
    const BotaoDialogoInfo& info = InfoBotaoDialogo(static_cast<TBotaoDialogo>(tipo));
    if (legenda == info.Legenda) return info.Glifo;
  }
  return nullptr;
}

}  // namespace

QPushButton* CriaBotaoDialogo(QWidget* Form, const std::string& Caption, int Left, int Top,
                              const FontesFigurasDialogo& Biblioteca, std::function<void()> AoClicar) {
  using namespace layout_dialogo;
  auto* botao = new QPushButton(paraQt(Caption), Form);
  botao->setGeometry(Left, Top, LarguraBotao, AlturaBotao);
  const char* glifo = glifoDaLegenda(Caption);
  // An empty source is tested first, because calling an empty std::function throws.
  if (glifo != nullptr && Biblioteca.Glifo) {
    const QIcon icone = Biblioteca.Glifo(glifo);
    if (!icone.isNull()) {
      botao->setIcon(icone);
      // The button's icon size follows the glyph, so it is drawn at its own size instead of the
      // style's default.
      const QList<QSize> tamanhos = icone.availableSizes();
      if (!tamanhos.isEmpty()) botao->setIconSize(tamanhos.front());
    }
  }
  // The button is also the connection's context, so the action goes away with it.
  if (AoClicar) QObject::connect(botao, &QPushButton::clicked, botao, std::move(AoClicar));
  return botao;
}

JanelaDialogo::JanelaDialogo(QWidget* owner, const PedidoDialogo& pedido, const FontesFigurasDialogo& fontes)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint) {
  using namespace layout_dialogo;
  setWindowTitle(paraQt(pedido.Caption));
  setFixedSize(LarguraJanela, AlturaJanela);
  setSizeGripEnabled(false);

  // The window takes its owner's colour, white without an owner; the text box keeps its own.
  QPalette paleta = palette();
  paleta.setColor(QPalette::Window, owner ? owner->palette().color(QPalette::Window) : QColor(Qt::white));
  setPalette(paleta);
  setAutoFillBackground(true);

  const FigurasIconeDialogo figuras = FigurasDoIcone(pedido.Icone);
  if (fontes.IconeJanela) {
    const QIcon icone = fontes.IconeJanela(figuras.IconeJanela);
    if (!icone.isNull()) setWindowIcon(icone);
  }

  const int quantidade = static_cast<int>(pedido.Botoes.size());
  for (int i = 0; i < quantidade; ++i) {
    const BotaoDialogoInfo& info = InfoBotaoDialogo(pedido.Botoes[static_cast<std::size_t>(i)]);
    // The number is copied into the click's lambda, which then needs neither the request nor this
    // loop's reference.
    const int resultado = info.ResultadoModal;
    botoes_.push_back(CriaBotaoDialogo(this, info.Legenda, EsquerdaBotaoDialogo(i, quantidade), TopoBotao, fontes,
                                       [this, resultado] { done(resultado); }));
  }

  figura_ = new QLabel(this);
  figura_->setGeometry(FiguraEsquerda, FiguraTopo, FiguraLado, FiguraLado);
  if (fontes.Figura) {
    const QPixmap pixmap = fontes.Figura(figuras.Bitmap);
    if (!pixmap.isNull()) figura_->setPixmap(pixmap);
  }

  texto_ = new QTextEdit(this);
  texto_->setGeometry(TextoEsquerda, TextoTopo, TextoLargura, TextoAltura);
  texto_->setReadOnly(true);
  texto_->setFocusPolicy(Qt::ClickFocus);
  texto_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  texto_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  texto_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  texto_->setAutoFillBackground(true);
  // Child widgets inherit their parent's palette; without this line the box would take the window
  // colour set above.
  texto_->setPalette(QGuiApplication::palette());
  QFont fonte(QStringLiteral("Verdana"));
  fonte.setPixelSize(16);
  fonte.setBold(true);
  texto_->setFont(fonte);
  texto_->setPlainText(textoDaMensagem(pedido.Mensagem));
  // Centring comes after the text is set, since setPlainText replaces the blocks that carry the
  // alignment.
  QTextCursor cursor(texto_->document());
  cursor.select(QTextCursor::Document);
  QTextBlockFormat centro;
  centro.setAlignment(Qt::AlignHCenter);
  cursor.mergeBlockFormat(centro);

  // Needs the final font and text to measure, and the buttons already created to move them.
  acomodarTexto();

  if (!botoes_.empty()) botoes_.front()->setFocus();

  if (const QScreen* tela = QGuiApplication::primaryScreen()) {
    const QRect area = tela->availableGeometry();
    // Uses alturaExtra_, so a stretched window is centred by its real height.
    move(area.center() - QPoint(LarguraJanela / 2, (AlturaJanela + alturaExtra_) / 2));
  }
}

void JanelaDialogo::acomodarTexto() {
  using namespace layout_dialogo;
  const int borda = texto_->frameWidth();
  QTextDocument* documento = texto_->document();
  // The document wraps at the box's inner width; its height means nothing for the box until this
  // is set.
  documento->setTextWidth(TextoLargura - 2 * borda);
  const int falta = static_cast<int>(std::ceil(documento->size().height())) - (TextoAltura - 2 * borda);
  if (falta <= 0) return;
  // Never taller than the screen: beyond it the box scrolls.
  int limite = falta;
  // The growth allowed is what the screen leaves after 40 pixels and the normal height: with 1040
  // available and a height of 241 it is 759. A text lacking 900 then grows the box by 759 and
  // scrolls the rest.
  if (const QScreen* tela = QGuiApplication::primaryScreen())
    limite = std::max(0, tela->availableGeometry().height() - 40 - AlturaJanela);
  alturaExtra_ = std::min(falta, limite);
  if (alturaExtra_ == 0) return;
  texto_->resize(TextoLargura, TextoAltura + alturaExtra_);
  for (QPushButton* botao : botoes_) botao->move(botao->x(), TopoBotao + alturaExtra_);
  setFixedSize(LarguraJanela, AlturaJanela + alturaExtra_);
}

void JanelaDialogo::closeEvent(QCloseEvent* evento) {
  evento->accept();
  // Ends with the cancel kind's result even when the dialog shows no such button; QDialog's own
  // handler would reject with its own code.
  done(InfoBotaoDialogo(bdCancelar).ResultadoModal);
}

void JanelaDialogo::keyPressEvent(QKeyEvent* evento) {
  // QDialog would reject on Escape, so the key stops here; other keys, Enter among them, keep
  // their usual effect.
  if (evento->key() == Qt::Key_Escape) {
    evento->accept();
    return;
  }
  QDialog::keyPressEvent(evento);
}

void JanelaDialogo::showEvent(QShowEvent* evento) {
  QDialog::showEvent(evento);
  // Waits for the event loop, since the frame may not be known yet during the show event. A frame
  // adding 16 x 39 to a 353 x 241 window leaves 337 x 202 inside. The size is worked out from the
  // constants, so showing the window again does not shrink it twice.
  QTimer::singleShot(0, this, [this] {
    using namespace layout_dialogo;
    const QSize moldura = frameGeometry().size() - geometry().size();
    if (moldura.width() > 0 || moldura.height() > 0) {
      setFixedSize(LarguraJanela - moldura.width(), AlturaJanela + alturaExtra_ - moldura.height());
    }
  });
}
