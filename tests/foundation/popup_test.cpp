/*
 * Shows notices over a window and checks where they come to rest, when they go and what a click on
 * them does. Each notice is a child of the window it was shown for and is found there by its
 * object name. Its posicaoFinal is the resting place and pos the place it has reached so far, so
 * the tests run events until the two agree. LugarAviso, which works out a resting place, is also
 * tried alone on plain rectangles.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include "foundation/ui/untPopUp.h"
#include "tests/support/substituto.h"
#include "tests/support/temp_dir.h"

namespace {

// Lets events run until the condition holds or the time is up.
template <typename Condition>
bool waitFor(Condition condition, int ms = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
  // Asked once more after the loop, so a condition met by the last round of events still counts;
  // it must therefore bear being called repeatedly.
  return condition();
}

// A browser that keeps the addresses it was asked to open, installed while it lives.
class NavegadorTeste final : public Navegador {
 public:
  void Abrir(const std::string& Url) override { abertos.push_back(Url); }
  std::vector<std::string> abertos;

 private:
  // The last member, so it is built after abertos and destroyed before it: the list exists for as
  // long as the browser is installed.
  Substituto<Navegador> instalado_{colaboradores::Navegador, *this};
};

class PopUpTest : public ::testing::Test {
 protected:

  // Searches anew at each call, so notices already deleted are not in the answer.
  QList<JanelaPopUp*> notices() { return owner.findChildren<JanelaPopUp*>("MSNPopUp"); }

  TempDir dir;
  QWidget owner;
};

TEST_F(PopUpTest, TwoNoticesStackWithoutOverlapAtTheScreenCorner) {
  std::string r1, r2;
  MostraPopUp(&owner, dir.file("zaltor.log"), "Zaltor", "", "Protocolo: 1 enviado com Sucesso!", r1);
  MostraPopUp(&owner, dir.file("zaltor.log"), "Zaltor", "", "Protocolo: 2 enviado com Sucesso!", r2);
  EXPECT_EQ(r1, "True");
  EXPECT_EQ(r2, "True");

  auto shown = notices();
  ASSERT_EQ(shown.size(), 2);
  // The stack place tells which notice is the lower one; the order of findChildren is not relied
  // on.
  JanelaPopUp* first = shown[0]->posicaoNaPilha() == 0 ? shown[0] : shown[1];
  JanelaPopUp* second = first == shown[0] ? shown[1] : shown[0];
  EXPECT_EQ(second->posicaoNaPilha(), 1);
  for (JanelaPopUp* n : {first, second}) {
    EXPECT_TRUE(n->isVisible());
    EXPECT_EQ(n->size(), QSize(180, 130));
    EXPECT_TRUE(n->windowFlags() & Qt::FramelessWindowHint);
  }

  // Both come to rest at the right edge, the second right above the first.
  QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // QRect::right() is x + width - 1, so the edge just past the area is right() + 1; the same holds
  // for bottom() below.
  EXPECT_EQ(first->posicaoFinal().x() + 180 + JanelaPopUp::kMargem, area.right() + 1);
  EXPECT_EQ(first->posicaoFinal().y() + 130 + JanelaPopUp::kMargem, area.bottom() + 1);
  EXPECT_EQ(second->posicaoFinal().x(), first->posicaoFinal().x());
  EXPECT_EQ(second->posicaoFinal().y(), first->posicaoFinal().y() - 130 - JanelaPopUp::kMargem);
  EXPECT_TRUE(
      waitFor([&] { return first->pos() == first->posicaoFinal() && second->pos() == second->posicaoFinal(); }));
  // Compared only after both have come to rest, since geometry() follows the movement.
  EXPECT_FALSE(first->geometry().intersects(second->geometry()));
}

// At 1024 x 768 the wizard's Avançar and the closing screen's buttons stand in the screen's
// bottom-right corner: a notice rests above whatever button it would cover.
TEST(LugarAviso, RestsAboveTheButtonsItWouldCover) {
  const QRect area(0, 0, 1024, 768);
  const int m = JanelaPopUp::kMargem;
  EXPECT_EQ(LugarAviso(area, 0, {}), QRect(1024 - m - 180, 768 - m - 130, 180, 130));
  EXPECT_EQ(LugarAviso(area, 1, {}), QRect(1024 - m - 180, 768 - 2 * (m + 130), 180, 130));

  // The button spans x 906 to 1011 and y 728 to 757, inside the corner where place 0 would
  // otherwise lie.
  const QRect avancar(906, 728, 106, 30);
  const QRect voltar(795, 728, 106, 30);
  const QRect novoCliente(850, 560, 150, 30);  // higher up in the same column
  const QRect longe(0, 700, 100, 30);          // elsewhere on the window
  const std::vector<QRect> botoes{voltar, avancar, novoCliente, longe};
  QRect abaixo;
  for (int lugar = 0; lugar < 3; ++lugar) {
    const QRect r = LugarAviso(area, lugar, botoes);
    SCOPED_TRACE(lugar);
    for (const QRect& b : botoes) EXPECT_FALSE(r.intersects(b));
    EXPECT_EQ(r.right(), 1024 - m - 1);
    EXPECT_TRUE(area.contains(r));
    if (lugar > 0) {
      // Both edges are inclusive, so a bottom of top - m - 1 leaves exactly m free rows between
      // two notices.
      EXPECT_LE(r.bottom(), abaixo.top() - m - 1) << "stacked above the one below";
    }
    abaixo = r;
  }
  // With the button's top at 728, place 0 ends at row 727 - m. Place 1, stacked on that, would
  // meet novoCliente, whose top is 560, and so ends at 559 - m.
  EXPECT_EQ(LugarAviso(area, 0, botoes).bottom(), avancar.top() - m - 1);
  EXPECT_EQ(LugarAviso(area, 1, botoes).bottom(), novoCliente.top() - m - 1);
}

// Through the window: the notice of a window whose button stands in the corner leaves it free.
TEST_F(PopUpTest, NoticeLeavesTheOwnerWindowsButtonFree) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget janela;
  janela.setGeometry(area);
  auto* botao = new QPushButton(QStringLiteral("Avançar"), &janela);
  botao->setGeometry(janela.width() - 120, janela.height() - 40, 110, 30);
  janela.show();
  // Lets the window's showing be handled before the notice looks for a free place.
  QApplication::processEvents();
  std::string r;
  MostraPopUp(&janela, dir.file("zaltor.log"), "Zaltor", "", "Protocolo: 1 enviado com Sucesso!", r);
  const auto avisos = janela.findChildren<JanelaPopUp*>("MSNPopUp");
  ASSERT_EQ(avisos.size(), 1);
  const QRect lugar(avisos[0]->posicaoFinal(), avisos[0]->size());
  // posicaoFinal is in screen coordinates, so the button's rectangle must be turned into them too.
  const QRect naTela(botao->mapToGlobal(QPoint(0, 0)), botao->size());
  EXPECT_FALSE(lugar.intersects(naTela)) << lugar.y() << " " << naTela.y();
  // The notice keeps its column at the right edge: it gives way to the button upwards, not
  // sideways.
  EXPECT_EQ(lugar.right(), area.right() - JanelaPopUp::kMargem);
}

// A login's notice comes while the main window is hidden; once the window shows (or moves), the
// notice moves off its buttons.
TEST_F(PopUpTest, NoticeMovesOffTheButtonsOfAWindowShownAfterIt) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget janela;
  // Small and still hidden, away from the bottom-right corner, so the first resting place owes
  // nothing to the button's later position.
  janela.setGeometry(area.x() + 10, area.y() + 10, 200, 100);
  auto* botao = new QPushButton(QStringLiteral("Avançar"), &janela);
  botao->setGeometry(150, 60, 40, 30);
  std::string r;
  MostraPopUp(&janela, dir.file("zaltor.log"), "Zaltor", "", "Usuário autenticado off-line.", r);
  const auto avisos = janela.findChildren<JanelaPopUp*>("MSNPopUp");
  ASSERT_EQ(avisos.size(), 1);
  janela.setGeometry(area);
  botao->move(janela.width() - 60, janela.height() - 40);
  janela.show();
  // Where the button stands once the window fills the area: its offset in the window added to the
  // area's corner.
  const QRect naTela(area.topLeft() + botao->pos(), botao->size());
  // The resting place changes only while events run, and the notice then has to travel there,
  // hence two waits in this order.
  EXPECT_TRUE(waitFor([&] { return !QRect(avisos[0]->posicaoFinal(), avisos[0]->size()).intersects(naTela); }));
  EXPECT_TRUE(waitFor([&] { return avisos[0]->pos() == avisos[0]->posicaoFinal(); }));
}

TEST_F(PopUpTest, NoticeDisappearsByItselfAndFreesItsPlace) {
  // QPointer turns null when the notice is deleted, which a plain pointer could not show.
  QPointer<JanelaPopUp> notice = new JanelaPopUp(&owner, "Zaltor", "", "primeiro");
  notice->mostrar(100);
  ASSERT_EQ(notices().size(), 1);
  ASSERT_TRUE(waitFor([&] { return notice.isNull(); }));

  std::string r;
  MostraPopUp(&owner, dir.file("zaltor.log"), "Zaltor", "", "segundo", r);
  ASSERT_EQ(notices().size(), 1);
  // Place 0 again: had the first notice kept its place, this one would stand at 1.
  EXPECT_EQ(notices()[0]->posicaoNaPilha(), 0);
}

TEST_F(PopUpTest, ClickOpensTheAddressOnlyWhenThereIsOne) {
  // Installed before the clicks, so the address lands in the list instead of a real browser.
  NavegadorTeste navegador;
  std::string r;
  MostraPopUp(&owner, dir.file("zaltor.log"), "Zaltor", "https://zaltor.example/", "com link", r);
  MostraPopUp(&owner, dir.file("zaltor.log"), "Zaltor", "", "sem link", r);

  for (JanelaPopUp* notice : notices()) {
    // The middle of a 180 x 130 notice.
    QPointF at(90, 65);
    QMouseEvent press(QEvent::MouseButtonPress, at, notice->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, notice->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(notice, &press);
    QApplication::sendEvent(notice, &release);
  }
  // sendEvent delivers at once, so no waiting is needed. Exactly one entry also shows that the
  // notice without an address did not open an empty one.
  EXPECT_EQ(navegador.abertos, std::vector<std::string>{"https://zaltor.example/"});
}

}  // namespace
