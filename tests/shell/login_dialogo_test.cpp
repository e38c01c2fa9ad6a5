/*
 * Drives the login dialog and the controls it is built from. One fixture opens no database and
 * checks controls made by CriarControle, while the other opens a station database so that an
 * accepted login can be seen to change tab_pacotes. The dialog is modal, so SolicitarLogin does
 * not return until it closes; ComDialogo therefore schedules the test's action first, and the
 * action runs inside the dialog's own event loop. Both fixtures preset gloUsuario and gloSenha to
 * "anterior", which lets a test tell a stored login from an untouched one.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QTimer>
#include <functional>
#include <memory>

#include "database/script_banco.h"
#include "database/sql_texto.h"
#include "foundation/untIpFunctions.h"
#include "foundation/untNetworkManeger.h"
#include "tests/support/banco_teste.h"
#include "tests/workflow/captura_tela.h"
#include "shell/controles_codigo.h"
#include "workflow/operador.h"
#include "shell/solicitar_login.h"

namespace {

class DialogoCodigoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gloUsuario = "anterior";
    gloSenha = "anterior";
  }
};

// The login over this station's database, which holds a package the station left unfinished: an
// accepted login discards it.
class LoginTest : public BancoTeste {
 protected:
  void SetUp() override {
    BancoTeste::SetUp();
    gloUsuario = "anterior";
    gloSenha = "anterior";
    ChaveDados = kChaveTeste;
    std::vector<std::string> schema;
    MontarScriptBanco(schema);
    ASSERT_EQ(abrirServidor(schema), "True");
    // Status -1 marks a package still being assembled. A failed assertion in SetUp keeps the test
    // body from running, so pacotesAbertos starts at 1 in every test that runs.
    ASSERT_EQ(
        alterar("INSERT INTO tab_pacotes (pac_owner, pac_status) VALUES (" + TextoSQL(NomeComputadorTeste()) + ", -1)"),
        "True");
  }
  // Counts the open packages of all owners: 0 means the login discarded the one from SetUp, 1
  // means it was left alone.
  std::int64_t pacotesAbertos() {
    return std::get<std::int64_t>(cru("SELECT COUNT(*) FROM tab_pacotes WHERE pac_status = -1").rows.at(0).at(0));
  }
};

// Sends one key press per character, with key code 0 and only the text filled in, which is what a
// line edit inserts. Going through key events rather than setText exercises the edit's handling of
// typed text. sendEvent is synchronous, so the whole text is there on return.
void Digitar(QWidget* alvo, const QString& texto) {
  for (const QChar c : texto) {
    QKeyEvent pressionar(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(alvo, &pressionar);
  }
}

// Runs acao on the login dialog once SolicitarLogin has opened it; a dialog that never opens
// fails the test, and a dialog the action leaves open is closed so the test cannot hang.
std::string ComDialogo(QWidget* dono, std::function<void(TFormLogin*)> acao) {
  // The step reschedules itself, so it holds a shared pointer to its own function. That cycle
  // would never be freed by itself, hence both exits set *passo to nullptr. Clearing it while it
  // runs is possible because singleShot works on a copy of the function.
  auto tentativas = std::make_shared<int>(0);
  auto passo = std::make_shared<std::function<void()>>();
  *passo = [acao, tentativas, passo] {
    // The cast gives null both when no modal widget is active yet and when the active one is
    // another kind of window; either way the step tries again.
    if (auto* dialogo = dynamic_cast<TFormLogin*>(QApplication::activeModalWidget())) {
      acao(dialogo);
      // Passing the dialog as context drops this late close if the dialog is destroyed within the
      // two seconds.
      if (dialogo->isVisible()) QTimer::singleShot(2000, dialogo, [dialogo] { dialogo->done(99); });
      *passo = nullptr;
      return;
    }
    // 500 retries, 10 ms apart, give the dialog about five seconds to appear.
    if (++*tentativas > 500) {
      ADD_FAILURE() << "the login dialog never opened";
      *passo = nullptr;
      return;
    }
    QTimer::singleShot(10, *passo);
  };
  QTimer::singleShot(0, *passo);
  // A starting value that no test expects, so an empty result can only come from SolicitarLogin
  // having written it.
  std::string resultado = "antes";
  SolicitarLogin(dono, "Zaltor QZ - Autenticação", resultado);
  return resultado;
}

}  // namespace

TEST_F(DialogoCodigoTest, LabelledEditPlacesItsLabelAboveAndAppliesCaseAndPasswordCharacter) {
  QDialog dialogo;
  auto* normal = dynamic_cast<ui::TLabeledEdit*>(
      CriarControle(&dialogo, tcEditRotulado, "Usuário", "", 56, 95, 168, false, false, false, false));
  auto* maiusculo = dynamic_cast<ui::TLabeledEdit*>(
      CriarControle(&dialogo, tcEditRotulado, "Nome", "", 10, 40, 100, true, false, false, false));
  auto* senha = dynamic_cast<ui::TLabeledEdit*>(
      CriarControle(&dialogo, tcEditRotulado, "Senha", "", 56, 133, 168, false, true, false, false));
  ASSERT_TRUE(normal && maiusculo && senha);

  EXPECT_EQ(normal->pos(), QPoint(56, 95));
  EXPECT_EQ(normal->width(), 168);
  EXPECT_GT(normal->height(), 0);
  EXPECT_EQ(normal->EditLabel()->text(), QStringLiteral("Usuário"));
  EXPECT_EQ(normal->EditLabel()->x(), 56);
  // QRect::bottom() is y + height - 1, so the 1 is added back to get the label's lower edge; that
  // edge plus the gap must meet the edit's top at 95.
  EXPECT_EQ(normal->EditLabel()->geometry().bottom() + 1 + ui::TLabeledEdit::kEspacoRotulo, 95);

  Digitar(normal, QStringLiteral("joão"));
  Digitar(maiusculo, QStringLiteral("joão"));
  EXPECT_EQ(normal->text(), QStringLiteral("joão"));
  // The "ã" checks that upper-casing also covers accented letters, not just ASCII.
  EXPECT_EQ(maiusculo->text(), QStringLiteral("JOÃO"));

  EXPECT_EQ(normal->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(senha->echoMode(), QLineEdit::Password);
  // The echo mode says only that the text is masked; the masking character comes from the style
  // the edit itself uses.
  EXPECT_EQ(senha->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, senha), int('#'));
}

TEST_F(DialogoCodigoTest, DomainListHoldsTheDomainOfTheFirstAddress) {
  QDialog dialogo;
  auto* lista = qobject_cast<QComboBox*>(
      CriarControle(&dialogo, tcListaDominio, "Domínio", "", 20, 30, 150, true, false, false, false));
  ASSERT_NE(lista, nullptr);
  EXPECT_FALSE(lista->isEditable());
  EXPECT_EQ(lista->x(), 20);
  EXPECT_GT(lista->y(), 30);
  EXPECT_EQ(lista->width(), 150);
  ASSERT_EQ(lista->count(), 1);
  std::string dominio;
  // The expected domain is worked out from the machine's own first address, so the test does not
  // depend on a particular network.
  ObterDominioIP(ListarEnderecosIP().front(), dominio);
  EXPECT_EQ(lista->itemText(0), QString::fromStdString(dominio).toUpper());
}

TEST_F(DialogoCodigoTest, ButtonsCloseTheirDialogWithTheirResult) {
  struct Caso {
    bool ok;
    int esperado;
  };
  // The same flag goes in as the last two arguments, so the OK case is also the default button.
  // The width argument is 0, yet the button must come out 75 by 25.
  for (const Caso c : {Caso{true, kResultadoOk}, Caso{false, kResultadoCancelar}}) {
    QDialog dialogo;
    auto* botao = qobject_cast<ui::TLMDButton*>(
        CriarControle(&dialogo, tcBotao, "&Ok", "ok", 56, 165, 0, false, false, c.ok, c.ok));
    ASSERT_NE(botao, nullptr);
    EXPECT_EQ(botao->geometry(), QRect(56, 165, 75, 25));
    EXPECT_EQ(botao->isDefault(), c.ok);
    EXPECT_FALSE(botao->icon().isNull());
    // exec() blocks, so the click is queued beforehand and runs once the dialog's event loop
    // starts.
    QTimer::singleShot(0, botao, [botao] { botao->click(); });
    EXPECT_EQ(dialogo.exec(), c.esperado);
  }
}

TEST_F(DialogoCodigoTest, HandlersIgnoreButtonsNotPlacedOnADialog) {
  QDialog dialogo;
  // The button's parent is a frame, not the dialog, although the dialog is further up the same
  // chain.
  auto* painel = new QFrame(&dialogo);
  auto* botao =
      qobject_cast<ui::TLMDButton*>(CriarControle(painel, tcBotao, "&Ok", "ok", 0, 0, 0, false, false, true, false));
  ASSERT_NE(botao, nullptr);
  dialogo.show();
  botao->click();
  EXPECT_TRUE(dialogo.isVisible());
  // 0 is also the value of QDialog::Rejected, so it is the visibility check that shows nothing
  // closed the dialog.
  EXPECT_EQ(dialogo.result(), 0);

  // Not a button of ours: a plain push button placed right on the dialog.
  QPushButton outro(&dialogo);
  BotaoOkClick(&outro);
  BotaoCancelarClick(nullptr);
  EXPECT_TRUE(dialogo.isVisible());
}

TEST_F(DialogoCodigoTest, MissingGlyphGivesAButtonWithoutPicture) {
  QDialog dialogo;
  auto* botao = qobject_cast<ui::TLMDButton*>(
      CriarControle(&dialogo, tcBotao, "&Sair", "nao-existe", 0, 0, 0, false, false, false, false));
  ASSERT_NE(botao, nullptr);
  EXPECT_TRUE(botao->icon().isNull());
  EXPECT_EQ(botao->text(), QStringLiteral("&Sair"));
}

TEST_F(DialogoCodigoTest, LoginDialogLayout) {
  QWidget principal;
  QPalette paleta = principal.palette();
  // A colour unlike the usual default, so finding it on the dialog shows that it was taken from
  // the owner.
  paleta.setColor(QPalette::Window, QColor(235, 242, 250));
  principal.setPalette(paleta);
  const std::string resultado = ComDialogo(&principal, [](TFormLogin* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Zaltor QZ - Autenticação"));
    EXPECT_EQ(d->size(), QSize(281, 243));
    EXPECT_TRUE(d->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(d->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(d->palette().color(QPalette::Window), QColor(235, 242, 250));
    EXPECT_FALSE(d->windowIcon().isNull());
    auto* fundo = d->findChild<QLabel*>(QStringLiteral("imgFundo"));
    // Inside the lambda a failed ASSERT leaves only the lambda, not the test. The dialog then
    // stays open until the delayed close in ComDialogo ends it.
    ASSERT_NE(fundo, nullptr);
    EXPECT_FALSE(fundo->pixmap().isNull());
    EXPECT_EQ(fundo->geometry(), QRect(0, 0, 281, 243));

    EXPECT_EQ(d->usuario()->geometry().topLeft(), QPoint(56, 95));
    EXPECT_EQ(d->usuario()->width(), 168);
    EXPECT_EQ(d->usuario()->EditLabel()->text(), QStringLiteral("Usuário"));
    EXPECT_EQ(d->senha()->geometry().topLeft(), QPoint(56, 133));
    EXPECT_EQ(d->senha()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(d->senha()->EditLabel()->text(), QStringLiteral("Senha"));
    EXPECT_EQ(d->botaoOk()->geometry(), QRect(56, 165, 75, 25));
    EXPECT_TRUE(d->botaoOk()->isDefault());
    EXPECT_EQ(d->botaoCancelar()->text(), QStringLiteral("&Cancelar"));
    // With the same +1 for QRect::right(), Cancel must end at 224, flush with the right edge of
    // the two fields above it.
    EXPECT_EQ(d->botaoCancelar()->geometry().right() + 1, 56 + 168);
    EXPECT_EQ(d->botaoCancelar()->y(), 165);
    EXPECT_FALSE(d->botaoOk()->icon().isNull());
    EXPECT_FALSE(d->botaoCancelar()->icon().isNull());

    d->usuario()->setText(QStringLiteral("operador"));
    d->senha()->setText(QStringLiteral("segredo"));
    EXPECT_FALSE(SalvarCapturaTela(d, "dialogo-login").empty());
    // The dialog must be left through Cancel: an accepted login discards packages in the database,
    // and this fixture opens none.
    d->botaoCancelar()->click();
  });
  EXPECT_EQ(resultado, "mrCancel");
}

TEST_F(LoginTest, OkStoresWhatWasTypedAndDiscardsThePackage) {
  const std::string resultado = ComDialogo(nullptr, [](TFormLogin* d) {
    Digitar(d->usuario(), QStringLiteral("maria"));
    Digitar(d->senha(), QStringLiteral("s3nh@ 1"));
    d->botaoOk()->click();
  });
  EXPECT_EQ(resultado, "mrOk");
  EXPECT_EQ(gloUsuario, "maria");
  EXPECT_EQ(gloSenha, "s3nh@ 1");
  EXPECT_EQ(pacotesAbertos(), 0);
}

// OK does not insist on any input: empty edits are accepted and replace the previous operator with
// empty texts.
TEST_F(LoginTest, OkWithEmptyEditsStillDiscardsAndStoresEmptyTexts) {
  const std::string resultado = ComDialogo(nullptr, [](TFormLogin* d) { d->botaoOk()->click(); });
  EXPECT_EQ(resultado, "mrOk");
  EXPECT_EQ(gloUsuario, "");
  EXPECT_EQ(gloSenha, "");
  EXPECT_EQ(pacotesAbertos(), 0);
}

TEST_F(LoginTest, CancelAndOtherClosesKeepTheOperator) {
  EXPECT_EQ(ComDialogo(nullptr, [](TFormLogin* d) { d->botaoCancelar()->click(); }), "mrCancel");
  // Closing by reject(), without the Cancel button, gives an empty result rather than "mrCancel",
  // so callers can tell the two apart.
  EXPECT_EQ(ComDialogo(nullptr, [](TFormLogin* d) { d->reject(); }), "");
  EXPECT_EQ(gloUsuario, "anterior");
  EXPECT_EQ(gloSenha, "anterior");
  EXPECT_EQ(pacotesAbertos(), 1);
}
