/*
 * Checks the message dialog at three levels: the layout arithmetic, the window built directly, and
 * the modal call that writes its answer into a string. MostraDialogo blocks until the dialog
 * closes, so the modal tests queue an action on a timer first, and that action runs inside the
 * dialog's own event loop. The answerer is a global hook that replaces the window altogether, and
 * a test that sets it must remove it again.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <functional>

#include "foundation/dialog_layout.h"
#include "foundation/ui/dialog_window.h"
#include "foundation/untDialog.h"
#include "tests/support/respondedor_dialogo.h"
#include "tests/workflow/captura_tela.h"

namespace {

// Runs acao on the modal dialog once MostraDialogo has opened it; gives up after a bounded wait
// (the dialog is then closed so the test cannot hang).
void QuandoDialogoAbrir(std::function<void(JanelaDialogo*)> acao) {
  auto tentativas = std::make_shared<int>(0);
  // The function's closure holds the pointer to the function itself, so that it can schedule
  // itself again. This is a reference cycle, and assigning nullptr to *passo on both ways out is
  // what frees it.
  auto passo = std::make_shared<std::function<void()>>();
  *passo = [acao, tentativas, passo] {
    // The cast gives null both when no modal widget is open yet and when the open one is of
    // another type, and either case means another try.
    if (auto* janela = dynamic_cast<JanelaDialogo*>(QApplication::activeModalWidget())) {
      acao(janela);
      *passo = nullptr;
      return;
    }
    // With 10 ms between tries, 500 of them give about five seconds before the failure is
    // recorded.
    if (++*tentativas > 500) {
      ADD_FAILURE() << "the dialog never opened";
      *passo = nullptr;
      return;
    }
    QTimer::singleShot(10, *passo);
  };
  // A zero delay only queues the step. It runs once an event loop turns, which here is the one
  // started by MostraDialogo.
  QTimer::singleShot(0, *passo);
}

// The action has to be queued before the blocking call. The starting value "antes" makes an
// untouched result visible to the caller.
std::string Mostrar(const std::vector<TBotaoDialogo>& botoes, std::function<void(JanelaDialogo*)> acao,
                    std::string inicial = "antes") {
  QuandoDialogoAbrir(std::move(acao));
  std::string resultado = std::move(inicial);
  MostraDialogo(nullptr, kCaptionAtencao, "Mensagem", botoes, idPergunta, resultado);
  return resultado;
}

// The index follows the order of the requested buttons, counted from 0. An index outside the list
// throws from at().
std::function<void(JanelaDialogo*)> Clicar(int indice) {
  return [indice](JanelaDialogo* j) { j->botoes().at(static_cast<std::size_t>(indice))->click(); };
}

}  // namespace

TEST(DialogLayout, RoundsHalvesToEven) {
  struct Caso {
    int numerador, denominador, esperado;
  };
  // Only exact halves go to the even neighbour: 131.5 gives 132, 2.5 gives 2, 3.5 gives 4 and -2.5
  // gives -2. Other quotients go to the nearest integer, as 57.67 to 58 and -1.4 to -1. A negative
  // divisor follows the same rule.
  for (const Caso& c : std::vector<Caso>{{263, 2, 132},
                                         {5, 2, 2},
                                         {7, 2, 4},
                                         {-3, 2, -2},
                                         {-5, 2, -2},
                                         {-7, 5, -1},
                                         {173, 3, 58},
                                         {83, 4, 21},
                                         {10, -4, -2},
                                         {6, 3, 2}}) {
    EXPECT_EQ(DividirArredondandoParaPar(c.numerador, c.denominador), c.esperado)
        << c.numerador << "/" << c.denominador;
  }
}

TEST(DialogLayout, ButtonGapsAndLeftEdges) {
  // The values fit (353 - 90n) / (n + 1) for n buttons, rounded as above: 263 / 2 gives 132, 173 /
  // 3 gives 58, 83 / 4 gives 21 and -7 / 5 gives -1.
  EXPECT_EQ(FolgaBotoesDialogo(1), 132);
  EXPECT_EQ(FolgaBotoesDialogo(2), 58);
  EXPECT_EQ(FolgaBotoesDialogo(3), 21);
  EXPECT_EQ(FolgaBotoesDialogo(4), -1);
  // The first argument is the button's index from 0 and the second the number of buttons. An edge
  // lies at gap + index * (gap + 90), so button 1 of 2 is at 58 + 148 = 206.
  EXPECT_EQ(EsquerdaBotaoDialogo(1, 2), 206);
  EXPECT_EQ(EsquerdaBotaoDialogo(1, 3), 132);
  EXPECT_EQ(EsquerdaBotaoDialogo(2, 3), 243);
  EXPECT_EQ(EsquerdaBotaoDialogo(3, 4), 266);
}

TEST(DialogLayout, AnswersOfModalResults) {
  // Codes without an answer give an empty optional, which MostraDialogo's callers see as an
  // unchanged result. 10 is the highest code with an answer here, so 11 tests the first one past
  // it.
  EXPECT_FALSE(RespostaResultadoModal(0));
  EXPECT_FALSE(RespostaResultadoModal(11));
  EXPECT_FALSE(RespostaResultadoModal(-1));
  EXPECT_EQ(*RespostaResultadoModal(9), "mrNoToAll");
  EXPECT_EQ(*RespostaResultadoModal(10), "mrYesToAll");
}

TEST(DialogWindow, PlacesButtonsInCallersOrder) {
  // Row n - 1 holds the left edges for n buttons. With four, the first starts at -1, one pixel
  // outside the window, and the others follow 89 pixels apart.
  const std::vector<std::vector<int>> esquerdas{{132}, {58, 206}, {21, 132, 243}, {-1, 88, 177, 266}};
  const std::vector<TBotaoDialogo> todos{bdSim, bdNao, bdCancelar, bdTodos};
  for (std::size_t n = 1; n <= 4; ++n) {
    PedidoDialogo pedido{"c", "m", std::vector<TBotaoDialogo>(todos.begin(), todos.begin() + static_cast<long>(n)), 0};
    JanelaDialogo janela(nullptr, pedido, {});
    ASSERT_EQ(janela.botoes().size(), n);
    for (std::size_t i = 0; i < n; ++i) {
      const QRect g = janela.botoes()[i]->geometry();
      EXPECT_EQ(g.left(), esquerdas[n - 1][i]) << n << " buttons, button " << i;
      EXPECT_EQ(g.top(), 173);
      EXPECT_EQ(g.width(), 75);
    }
  }
}

TEST(DialogWindow, EveryButtonKindCaptionAndAnswer) {
  struct Caso {
    TBotaoDialogo botao;
    const char* legenda;
    const char* resposta;
  };
  const std::vector<Caso> casos{{bdOk, "&OK", "mrOk"},
                                {bdCancelar, "&Cancelar", "mrCancel"},
                                {bdAbortar, "&Abortar", "mrAbort"},
                                {bdRepetir, "&Repetir", "mrRetry"},
                                {bdIgnorar, "&Ignorar", "mrIgnore"},
                                {bdSim, "&Sim", "mrYes"},
                                {bdNao, "&Não", "mrNo"},
                                {bdTodos, "&Todos", "mrAll"},
                                {bdSimParaTodos, "Si&m Para Todos", "mrYesToAll"},
                                {bdNaoParaTodos, "Nã&o Para Todos", "mrNoToAll"},
                                {bdSair, "Sai&r", "mrCancel"}};
  for (const Caso& c : casos) {
    // Each kind stands second, after an OK button, so a dialog that answered for its first button
    // would be caught. bdSair shares its answer, mrCancel, with bdCancelar.
    JanelaDialogo janela(nullptr, PedidoDialogo{"c", "m", {bdOk, c.botao}, 0}, {});
    QPushButton* botao = janela.botoes().at(1);
    EXPECT_EQ(botao->text().toStdString(), c.legenda);
    botao->click();
    // The window is never run modally; the click alone sets result(). The word "none" stands in
    // for an empty optional so that a mismatch prints something readable.
    EXPECT_EQ(RespostaResultadoModal(janela.result()).value_or("none"), c.resposta) << c.legenda;
  }
}

TEST(DialogWindow, FixedSizeTextBoxAndColours) {
  JanelaDialogo janela(nullptr, PedidoDialogo{"Zaltor QZ - Atenção", "linha 1\r\nlinha 2", {bdOk}, 0}, {});
  EXPECT_EQ(janela.windowTitle().toStdString(), "Zaltor QZ - Atenção");
  EXPECT_EQ(janela.size(), QSize(353, 241));
  // Equal minimum and maximum sizes are what stop the user from resizing the window.
  EXPECT_EQ(janela.minimumSize(), janela.maximumSize());
  EXPECT_EQ(janela.figura()->geometry(), QRect(8, 10, 24, 24));
  EXPECT_EQ(janela.texto()->geometry(), QRect(40, 10, 297, 151));
  EXPECT_TRUE(janela.texto()->isReadOnly());
  // The CR LF pair must become one line break. A break for each character would put an empty line
  // between the two.
  EXPECT_EQ(janela.texto()->toPlainText().toStdString(), "linha 1\nlinha 2");
  EXPECT_EQ(janela.texto()->alignment(), Qt::AlignHCenter);
  EXPECT_TRUE(janela.texto()->font().bold());
  EXPECT_EQ(janela.texto()->font().pixelSize(), 16);
  EXPECT_EQ(janela.palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_FALSE(janela.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(janela.windowFlags() & Qt::WindowMaximizeButtonHint);

  // With an owner the window takes the owner's background instead of white, while the text box
  // keeps a base colour of its own.
  QWidget dono;
  QPalette p = dono.palette();
  p.setColor(QPalette::Window, QColor(10, 20, 30));
  dono.setPalette(p);
  JanelaDialogo filha(&dono, PedidoDialogo{"c", "m", {bdOk}, 0}, {});
  EXPECT_EQ(filha.palette().color(QPalette::Window), QColor(10, 20, 30));
  EXPECT_NE(filha.texto()->palette().color(QPalette::Base), QColor(10, 20, 30));
}

// A text longer than the box grows the box and the window downwards, the buttons staying under the
// text, so that no scroll bar hides its last words.
TEST(DialogWindow, LongTextsFitTheDialog) {
  const std::string pergunta =
      "Falha de comunicação com o servidor de digitalização \"SERVIDOR-LOJA-01\". Verifique sua conexão de rede e "
      "tente novamente, caso contrario a aplicação será finalizada.\r\nDeseja realizar uma nova tentativa?";
  std::string longa;
  for (int i = 1; i <= 14; ++i) longa += "Linha " + std::to_string(i) + " do texto.\r\n";
  for (const std::string& mensagem : {pergunta, longa}) {
    JanelaDialogo janela(nullptr, PedidoDialogo{kCaptionAtencao, mensagem, {bdSim, bdNao}, idPergunta}, {});
    // A scroll bar reports itself visible only inside a window that is shown, so without show()
    // and the event pass the check below would succeed for any text.
    janela.show();
    QCoreApplication::processEvents();
    QTextEdit* texto = janela.texto();
    SCOPED_TRACE(texto->toPlainText().toStdString());
    EXPECT_FALSE(texto->verticalScrollBar()->isVisible());
    EXPECT_LE(texto->document()->size().height(), texto->viewport()->height());
    EXPECT_EQ(texto->width(), 297);
    for (const QPushButton* b : janela.botoes()) {
      // In the design the text box ends at 10 + 151 = 161 and the buttons start at 173, a gap of
      // 12. QRect::bottom() is one less than top plus height, hence the + 1.
      EXPECT_GE(b->y(), texto->geometry().bottom() + 1 + 173 - 161);  // the design's gap under the text
      EXPECT_LE(b->geometry().bottom(), janela.height() - 1);
    }
    // The window's 241 pixels less the box's 151 leave 90. Once the window is shown its frame
    // counts towards that sum, and it must stay 90 however far the box grows.
    const int moldura = janela.frameGeometry().height() - janela.geometry().height();
    EXPECT_EQ(janela.height() + moldura - texto->height(), 241 - 151);
    if (mensagem == pergunta) SalvarCapturaTela(&janela, "dialogo-texto-longo");
  }
  // A short text keeps the design size.
  JanelaDialogo curta(nullptr, PedidoDialogo{kCaptionAtencao, "Sem registros.", {bdOk}, idInformacao}, {});
  EXPECT_EQ(curta.size(), QSize(353, 241));
  EXPECT_EQ(curta.texto()->geometry(), QRect(40, 10, 297, 151));
}

TEST(DialogWindow, AsksForThePicturesOfItsIconCode) {
  struct Caso {
    int icone;
    const char* janela;
    const char* figura;
  };
  // The last case, 7, is a code outside the named ones and falls back to the error pictures.
  for (const Caso& c : std::vector<Caso>{{idInformacao, "information", "i"},
                                         {idPergunta, "question", "q"},
                                         {idErro, "error", "e"},
                                         {7, "error", "e"}}) {
    // The three sources write to one list, so the order is checked as well: window icon, one glyph
    // per button from left to right, then the large picture.
    std::vector<std::string> pedidos;
    FontesFigurasDialogo fontes;
    fontes.IconeJanela = [&](const std::string& n) {
      pedidos.push_back("icon:" + n);
      return QIcon();
    };
    fontes.Figura = [&](const std::string& n) {
      pedidos.push_back("bitmap:" + n);
      return QPixmap();
    };
    fontes.Glifo = [&](const std::string& n) {
      pedidos.push_back("glyph:" + n);
      return QIcon();
    };
    JanelaDialogo janela(nullptr, PedidoDialogo{"c", "m", {bdSim, bdNaoParaTodos, bdSair}, c.icone}, fontes);
    EXPECT_EQ(pedidos, (std::vector<std::string>{std::string("icon:") + c.janela, "glyph:ok", "glyph:no", "glyph:exit",
                                                 std::string("bitmap:") + c.figura}));
    // Sources that return null pictures are accepted, and the label and buttons simply stay
    // without one.
    EXPECT_TRUE(janela.figura()->pixmap().isNull());
    EXPECT_TRUE(janela.botoes()[0]->icon().isNull());
  }
}

TEST(DialogWindow, CriaBotaoDialogoTakesItsGlyphByCaption) {
  QWidget dono;
  std::vector<std::string> pedidos;
  FontesFigurasDialogo biblioteca;
  // The glyph is a real pixmap because an icon made from an empty one would count as null and the
  // check on the button could not tell it from no glyph.
  biblioteca.Glifo = [&](const std::string& n) {
    pedidos.push_back(n);
    QPixmap glifo(18, 18);
    glifo.fill(Qt::green);
    return QIcon(glifo);
  };
  int cliques = 0;
  // The button becomes a child of dono, which deletes it, so nothing is freed here.
  QPushButton* botao = CriaBotaoDialogo(&dono, "Nã&o Para Todos", 21, 173, biblioteca, [&] { ++cliques; });
  EXPECT_EQ(botao->parent(), &dono);
  EXPECT_EQ(botao->text(), QStringLiteral("Nã&o Para Todos"));
  EXPECT_EQ(botao->geometry(), QRect(21, 173, 75, 25));
  EXPECT_FALSE(botao->icon().isNull());
  botao->click();
  EXPECT_EQ(cliques, 1);
  // A caption outside the table gets no glyph.
  QPushButton* outro = CriaBotaoDialogo(&dono, "&Outro", 0, 0, biblioteca, nullptr);
  EXPECT_TRUE(outro->icon().isNull());
  // The second button added no entry, so an unknown caption does not even ask the source.
  EXPECT_EQ(pedidos, std::vector<std::string>{"no"});
}

TEST(MostraDialogo, AnswersThePressedButton) {
  EXPECT_EQ(Mostrar({bdSim, bdNao}, Clicar(1)), "mrNo");
  EXPECT_EQ(Mostrar({bdSim, bdNao}, Clicar(0)), "mrYes");
  EXPECT_EQ(Mostrar({bdOk, bdSair}, Clicar(1)), "mrCancel");
}

TEST(MostraDialogo, CloseBoxAnswersCancelAndEscapeDoesNothing) {
  EXPECT_EQ(Mostrar({bdSim, bdNao},
                    [](JanelaDialogo* j) {
                      // sendEvent delivers the key before it returns, so visibility can be checked
                      // at once. The close() that follows ends the modal loop, and it answers
                      // mrCancel although no cancel button was asked for.
                      QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                      QApplication::sendEvent(j, &esc);
                      EXPECT_TRUE(j->isVisible());
                      j->close();
                    }),
            "mrCancel");
}

TEST(MostraDialogo, ClosingWithoutResultKeepsTheValue) {
  // Result 0 has no answer, so the caller's string is left alone rather than cleared.
  EXPECT_EQ(Mostrar(
                {bdOk}, [](JanelaDialogo* j) { j->done(0); }, "valor anterior"),
            "valor anterior");
}

TEST(MostraDialogo, AnswererSeamShowsNothingAndRecordsTheRequest) {
  std::vector<PedidoDialogo> pedidos;
  DefinirRespondedorDialogo([&](const PedidoDialogo& p) {
    pedidos.push_back(p);
    // The request is stored before the size is tested, so the first call answers mrYes and later
    // ones return an empty string.
    return pedidos.size() == 1 ? std::string("mrYes") : std::string();
  });
  std::string resultado = "x";
  MostraDialogo(nullptr, kCaptionAtencao, "Continuar?", {bdSim, bdNao}, idPergunta, resultado);
  EXPECT_EQ(resultado, "mrYes");
  MostraDialogo(nullptr, "Outro", "Nada", {bdOk}, idErro, resultado);
  EXPECT_EQ(resultado, "mrYes");  // an empty answer leaves the value
  // The hook captures this test's locals by reference, so it has to go before they do. Left in
  // place, it would also answer the dialog opened at the end.
  DefinirRespondedorDialogo(nullptr);

  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[0].Caption, "Zaltor QZ - Atenção");
  EXPECT_EQ(pedidos[0].Mensagem, "Continuar?");
  EXPECT_EQ(pedidos[0].Botoes, (std::vector<TBotaoDialogo>{bdSim, bdNao}));
  EXPECT_EQ(pedidos[0].Icone, idPergunta);
  // No window was left behind by the two answered calls, so the hook took the place of the dialog
  // and not just of the click.
  EXPECT_EQ(QApplication::topLevelWidgets().size(), 0);

  // With the answerer removed the real dialog is back.
  EXPECT_EQ(Mostrar({bdOk}, Clicar(0)), "mrOk");
}
