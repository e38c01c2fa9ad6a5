/*
 * Opens the real message dialog with and without zlt02.so and checks its window icon, picture,
 * button glyphs and answer. MostrarEOlhar drives every case: a timer step waits for the modal
 * window, hands it to the test's callback and clicks the first button, which lets MostraDialogo
 * return. The fixture tests need the library beside the program; the last test expects the dialog
 * to work without it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "foundation/ui/dialog_window.h"
#include "foundation/untDialog.h"
#include "tests/images/zlt02_fixture.h"
#include "tests/support/pasta_propria.h"

namespace {

// Opens the real dialog through MostraDialogo, looks at it, presses its first button and answers
// what MostraDialogo answered. Bounded: a dialog that never shows fails the test instead of hanging.
std::string MostrarEOlhar(int icone, const std::function<void(JanelaDialogo*)>& olhar) {
  // The step is copied each time it is handed to a timer, so the counter is shared between the
  // copies. The step also holds a pointer to itself; setting it to nullptr on both final paths
  // breaks that cycle.
  auto tentativas = std::make_shared<int>(0);
  auto passo = std::make_shared<std::function<void()>>();
  *passo = [=] {
    if (auto* janela = dynamic_cast<JanelaDialogo*>(QApplication::activeModalWidget())) {
      olhar(janela);
      // The click comes after the callback, since it closes the dialog. The first button is bdSim,
      // hence the "mrYes" the tests expect.
      janela->botoes().front()->click();
      *passo = nullptr;
    } else if (++*tentativas > 500) {
      ADD_FAILURE() << "the dialog never opened";
      *passo = nullptr;
    } else {
      // 500 waits of 10 ms allow the dialog about five seconds to appear.
      QTimer::singleShot(10, *passo);
    }
  };
  // Queued before MostraDialogo, which doesn't return until the dialog is answered; the step runs
  // inside that wait.
  QTimer::singleShot(0, *passo);
  std::string resultado;
  MostraDialogo(nullptr, kCaptionAtencao, "Mensagem", {bdSim, bdNao, bdTodos}, icone, resultado);
  return resultado;
}

}  // namespace

using DialogoComBiblioteca = ComPastaPrograma;

TEST_F(DialogoComBiblioteca, ShowsIconPictureAndGlyphsFromTheLibrary) {
  const std::string resposta = MostrarEOlhar(idInformacao, [](JanelaDialogo* janela) {
    EXPECT_FALSE(janela->windowIcon().isNull());
    // A failing ASSERT leaves just this callback, so the button is still clicked and the dialog
    // closes.
    ASSERT_FALSE(janela->figura()->pixmap().isNull());
    EXPECT_EQ(janela->figura()->pixmap().size(), QSize(24, 24));
    for (QPushButton* botao : janela->botoes()) EXPECT_FALSE(botao->icon().isNull()) << botao->text().toStdString();
    // ALL is 36x19 with two states side by side, so one state is 18x19.
    EXPECT_EQ(janela->botoes()[2]->iconSize(), QSize(18, 19));  // the "all" glyph
  });
  EXPECT_EQ(resposta, "mrYes");
}

TEST_F(DialogoComBiblioteca, OddIconCodeShowsTheErrorPicture) {
  QImage comCodigo7, comErro;
  MostrarEOlhar(7, [&](JanelaDialogo* j) { comCodigo7 = j->figura()->pixmap().toImage(); });
  MostrarEOlhar(idErro, [&](JanelaDialogo* j) { comErro = j->figura()->pixmap().toImage(); });
  QImage comInformacao;
  MostrarEOlhar(idInformacao, [&](JanelaDialogo* j) { comInformacao = j->figura()->pixmap().toImage(); });
  EXPECT_FALSE(comErro.isNull());
  EXPECT_EQ(comCodigo7, comErro);
  // Without this, the equality above would also hold if all codes gave the same picture.
  EXPECT_NE(comInformacao, comErro);
}

TEST(DialogoSemBiblioteca, ShowsWithoutPicturesAndStillAnswers) {
  if (!NaPastaPropria()) return;
  const std::string resposta = MostrarEOlhar(idPergunta, [](JanelaDialogo* janela) {
    EXPECT_TRUE(janela->figura()->pixmap().isNull());
    for (QPushButton* botao : janela->botoes()) EXPECT_TRUE(botao->icon().isNull());
    // Missing glyphs must not cost the dialog its buttons.
    EXPECT_EQ(janela->botoes().size(), 3u);
  });
  EXPECT_EQ(resposta, "mrYes");
}
