/*
 * Opens, updates and closes the progress window through its free functions and checks what the
 * user would see: geometry, text, bar, background picture and drawing. The functions share one
 * window, reached through JanelaProgresso, and keep gloAguardeAtivo in step with it, so a test
 * must not leave a window behind for the next. The picture comes from a replaceable reader, which
 * is also shared and has to be put back after a change. Drawing is measured by counting the paint
 * events that reach the window.
 */
#include "platform/ui/progresso.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <chrono>
#include <string>
#include <thread>

#include "foundation/ui/fundo_progresso.h"
#include "tests/support/pasta_propria.h"
#include "tests/workflow/captura_tela.h"

namespace {

class ProgressoTest : public ::testing::Test {
 protected:
  // Also runs when a test with a local dono has already destroyed the window along with its
  // parent, so closing has to cope with nothing being open.
  void TearDown() override { FecharProgresso(); }
};

// The CR LF pairs are deliberate: the label is expected to hold plain LF, so "\r\n\r\n" becomes
// "\n\n".
const std::string kTexto = "\r\n\r\nVerificando integridade do sistema. Aguarde...";

// Counts the times a widget it watches is drawn.
struct ContaPinturas : QObject {
  int pinturas = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++pinturas;
    // False lets the event go on to the widget, so counting does not stop the drawing.
    return false;
  }
};

}  // namespace

TEST_F(ProgressoTest, WindowHasItsGeometryAndComponentsInOrder) {
  QWidget dono;
  MostrarProgresso(&dono, kTexto);
  ASSERT_FALSE(JanelaProgresso.isNull());
  EXPECT_TRUE(gloAguardeAtivo);
  TJanelaProgresso& janela = *JanelaProgresso;
  EXPECT_TRUE(janela.isVisible());
  EXPECT_EQ(janela.parentWidget(), &dono);
  EXPECT_EQ(janela.windowTitle(), QStringLiteral("Zaltor - Progresso"));
  EXPECT_TRUE(janela.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(janela.size(), QSize(425, 120));
  EXPECT_EQ(janela.palette().color(QPalette::Window), QColor(Qt::white));

  auto* rotulo = qobject_cast<QLabel*>(janela.componente(0));
  auto* barra = qobject_cast<QProgressBar*>(janela.componente(1));
  auto* fundo = qobject_cast<QLabel*>(janela.componente(2));
  ASSERT_TRUE(rotulo && barra && fundo);
  EXPECT_EQ(janela.componente(3), nullptr);

  EXPECT_EQ(rotulo->geometry(), QRect(1, 1, 423, 98));
  EXPECT_EQ(rotulo->text(), QStringLiteral("\n\nVerificando integridade do sistema. Aguarde..."));
  EXPECT_TRUE(rotulo->wordWrap());
  EXPECT_TRUE(rotulo->font().bold());
  EXPECT_EQ(rotulo->font().pointSize(), 10);
  EXPECT_TRUE(rotulo->alignment() & Qt::AlignHCenter);

  EXPECT_EQ(barra->geometry(), QRect(5, 98, 415, 18));
  EXPECT_EQ(barra->minimum(), 0);
  EXPECT_EQ(barra->maximum(), 100);
  EXPECT_EQ(barra->value(), 0);
  // The window is visible by now, so this shows that the bar itself starts hidden; tests that need
  // it on screen call show().
  EXPECT_FALSE(barra->isVisible());

  // The picture covers the window and lies behind the text and the bar.
  EXPECT_EQ(fundo->geometry(), QRect(0, 0, 425, 120));
  ASSERT_FALSE(fundo->pixmap().isNull());
  // Qt stacks sibling widgets in the order of children(), first at the bottom. This is separate
  // from the componente() order, where the picture is number 2.
  EXPECT_EQ(janela.children().indexOf(fundo), 0);
}

TEST_F(ProgressoTest, MissingPictureLeavesTheWindowWithoutIt) {
  if (!NaPastaPropria()) return;
  MostrarProgresso(nullptr, kTexto);
  ASSERT_FALSE(JanelaProgresso.isNull());
  EXPECT_TRUE(JanelaProgresso->fundo()->pixmap().isNull());
  EXPECT_TRUE(JanelaProgresso->isVisible());
}

TEST_F(ProgressoTest, PictureComesFromTheReaderHandedIn) {
  QImage azul(10, 10, QImage::Format_RGB32);
  azul.fill(Qt::blue);
  int leituras = 0;
  // The reader holds references to leituras and azul, so it must be replaced before they go out of
  // scope.
  DefinirFundoProgresso([&] {
    ++leituras;
    return azul;
  });
  MostrarProgresso(nullptr, kTexto);
  ASSERT_FALSE(JanelaProgresso.isNull());
  EXPECT_EQ(JanelaProgresso->fundo()->pixmap().toImage().pixelColor(5, 5), QColor(Qt::blue));
  MostrarProgresso(nullptr, kTexto);
  EXPECT_EQ(leituras, 2);  // read anew for every window

  DefinirFundoProgresso(nullptr);
  MostrarProgresso(nullptr, kTexto);
  EXPECT_TRUE(JanelaProgresso->fundo()->pixmap().isNull());
  InstalarFundoProgresso();  // the program's reader, as the other tests expect
}

TEST_F(ProgressoTest, ClosingClearsTheFlagAlsoWhenNothingWasOpen) {
  FecharProgresso();
  EXPECT_TRUE(JanelaProgresso.isNull());
  EXPECT_FALSE(gloAguardeAtivo);

  MostrarProgresso(nullptr, kTexto);
  // A QPointer turns null when its object is destroyed, so the later check proves that the window
  // is gone by the time FecharProgresso returns, not merely hidden.
  QPointer<QWidget> janela = JanelaProgresso.data();
  FecharProgresso();
  EXPECT_TRUE(JanelaProgresso.isNull());
  EXPECT_FALSE(gloAguardeAtivo);
  EXPECT_TRUE(janela.isNull());
  FecharProgresso();
  EXPECT_FALSE(gloAguardeAtivo);
}

TEST_F(ProgressoTest, SecondWindowReplacesAndClosesTheFirst) {
  MostrarProgresso(nullptr, "primeira");
  QPointer<QWidget> primeira = JanelaProgresso.data();
  MostrarProgresso(nullptr, "segunda");
  EXPECT_TRUE(primeira.isNull());
  ASSERT_FALSE(JanelaProgresso.isNull());
  EXPECT_EQ(JanelaProgresso->rotulo()->text(), QStringLiteral("segunda"));
  // Closing the first window must not leave the flag cleared while the second is open.
  EXPECT_TRUE(gloAguardeAtivo);
}

TEST_F(ProgressoTest, UpdateChangesTextAndBarOnlyWhileOpen) {
  AtualizarProgresso("nada aberto", 50);  // no window: nothing happens
  MostrarProgresso(nullptr, kTexto);
  AtualizarProgresso(kTexto + "\r\n\r\n40% Concluído.", 40);
  EXPECT_EQ(JanelaProgresso->rotulo()->text(),
            QStringLiteral("\n\nVerificando integridade do sistema. Aguarde...\n\n40% Concluído."));
  EXPECT_EQ(JanelaProgresso->barra()->value(), 40);
  // Without a percentage the bar keeps its value, here 40.
  AtualizarProgresso("só o texto");
  EXPECT_EQ(JanelaProgresso->barra()->value(), 40);
}

TEST_F(ProgressoTest, Screenshot) {
  MostrarProgresso(nullptr, kTexto);
  AtualizarProgresso(kTexto + "\r\n\r\n40% Concluído.", 40);
  JanelaProgresso->barra()->show();
  EXPECT_FALSE(SalvarCapturaTela(JanelaProgresso.data(), "janela-progresso").empty());
}

TEST_F(ProgressoTest, AQuickSeriesTakesEveryTextButDrawsOnlyNowAndThen) {
  QWidget dono;
  MostrarProgresso(&dono, kTexto);
  ASSERT_FALSE(JanelaProgresso.isNull());
  // Installed after the window opens, so the drawing done by MostrarProgresso is not counted. No
  // event loop runs in the test body, so a paint counted here comes from within an update call.
  ContaPinturas conta;
  JanelaProgresso->installEventFilter(&conta);
  auto texto = [](int n) { return "linha " + std::to_string(n) + " de 30"; };
  auto rotulo = [] { return JanelaProgresso->rotulo()->text().toStdString(); };

  AtualizarProgressoEmSerie(texto(1), true, false);
  const int primeira = conta.pinturas;
  EXPECT_GT(primeira, 0);
  // These nine steps must fit inside kIntervaloSerieMs, counted from the drawing of step 1.
  for (int n = 2; n <= 10; ++n) {
    AtualizarProgressoEmSerie(texto(n), false, false);
    EXPECT_EQ(rotulo(), texto(n));
  }
  EXPECT_EQ(conta.pinturas, primeira);  // drawn a moment ago: only the label changed

  // Ten milliseconds past the interval, so step 11 is due for drawing although it is neither first
  // nor last.
  std::this_thread::sleep_for(std::chrono::milliseconds(kIntervaloSerieMs + 10));
  AtualizarProgressoEmSerie(texto(11), false, false);
  const int depoisDoIntervalo = conta.pinturas;
  EXPECT_GT(depoisDoIntervalo, primeira);
  AtualizarProgressoEmSerie(texto(30), false, true);  // the last step is always drawn
  EXPECT_GT(conta.pinturas, depoisDoIntervalo);
  EXPECT_EQ(rotulo(), texto(30));
}

TEST_F(ProgressoTest, AnUpdateThatChangesNothingDoesNotDrawTheWindowAgain) {
  QWidget dono;
  MostrarProgresso(&dono, kTexto);
  ASSERT_FALSE(JanelaProgresso.isNull());
  JanelaProgresso->barra()->show();
  AtualizarProgresso(kTexto + "\r\n\r\n26% Concluído.", 26);
  ContaPinturas conta;
  JanelaProgresso->installEventFilter(&conta);

  // The loading of the rules rewrites the same text for two screens out of three.
  AtualizarProgresso(kTexto + "\r\n\r\n26% Concluído.", 26);
  // Same text and no percentage: the bar stays at 26, so nothing differs from what is shown.
  AtualizarProgresso(kTexto + "\r\n\r\n26% Concluído.");
  EXPECT_EQ(conta.pinturas, 0);

  // A new text, or the bar alone moving, is drawn at once.
  AtualizarProgresso(kTexto + "\r\n\r\n27% Concluído.", 26);
  const int aposTexto = conta.pinturas;
  EXPECT_GT(aposTexto, 0);
  // The text is the same as before; the move from 26 to 27 alone must cause the drawing.
  AtualizarProgresso(kTexto + "\r\n\r\n27% Concluído.", 27);
  EXPECT_GT(conta.pinturas, aposTexto);
  EXPECT_EQ(JanelaProgresso->barra()->value(), 27);
}
