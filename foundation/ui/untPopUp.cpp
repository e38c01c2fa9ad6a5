/*
 * Shows small notice windows that live on their own: MostraPopUp creates one, mostrar gives it a
 * place and slides it in, a timer starts the fade in sumir, and the close that follows deletes it.
 * The notices on screen share one list of guarded pointers, from which freeStackPlace picks a
 * place and drops the dead. LugarAviso turns a place and the owner's buttons into a position, at
 * first showing and again whenever eventFilter sees the owner's window change. Clicks go to the
 * installed browser, or to the log when there is none.
 */
#include "foundation/ui/untPopUp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "foundation/untSalvarLogTxt.h"

namespace {


// Notices on the screen now; a new one takes the lowest free place in the stack.
std::vector<QPointer<JanelaPopUp>>& noticesShown() {
  static std::vector<QPointer<JanelaPopUp>> shown;
  return shown;
}

int freeStackPlace() {
  auto& shown = noticesShown();
  // A deleted notice leaves a null pointer here; these go first, since the search below
  // dereferences each entry.
  shown.erase(std::remove_if(shown.begin(), shown.end(), [](const QPointer<JanelaPopUp>& p) { return p.isNull(); }),
              shown.end());
  // With places 0 and 2 taken the new notice gets 1; the others do not move down when one below
  // them closes.
  for (int place = 0;; ++place) {
    bool taken = std::any_of(shown.begin(), shown.end(),
                             [place](const QPointer<JanelaPopUp>& p) { return p->posicaoNaPilha() == place; });
    if (!taken) return place;
  }
}

// The buttons of the window a notice belongs to, where they stand on the screen. A window about
// to be shown (a login's notice comes just before the main form) counts where it will stand.
std::vector<QRect> botoesDaJanela(const QWidget* owner) {
  std::vector<QRect> botoes;
  const QWidget* janela = owner ? owner->window() : nullptr;
  if (!janela) return botoes;
  for (const QAbstractButton* b : janela->findChildren<QAbstractButton*>()) {
    // findChildren also reaches buttons of other windows owned by this one, which are left out.
    // isVisibleTo asks whether the button would show once its window does, so a window still
    // hidden counts.
    if (b->window() != janela || !b->isVisibleTo(janela)) continue;
    botoes.emplace_back(janela->geometry().topLeft() + b->mapTo(janela, QPoint(0, 0)), b->size());
  }
  return botoes;
}

}  // namespace

QRect LugarAviso(const QRect& Area, int Lugar, const std::vector<QRect>& Botoes) {
  // QRect's right() and bottom() are the last pixel inside, hence the + 1. In an area of 1920 x
  // 1040 at the origin, place 0 starts at x 1736, y 906, and place 1 at y 772.
  const int x = Area.right() + 1 - JanelaPopUp::kMargem - JanelaPopUp::kLargura;
  int base = Area.bottom() + 1 - JanelaPopUp::kMargem;
  QRect lugar;
  for (int l = 0; l <= Lugar; ++l) {
    lugar = QRect(x, base - JanelaPopUp::kAltura, JanelaPopUp::kLargura, JanelaPopUp::kAltura);
    // Each pass moves the notice above one more button: the loop ends.
    for (std::size_t passo = 0; passo <= Botoes.size(); ++passo) {
      int topo = lugar.bottom() + 1;
      for (const QRect& b : Botoes)
        if (b.intersects(lugar)) topo = std::min(topo, b.top());
      if (topo > lugar.bottom()) break;
      // Rests kMargem above the highest button touched: for a button whose top is 950, the
      // notice's last row becomes 945 and its top 816. Place 1 then stacks from there, with its
      // top at 682.
      lugar.moveBottom(topo - JanelaPopUp::kMargem - 1);
    }
    base = lugar.top() - JanelaPopUp::kMargem;
  }
  return lugar;
}

JanelaPopUp::JanelaPopUp(QWidget* owner, const QString& titulo, const QString& url, const QString& texto)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      url_(url) {
  setObjectName("MSNPopUp");
  // Closing is what deletes a notice and so frees its place.
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(kLargura, kAltura);
  if (!url_.isEmpty()) setCursor(Qt::PointingHandCursor);

  auto* title = new QLabel(titulo, this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  title->setWordWrap(true);

  // A long text scrolls inside the fixed window instead of being cut.
  auto* text = new QLabel(texto);
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* scroll = new QScrollArea(this);
  scroll->setWidget(text);
  // The label follows the viewport's width, so the text wraps and scrolls only downwards.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet("background: transparent;");
  scroll->viewport()->setAutoFillBackground(false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 6, 8, 6);
  layout->setSpacing(4);
  layout->addWidget(title);
  layout->addWidget(scroll, 1);
}

JanelaPopUp::~JanelaPopUp() = default;

void JanelaPopUp::mostrar(int displayMs) {
  QScreen* screen =
      parentWidget() && parentWidget()->screen() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  if (!screen) throw std::runtime_error("nenhuma tela disponível");
  QRect area = screen->availableGeometry();

  // The place is stored before the notice joins the list, where freeStackPlace reads it for later
  // notices.
  posicaoNaPilha_ = freeStackPlace();
  noticesShown().emplace_back(this);
  // The operator goes on working meanwhile: the notice leaves the owner window's buttons free.
  posicaoFinal_ = LugarAviso(area, posicaoNaPilha_, botoesDaJanela(parentWidget())).topLeft();
  // The filter sits on the owner's top-level window, because that is the one that moves; Qt drops
  // it when the notice is destroyed.
  if (QWidget* janela = parentWidget() ? parentWidget()->window() : nullptr) janela->installEventFilter(this);

  // Slides up from the bottom edge into its place.
  move(posicaoFinal_.x(), area.bottom() + 1);
  show();
  animacao_ = new QPropertyAnimation(this, "pos", this);
  animacao_->setDuration(300);
  animacao_->setStartValue(pos());
  animacao_->setEndValue(posicaoFinal_);
  // Started with the default policy, the animation stays alive after it ends, so eventFilter can
  // still stop it later.
  animacao_->start();

  tempo_ = new QTimer(this);
  tempo_->setSingleShot(true);
  connect(tempo_, &QTimer::timeout, this, &JanelaPopUp::sumir);
  // The time runs from the start of the slide: with 7000 ms, the 300 ms slide is included and the
  // 400 ms fade comes after.
  tempo_->start(displayMs);
}

bool JanelaPopUp::eventFilter(QObject* objeto, QEvent* evento) {
  const QEvent::Type tipo = evento->type();
  if ((tipo == QEvent::Show || tipo == QEvent::Move || tipo == QEvent::Resize) && posicaoNaPilha_ >= 0) {
    // Deferred because the filter runs before the window handles the event; by then its buttons
    // have their new positions. The call is dropped if the notice is destroyed first.
    QTimer::singleShot(0, this, [this] {
      const QScreen* screen =
          parentWidget() && parentWidget()->screen() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
      if (!screen) return;
      const QPoint lugar =
          LugarAviso(screen->availableGeometry(), posicaoNaPilha_, botoesDaJanela(parentWidget())).topLeft();
      // An unchanged place leaves a slide in progress alone.
      if (lugar == posicaoFinal_) return;
      posicaoFinal_ = lugar;
      // A running slide would otherwise write its own position over the move.
      if (animacao_) animacao_->stop();
      move(posicaoFinal_);
    });
  }
  return QWidget::eventFilter(objeto, evento);
}

void JanelaPopUp::sumir() {
  auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
  fade->setDuration(400);
  fade->setStartValue(1.0);
  fade->setEndValue(0.0);
  connect(fade, &QPropertyAnimation::finished, this, &QWidget::close);
  fade->start();
}

void JanelaPopUp::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient gradient(0, 0, 0, height());
  gradient.setColorAt(0, Qt::white);
  gradient.setColorAt(1, QColor(0xC0, 0xC0, 0xC0));  // silver
  painter.fillRect(rect(), gradient);
  painter.setPen(QColor(0x80, 0x80, 0x80));
  // A one-pixel pen draws one pixel beyond the rectangle's size, so 179 x 129 puts the border on
  // the last column and row of 180 x 130.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void JanelaPopUp::mouseReleaseEvent(QMouseEvent* event) {
  // A click does not close the notice; it stays until its timer ends.
  if (event->button() != Qt::LeftButton || url_.isEmpty()) return;
  if (colaboradores::Navegador.Instalado())
    colaboradores::Navegador->Abrir(url_.toStdString());
  else
    SalvarLog("MostraPopUp", gloArquivoLog, "Aviso sem navegador instalado: " + url_.toStdString());
}

void NavegadorDesktop::Abrir(const std::string& Url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(Url))); }

void MostraPopUp(QWidget* Owner, const std::string& ArquivoLog, const std::string& Titulo, const std::string& URL,
                 const std::string& Texto, std::string& Resultado) {
  // Stands only if something other than a std::exception escapes; a logged failure still reaches
  // "True" at the end.
  Resultado = "Erro exibindo popup. (COD050516)";
  try {
    // Widgets need a QApplication; a program without one, or with just a core application, gets a
    // log entry instead.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
      throw std::runtime_error("a aplicação não tem janelas");
    auto* janela = new JanelaPopUp(Owner, QString::fromStdString(Titulo), QString::fromStdString(URL),
                                   QString::fromStdString(Texto));
    try {
      janela->mostrar();
    } catch (...) {
      // A notice that failed to show never closes, so it would not delete itself.
      delete janela;
      throw;
    }
  } catch (const std::exception& e) {
    SalvarLog("MostraPopUp", ArquivoLog, std::string(e.what()) + " (COD050516)");
  }
  Resultado = "True";
}
