// The customer-data screen of the demo rules on the main form, offscreen: the index-data panel
// built by the wizard as the screen's first group, the data typed, and Avançar running the
// screen validation, which writes the package row and moves on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/script_banco.h"
#include "database/sql_texto.h"
#include "foundation/rotinas.h"
#include "platform/ui/code_button.h"
#include "platform/ui/mask_edit.h"
#include "shell/botoes_assistente.h"
#include "shell/globais.h"
#include "shell/grupos/grupo_acao_marketing.h"
#include "shell/grupos/grupo_indexador.h"
#include "shell/grupos/grupos_escolha.h"
#include "shell/grupos/montar_grupo.h"
#include "shell/tela_assistente.h"
#include "shell/untZaltor.h"
#include "shell/validar_tela.h"
#include "tests/support/banco_teste.h"
#include "tests/support/respondedor_dialogo.h"
#include "tests/workflow/captura_tela.h"
#include "workflow/atendimento.h"
#include "workflow/sequencia.h"
#include "workflow/telas.h"
#include "workflow/untZaltorFuncoes.h"

namespace {

namespace fs = std::filesystem;
using namespace indexador;

std::vector<std::string> linhasSql(const fs::path& arquivo) {
  std::ifstream entrada(arquivo);
  std::vector<std::string> linhas;
  std::string linha;
  while (std::getline(entrada, linha)) {
    if (linha.empty() || linha.rfind("--", 0) == 0) continue;
    for (auto p = linha.find("@PORTA@"); p != std::string::npos; p = linha.find("@PORTA@")) linha.replace(p, 7, "9");
    linhas.push_back(linha);
  }
  return linhas;
}

void digitar(QWidget* w, const QString& texto) {
  for (QChar c : texto) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + c.digitValue(), Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(w, &press);
  }
}

class TelaIndexador : public ::testing::Test {
 protected:
  void SetUp() override {
    UsarEstacaoServidorPC(dir);
    ChaveDados = "frase de teste do formulário";
    ChaveBase = "frase base de teste";
    std::vector<std::string> schema;
    MontarScriptBanco(schema);
    ASSERT_EQ(AbrirBancoEstacao("PC", ChaveDados, schema), "True");
    ResponderDialogos(pedidos, respostas);
    Rotinas() = {};
    gloTopo = 0;
    gloModoQuiosque = false;
    globaisParametros = {};
    gloCaptionMsisdn = "Linha";
    InstalarGruposEscolha();
    InstalarGrupoAcaoMarketing();
    InstalarGrupoIndexador();
    InstalarValidarTela(Rotinas());
    frmZaltorQZ = new TfrmZaltorQZ;
    // The demo rules as the demo run joins them.
    const fs::path demo = fs::path(std::getenv("ZALTOR_SOURCE_DIR")) / "demo";
    for (const char* arquivo : {"regras-demo.sql", "regras-demo-escolhas.sql", "regras-demo-telas.sql"})
      for (const std::string& sql : linhasSql(demo / arquivo)) {
        std::string r;
        AlterarDB(nullptr, 1, "zaltor", gloArquivoLog,
                  sql.find("tab_parametros") != std::string::npos ? ChaveBase : ChaveDados, sql, r);
        ASSERT_EQ(r, "True") << sql;
      }
    // Loaded as the demo station loads them (no on-line inspection): the customer-data screen's
    // second group is the "Conferência posterior" check group, right of the index panel.
    std::string r;
    CarregarTelas(frmZaltorQZ, gloArquivoLog, "zaltor", r, {});
    ASSERT_EQ(r, "True");
    IniciarSequencia(static_cast<int>(gloTelas.size()), gloTelaInicial);
    MostrarPrimeiraTela(LocalizarTela(gloTelaInicial));
    estacao = NomeComputadorTeste();
    AlterarDB(nullptr, 1, "zaltor", gloArquivoLog, ChaveDados,
              "INSERT INTO tab_pacotes (pac_owner, pac_status) VALUES (" + TextoSQL(estacao) + ", -1)", r);
    ASSERT_EQ(r, "True");
  }
  void TearDown() override {
    delete frmZaltorQZ;
    frmZaltorQZ = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::string r;
    InicializaDB(nullptr, true, 1, r);
    DefinirRespondedorDialogo(nullptr);
    Rotinas() = {};
    gloConstrutoresGrupo().erase("INDEXADOR");
    gloTelas.clear();
    gloSequencia.clear();
    gloTopo = 0;
    globaisParametros = {};
  }

  // The request of the first screen's first option (a person's line activation), and the move to
  // the customer-data screen.
  TGrupoIndexador* mostrarDadosCliente() {
    atendimentoAtual.Pedido.Reiniciar(false);
    atendimentoAtual.Pedido.Mesclar(gloTelas[static_cast<std::size_t>(LocalizarTela(1))].Grupos[0].Opcoes[0]);
    EXPECT_TRUE(MudarTela(3));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frmZaltorQZ->Assistente()->FormResize(frmZaltorQZ);
    return qobject_cast<TGrupoIndexador*>(frmZaltorQZ->Assistente()->Grupo(0));
  }

  std::string coluna(const std::string& nome) {
    auto q = CriarQueryDB("qryTeste");
    std::string r;
    ConsultarDB(nullptr, "SELECT " + nome + " FROM tab_pacotes WHERE pac_owner = " + TextoSQL(estacao), gloArquivoLog,
                gloNomeDB, ChaveDados, q.get(), r);
    EXPECT_EQ(r, "True");
    q->first();
    return q->eof() ? "sem linha" : q->fieldByName(nome).asString();
  }

  std::vector<std::string> mensagens() const {
    std::vector<std::string> m;
    for (const auto& p : pedidos) m.push_back(p.Mensagem);
    return m;
  }

  PortasDBTeste portasLivres;
  TempDir dir;
  std::string estacao;
  std::vector<PedidoDialogo> pedidos;
  std::deque<std::string> respostas;
};

TEST_F(TelaIndexador, DemoCustomerDataScreenValidatesAndMovesOn) {
  frmZaltorQZ->show();
  TGrupoIndexador* painel = mostrarDadosCliente();
  ASSERT_NE(painel, nullptr);
  EXPECT_EQ(frmZaltorQZ->windowTitle().toStdString().rfind("Dados do cliente", 0), 0u);
  EXPECT_FALSE(painel->Componente(edtAcesso)->isHidden());
  EXPECT_FALSE(painel->Componente(edtCpfCnpj)->isHidden());
  EXPECT_FALSE(painel->Componente(edtRG)->isHidden());
  EXPECT_TRUE(painel->Componente(edtProtocolo)->isHidden());
  EXPECT_EQ(painel->Rotulo(lblAcesso)->text().toStdString(), " Linha a ativar");

  digitar(painel->Componente(edtCpfCnpj), "52998224725");
  digitar(painel->Componente(edtRG), "12345678");
  painel->ListaAcessos()->setPlainText("1191234567");
  QCoreApplication::processEvents();
  EXPECT_FALSE(SalvarCapturaTela(frmZaltorQZ, "indexador-dados-cliente").empty());

  frmZaltorQZ->btnAvancar->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(coluna("pac_cpfcnpj"), "52998224725");
  ASSERT_EQ(gloTopo, 2);
  EXPECT_EQ(gloSequencia[2].Tela, 4) << "the validation moved to the scanning screen";
}

TEST_F(TelaIndexador, AvancarWithAMissingAccessStaysWithTheMessage) {
  frmZaltorQZ->show();
  TGrupoIndexador* painel = mostrarDadosCliente();
  ASSERT_NE(painel, nullptr);
  frmZaltorQZ->btnAvancar->click();
  ASSERT_FALSE(pedidos.empty());
  EXPECT_EQ(pedidos.back().Mensagem, "O Atributo \"Linha a ativar\" é de preenchimento obrigatório.");
  EXPECT_EQ(frmZaltorQZ->Assistente()->Grupo(0), painel) << "the screen stays";
  EXPECT_TRUE(frmZaltorQZ->btnAvancar->isEnabled());
}

// The phone line typed and the button beside it clicked with the mouse, through the window
// system's path: the button takes the focus at the press, which makes the access edit run its
// exit handler, and clicks at the release. The line goes in once, with the station's notice and
// nothing else; the same line again changes nothing; a second line meets the limit.
TEST_F(TelaIndexador, ClickingTheButtonBesideTheLineAddsItOnceWithoutARefusal) {
  const std::string aviso = "Confira com o cliente o DDD e o número da linha.";
  gloMensagemMsisdn = aviso;
  frmZaltorQZ->show();
  frmZaltorQZ->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frmZaltorQZ));
  TGrupoIndexador* painel = mostrarDadosCliente();
  ASSERT_NE(painel, nullptr);
  QCoreApplication::processEvents();
  auto* acesso = painel->Edit(edtAcesso);
  QAbstractButton* incluir = painel->Botao(btnIncluirAcesso);
  ASSERT_TRUE(incluir->isVisible());
  ASSERT_EQ(gloQuantidade, 1);

  auto digitarEClicar = [&](const char* linha) {
    pedidos.clear();
    QTest::mouseClick(acesso, Qt::LeftButton);
    QTest::keyClicks(acesso, QString::fromLatin1(linha));
    EXPECT_EQ(acesso->maskedText().toStdString(), linha);
    QTest::mouseClick(incluir, Qt::LeftButton);
    QCoreApplication::processEvents();
  };
  auto linhasGravadas = [&] {
    auto q = CriarQueryDB("qryTesteAcessos");
    std::string r;
    ConsultarDB(nullptr, "SELECT ace_acesso FROM tab_acessos", gloArquivoLog, gloNomeDB, ChaveDados, q.get(), r);
    EXPECT_EQ(r, "True");
    std::vector<std::string> linhas;
    for (q->first(); !q->eof(); q->next()) linhas.push_back(q->fieldByName("ace_acesso").asString());
    return linhas;
  };

  digitarEClicar("1191234567");
  EXPECT_EQ(mensagens(), std::vector<std::string>{aviso});
  EXPECT_EQ(painel->ListaAcessos()->toPlainText().toStdString(), "1191234567");
  EXPECT_EQ(linhasGravadas(), std::vector<std::string>{"1191234567"});
  EXPECT_TRUE(acesso->maskedText().isEmpty());
  EXPECT_TRUE(acesso->hasFocus());
  EXPECT_FALSE(incluir->isDown());
  EXPECT_FALSE(SalvarCapturaTela(frmZaltorQZ, "indexador-linha-incluida").empty());

  digitarEClicar("1191234567");
  EXPECT_TRUE(mensagens().empty());
  EXPECT_EQ(painel->ListaAcessos()->toPlainText().toStdString(), "1191234567");

  digitarEClicar("2191234567");
  EXPECT_EQ(mensagens(), (std::vector<std::string>{aviso, "Limite Máximo de 1 Linha(s) Excedido!"}));
  EXPECT_EQ(linhasGravadas(), std::vector<std::string>{"1191234567"});

  // Leaving the field by the keyboard still adds the line, once, as Enter does.
  // The emptied list stores nothing once it is left.
  painel->ListaAcessos()->clear();
  painel->ListaAcessos()->setFocus();
  QCoreApplication::processEvents();
  pedidos.clear();
  QTest::mouseClick(acesso, Qt::LeftButton);
  QTest::keyClicks(acesso, QStringLiteral("3191234567"));
  QTest::keyClick(acesso, Qt::Key_Tab);
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), acesso);
  EXPECT_EQ(mensagens(), std::vector<std::string>{aviso});
  EXPECT_EQ(linhasGravadas(), std::vector<std::string>{"3191234567"});
}

}  // namespace
