// The main form's components in the order other parts of the system reach them by index.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>

#include "platform/ui/icone_bandeja.h"
#include "platform/ui/panel.h"
#include "shell/untZaltor.h"
#include "shell/controles_codigo.h"

// Each test builds its own form, so nothing carries over between them. Together they pin the
// component table, the state right after construction, the changes the kiosk layout makes and the
// panels' click signal. Only the click test shows the form; the others read properties that hold
// while it is still hidden.
TEST(FormularioPrincipal, ComponentsInTheirIndexOrder) {
  TfrmZaltorQZ form;
  // A name's position here is its index, so a component inserted midway shifts every later one;
  // the count, the loop bound and the bare indexes below must then change too.
  const char* nomes[] = {"pnlCabecalho",
                         "imgCliente",
                         "imgZaltor",
                         "pnlInformacoes",
                         "pnlInformacoesAdd",
                         "pnlStatusConexao",
                         "pnlLink",
                         "pnlUsuario",
                         "pnlInstrucoes",
                         "lblInstrucoesCaption",
                         "edtInstrucoesConteudo",
                         "btnAvancar",
                         "btnSair",
                         "btnVoltar",
                         "btnConfigurarSistema",
                         "sbxCentral",
                         "btnRelatorio",
                         "pnlMontandoTela",
                         "lblMontandoTela",
                         "TrayIcon",
                         "ftpServer",
                         "tmrZaltor",
                         "PopupMenu",
                         "AbriroZaltor1",
                         "Sair1"};
  ASSERT_EQ(form.ComponentCount(), 25);
  for (int i = 0; i < 25; ++i) {
    // A null stops the test here, because the next line dereferences the pointer.
    ASSERT_NE(form.Components(i), nullptr) << i;
    EXPECT_EQ(form.Components(i)->objectName(), QString::fromLatin1(nomes[i])) << i;
  }
  // Valid indexes run from 0 to 24, so -1 and 25 are the nearest misses on either side; both must
  // give null.
  EXPECT_EQ(form.Components(-1), nullptr);
  EXPECT_EQ(form.Components(25), nullptr);

  // A matching name does not prove identity, so these compare the indexed object with the form's
  // own member.
  EXPECT_EQ(form.Components(11), form.btnAvancar);
  EXPECT_EQ(form.Components(15), form.sbxCentral);
  EXPECT_EQ(form.Components(19), static_cast<QObject*>(form.TrayIcon));
  // qobject_cast gives null for an unrelated class, so a non-null result checks the component's
  // type.
  EXPECT_NE(qobject_cast<QTextEdit*>(form.Components(10)), nullptr);
  EXPECT_NE(qobject_cast<QScrollArea*>(form.Components(15)), nullptr);
  EXPECT_NE(qobject_cast<QMenu*>(form.Components(22)), nullptr);
  EXPECT_NE(qobject_cast<QAction*>(form.Components(24)), nullptr);
  // Index 15 is skipped because the scroll area sits between the buttons.
  for (int botao : {11, 12, 13, 14, 16})
    EXPECT_NE(qobject_cast<ui::TLMDButton*>(form.Components(botao)), nullptr) << botao;
}

TEST(FormularioPrincipal, DesignState) {
  TfrmZaltorQZ form;
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Zaltor QZ v1.0"));
  EXPECT_EQ(form.size(), QSize(672, 502));
  // pixelSize() returns -1 for a font sized in points, so this also requires a size set in pixels.
  EXPECT_EQ(form.font().pixelSize(), 11);
  EXPECT_EQ(form.btnAvancar->text(), QStringLiteral("&Avançar"));
  EXPECT_EQ(form.btnSair->text(), QStringLiteral("&Fechar"));
  EXPECT_EQ(form.btnVoltar->text(), QStringLiteral("&Voltar"));
  EXPECT_FALSE(form.btnVoltar->isEnabled());
  EXPECT_EQ(form.btnConfigurarSistema->text(), QStringLiteral("&Configurar Sistema"));
  EXPECT_EQ(form.btnRelatorio->text(), QStringLiteral("&Relatório de Envios"));
  EXPECT_EQ(form.lblInstrucoesCaption->text(), QStringLiteral("Instruções:"));
  EXPECT_EQ(form.lblMontandoTela->text(), QStringLiteral("Montando Tela. Favor aguardar..."));
  EXPECT_EQ(form.lblMontandoTela->font().pixelSize(), 16);
  // With the form not shown, isVisible() would be false for any child; isHidden() tells that this
  // panel itself was hidden.
  EXPECT_TRUE(form.pnlMontandoTela->isHidden());
  EXPECT_EQ(form.pnlUsuario->text(), QStringLiteral("  Usuário: "));
  EXPECT_TRUE(form.edtInstrucoesConteudo->isReadOnly());
  EXPECT_EQ(form.AbriroZaltor1->text(), QStringLiteral("&Abrir o Zaltor"));
  EXPECT_EQ(form.Sair1->text(), QStringLiteral("&Sair"));
  // The list comparison covers order as well as content.
  EXPECT_EQ(form.PopupMenu->actions(), (QList<QAction*>{form.AbriroZaltor1, form.Sair1}));
}

TEST(FormularioPrincipal, KioskLayout) {
  TfrmZaltorQZ form;
  form.AplicarLayoutQuiosque();
  EXPECT_FALSE(form.btnSair->isEnabled());
  EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(form.pnlCabecalho->isHidden());
  EXPECT_FALSE(form.isVisible());
}

TEST(FormularioPrincipal, PanelsReportClicks) {
  TfrmZaltorQZ form;
  int cliques = 0;
  QObject::connect(form.pnlLink, &ui::TPainel::clicked, [&] { ++cliques; });
  form.show();
  // A release without a press is enough for the click; the held-buttons argument is NoButton
  // because the left button is already up.
  QMouseEvent soltar(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                     Qt::NoModifier);
  // sendEvent delivers before returning, so the counter is final on the next line, and the event
  // can live on the stack.
  QCoreApplication::sendEvent(form.pnlLink, &soltar);
  EXPECT_EQ(cliques, 1);
}
