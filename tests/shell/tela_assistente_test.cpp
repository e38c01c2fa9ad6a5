// The wizard on the main form, offscreen: the layout pass at several window sizes, the screens
// built from the rules (each group kind), the option clicks, the forward and back buttons, the
// re-stacking of groups, the link strip, and three screens of the demo rules.
#include "shell/tela_assistente.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QGroupBox>
#include <QRadioButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "database/script_banco.h"
#include "foundation/pasta_programa.h"
#include "foundation/rotinas.h"
#include "platform/ui/panel.h"
#include "shell/botoes_assistente.h"
#include "shell/controles_codigo.h"
#include "shell/globais.h"
#include "shell/grupos/grupo_acao_marketing.h"
#include "shell/grupos/grupos_escolha.h"
#include "shell/grupos/montar_grupo.h"
#include "shell/inicializacao.h"
#include "shell/inicializacao_estacao.h"
#include "shell/lista_scanners.h"
#include "shell/untConfig.h"
#include "shell/untZaltor.h"
#include "tests/support/banco_teste.h"
#include "tests/workflow/captura_tela.h"
#include "tests/workflow/regras_teste.h"
#include "tests/workflow/visao_falsa.h"
#include "workflow/acoes_assistente.h"
#include "workflow/assistente.h"
#include "workflow/estado_conexao.h"
#include "workflow/layout_assistente.h"
#include "workflow/rotinas_assistente.h"
#include "workflow/sequencia.h"
#include "workflow/telas.h"
#include "workflow/untZaltorFuncoes.h"

namespace {

namespace fs = std::filesystem;
using namespace regras_teste;

std::string tela(int codigo, const std::string& titulo) {
  return "INSERT INTO tab_telas (tel_codigo, tel_titulo, tel_instrucoes, tel_linkzlt) VALUES (" +
         std::to_string(codigo) + ", '" + titulo + "', 'Escolha e avance.', 'https://exemplo.test/" +
         std::to_string(codigo) + "')";
}

std::string acaoOpcao(int codigo, int opcao, int tipo, int destino, const std::string& mensagem = "") {
  return "INSERT INTO tab_opcao_acao (opa_codigo, opc_codigo, opa_acao, opa_tela_destino, opa_menssagem) VALUES (" +
         std::to_string(codigo) + ", " + std::to_string(opcao) + ", " + std::to_string(tipo) + ", " +
         std::to_string(destino) + ", '" + mensagem + "')";
}

// Screen 1: a radio group (its first option moves to screen 2, its third validates the screen),
// two check groups, a mixed box whose first radio button shows a message, and a group of a type
// nothing builds. Screens 2 and 3: a radio group each, moving on.
std::vector<std::string> regras() {
  std::vector<std::string> r = {
      "INSERT INTO tab_regra (reg_codigo, reg_versao, reg_release, reg_build, reg_tela_ini, par_codigo) "
      "VALUES (1, 1, 0, 3, 1, 1)",
      "INSERT INTO tab_parametros (par_codigo, par_nome, par_imei) VALUES (1, 'Demo', True)",
      tela(1, "Atendimento"),
      grupo(10, "Tipo de cliente", 1, "RADIO", 1),
      opcao(101, "Pessoa física"),
      opcao(102, "Pessoa jurídica"),
      opcao(103, "Validar"),
      ligar(10, 101, 1),
      ligar(10, 102, 2),
      ligar(10, 103, 3),
      acaoOpcao(1, 101, 1, 2),
      acaoOpcao(2, 103, 5, 2),
      grupo(11, "Serviços", 2, "check", 1),
      opcao(111, "Linha"),
      opcao(112, "Aparelho"),
      ligar(11, 111, 1),
      ligar(11, 112, 2),
      grupo(12, "Extras", 2, "CHECK", 1),
      opcao(131, "Seguro"),
      opcao(132, "Roaming"),
      ligar(12, 131, 1),
      ligar(12, 132, 2),
      grupo(13, "Plano", 3, "MIX 1R..NC", 1),
      opcao(121, "Plano A", "RADIO"),
      opcao(122, "Plano B", "RADIO"),
      opcao(123, "Débito", "CHECK"),
      opcao(124, "Sem controle", "radio"),
      ligar(13, 121, 1),
      ligar(13, 122, 2),
      ligar(13, 123, 3),
      ligar(13, 124, 4),
      acaoOpcao(3, 121, 0, 0, "Plano A escolhido."),
      grupo(14, "Desconhecido", 3, "TIPOQUALQUER", 1),
  };
  for (int t = 2; t <= 3; ++t) {
    r.push_back(tela(t, "Tela " + std::to_string(t)));
    r.push_back(grupo(t * 10, "Escolha " + std::to_string(t), 1, "RADIO", t));
    for (int o = 1; o <= 2; ++o) {
      r.push_back(opcao(t * 100 + o, "Opção " + std::to_string(o)));
      r.push_back(ligar(t * 10, t * 100 + o, o));
    }
    r.push_back(acaoOpcao(t * 10, t * 100 + 1, 1, t + 1));
  }
  return r;
}

// The database and the main form of a station, with the rules loaded and nothing shown yet.
class FormularioAssistente : public ::testing::Test {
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
    InstalarGruposEscolha();
    InstalarGrupoAcaoMarketing();
    gloTopo = 0;
    gloModoQuiosque = false;
    frmZaltorQZ = new TfrmZaltorQZ;
  }
  void TearDown() override {
    delete frmZaltorQZ;
    frmZaltorQZ = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::string r;
    InicializaDB(nullptr, true, 1, r);
    DefinirRespondedorDialogo(nullptr);
    Rotinas() = {};
    gloTelas.clear();
    gloSequencia.clear();
    gloTopo = 0;
  }

  void executar(const std::vector<std::string>& linhas) {
    for (const std::string& sql : linhas) {
      std::string r;
      AlterarDB(nullptr, 1, "zaltor", gloArquivoLog,
                sql.find("tab_parametros") != std::string::npos ? ChaveBase : ChaveDados, sql, r);
      ASSERT_EQ(r, "True") << sql;
    }
  }

  // Loads the rules and shows the first screen as the initialisation does.
  void carregar() {
    std::string r;
    CarregarTelas(f(), gloArquivoLog, "zaltor", r, {});
    ASSERT_EQ(r, "True");
    IniciarSequencia(static_cast<int>(gloTelas.size()), gloTelaInicial);
    MostrarPrimeiraTela(LocalizarTela(gloTelaInicial));
  }

  TfrmZaltorQZ* f() const { return frmZaltorQZ; }
  TTelaAssistente* t() const { return f()->Assistente(); }
  TGrupoEscolha* g(int i) const { return qobject_cast<TGrupoEscolha*>(t()->Grupo(i)); }
  TOpcao& op(int grupo, int o, int tela = 0) { return gloTelas[tela].Grupos[grupo].Opcoes[o]; }
  std::string titulo() const { return f()->windowTitle().toStdString(); }
  std::string log() const {
    std::error_code ec;
    if (!fs::exists(gloArquivoLog, ec)) return {};
    return windows1252ToUtf8(readFileBytes(gloArquivoLog));
  }

  PortasDBTeste portasLivres;
  TempDir dir;
  std::vector<PedidoDialogo> pedidos;
  std::deque<std::string> respostas;
};

class TelaAssistente : public FormularioAssistente {
 protected:
  void SetUp() override {
    FormularioAssistente::SetUp();
    executar(regras());
    carregar();
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Layout pass

TEST_F(TelaAssistente, LayoutAtThreeWindowSizes) {
  struct Caso {
    int largura, altura;
    QRect central;
    int largura0, esquerda1, largura1;
    QPoint avancar, voltar, sair, configurar;
  } casos[] = {
      // The design size puts everything where the form was drawn.
      // The right column is narrowed to what the screen area leaves (45.3 % would reach past it).
      {672, 502, {5, 135, 662, 292}, 420, 425, 237, {577, 476}, {482, 476}, {5, 476}, {90, 476}},
      {800, 600, {5, 159, 790, 354}, 480, 485, 305, {705, 570}, {610, 570}, {5, 570}, {90, 570}},
      // (802 - 727 - 50) / 4 = 6.25 and 1014 / 100 = 10.14 both round down.
      {1024, 768, {5, 199, 1014, 462}, 600, 605, 409, {929, 733}, {834, 733}, {5, 733}, {90, 733}},
  };
  f()->show();
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.largura) + "x" + std::to_string(c.altura));
    f()->setFixedSize(c.largura, c.altura);  // the resize event runs the layout pass
    QCoreApplication::processEvents();
    ASSERT_EQ(f()->size(), QSize(c.largura, c.altura));
    EXPECT_EQ(f()->sbxCentral->geometry(), c.central);
    EXPECT_EQ(f()->pnlMontandoTela->geometry(), c.central);
    EXPECT_EQ(f()->pnlCabecalho->width(), c.central.width());
    EXPECT_EQ(t()->Grupo(0)->x(), 0);
    EXPECT_EQ(t()->Grupo(0)->width(), c.largura0);
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(t()->Grupo(k)->x(), c.esquerda1) << k;
      EXPECT_EQ(t()->Grupo(k)->width(), c.largura1) << k;
    }
    EXPECT_EQ(f()->btnAvancar->pos(), c.avancar);
    EXPECT_EQ(f()->btnVoltar->pos(), c.voltar);
    EXPECT_EQ(f()->btnSair->pos(), c.sair);
    EXPECT_EQ(f()->btnConfigurarSistema->pos(), c.configurar);
    // The instruction text stands right of its label, inside the strip.
    EXPECT_LE(f()->edtInstrucoesConteudo->geometry().right(), f()->pnlInstrucoes->width());
  }
}

TEST_F(TelaAssistente, FirstScreenCarriesLogosGlyphsAndLink) {
  EXPECT_FALSE(f()->imgCliente->pixmap().isNull());
  EXPECT_FALSE(f()->imgZaltor->pixmap().isNull());
  for (QAbstractButton* b :
       {static_cast<QAbstractButton*>(f()->btnAvancar), static_cast<QAbstractButton*>(f()->btnVoltar),
        static_cast<QAbstractButton*>(f()->btnSair), static_cast<QAbstractButton*>(f()->btnConfigurarSistema),
        static_cast<QAbstractButton*>(f()->btnRelatorio)})
    EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
  EXPECT_EQ(f()->pnlLink->text().toStdString(), "https://exemplo.test/1");
  EXPECT_EQ(titulo(), "Atendimento - " + gloTelas[0].Versao);
  EXPECT_EQ(f()->edtInstrucoesConteudo->toPlainText().toStdString(), "Escolha e avance.");
  EXPECT_TRUE(f()->btnAvancar->isEnabled());
  EXPECT_FALSE(f()->btnVoltar->isEnabled());
  EXPECT_TRUE(f()->btnConfigurarSistema->isEnabled());
}

// ---------------------------------------------------------------------------------------------
// Screens built from the rules

TEST_F(TelaAssistente, ScreenOfEachGroupKind) {
  ASSERT_NE(g(0), nullptr);
  ASSERT_NE(g(1), nullptr);
  ASSERT_NE(g(3), nullptr);
  // Radio group: one item per option, the first selected, and the layout pass recorded it.
  EXPECT_EQ(g(0)->tipo(), TGrupoEscolha::Tipo::Radio);
  EXPECT_EQ(g(0)->title().toStdString(), "Tipo de cliente");
  EXPECT_EQ(g(0)->quantidade(), 3);
  EXPECT_EQ(g(0)->selecionado(), 0);
  EXPECT_TRUE(op(0, 0).Selecionada);
  EXPECT_EQ(gloSequencia[0].Grupos[0].Opcoes[0], 0);
  // Check group, its type written in lower case: nothing checked.
  EXPECT_EQ(g(1)->tipo(), TGrupoEscolha::Tipo::Check);
  EXPECT_EQ(g(1)->quantidade(), 2);
  EXPECT_FALSE(t()->Marcado(1, 0));
  EXPECT_FALSE(t()->Marcado(1, 1));
  // Mixed box: two radio buttons, a check box, and a hidden placeholder for "radio" in lower case;
  // the first radio button checked and clicked (its message shown once).
  EXPECT_EQ(g(3)->tipo(), TGrupoEscolha::Tipo::Misto);
  EXPECT_NE(qobject_cast<QRadioButton*>(g(3)->item(0)), nullptr);
  EXPECT_NE(qobject_cast<QRadioButton*>(g(3)->item(1)), nullptr);
  EXPECT_NE(qobject_cast<QCheckBox*>(g(3)->item(2)), nullptr);
  EXPECT_EQ(g(3)->botao(3), nullptr);
  EXPECT_TRUE(g(3)->item(3)->isHidden());
  EXPECT_TRUE(t()->Marcado(3, 0));
  EXPECT_TRUE(op(3, 0).Selecionada);
  EXPECT_EQ(gloSequencia[0].Grupos[3].Opcoes[0], 0);
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem, "Plano A escolhido.");
  // Mixed box geometry: the visible controls 25 apart from top 20, the check box at left 15.
  EXPECT_EQ(g(3)->item(0)->geometry(), QRect(6, 20, 250, 25));
  EXPECT_EQ(g(3)->item(1)->y(), 45);
  EXPECT_EQ(g(3)->item(2)->geometry(), QRect(15, 70, 250, 25));
  EXPECT_EQ(g(3)->height(), 25 + 3 * 25);
  // Radio and check items from top 15, 25 high; the group 20 higher than its items.
  EXPECT_EQ(g(0)->item(2)->y(), 15 + 2 * 25);
  EXPECT_EQ(g(0)->height(), 20 + 3 * 25);
  // The unknown type built nothing and said so; the groups keep their positions.
  EXPECT_EQ(t()->Grupo(4), nullptr);
  EXPECT_EQ(t()->Componentes().size(), 4u);
  EXPECT_NE(log().find("TIPOQUALQUER"), std::string::npos);
}

// The instructions strip shows the instructions of the screen shown, and nothing for a screen
// without them, however the screens follow one another.
TEST_F(TelaAssistente, InstructionsFollowTheScreen) {
  TTela com;
  com.Codigo = 90;
  com.Titulo = "Com";
  com.Instrucoes = {"Primeira linha.", "Segunda linha."};
  TTela sem;
  sem.Codigo = 91;
  sem.Titulo = "Sem";
  const std::string ambas = "Primeira linha.\nSegunda linha.";
  const struct {
    const TTela& tela;
    std::string instrucoes;
  } passos[] = {{com, ambas}, {com, ambas}, {sem, ""}, {sem, ""}, {com, ambas}};
  for (const auto& p : passos) {
    t()->MostrarTela(p.tela);
    EXPECT_EQ(f()->edtInstrucoesConteudo->toPlainText().toStdString(), p.instrucoes) << p.tela.Titulo;
  }
}

// The wizard tests' fake screen builds what the main form builds: hidden options of the rules
// tree come back shown, a mixed box's default radio button and placeholder, a radio group's item 0.
TEST_F(TelaAssistente, TheFakeScreenBuildsWhatTheRealOneBuilds) {
  op(0, 1).Visivel = false;
  op(3, 1).Visivel = false;
  op(3, 2).Visivel = false;
  op(1, 0).Visivel = false;
  VisaoFalsa falsa;
  falsa.MostrarTela(gloTelas[0]);
  t()->MostrarTela(gloTelas[0]);
  ASSERT_EQ(falsa.grupos.size(), gloTelas[0].Grupos.size());
  for (int g = 0; g < static_cast<int>(gloTelas[0].Grupos.size()); ++g) {
    SCOPED_TRACE("grupo " + std::to_string(g));
    ASSERT_EQ(falsa.QuantidadeControles(g), t()->QuantidadeControles(g));
    EXPECT_EQ(falsa.ItemSelecionado(g), t()->ItemSelecionado(g));
    for (int c = 0; c < t()->QuantidadeControles(g); ++c) {
      SCOPED_TRACE("controle " + std::to_string(c));
      EXPECT_EQ(falsa.ControleVisivel(g, c), t()->ControleVisivel(g, c));
      EXPECT_EQ(falsa.Marcado(g, c), t()->Marcado(g, c));
      EXPECT_EQ(falsa.BotaoRadio(g, c), t()->BotaoRadio(g, c));
    }
  }
}

TEST_F(TelaAssistente, OperatorClicksReachTheEngine) {
  g(1)->botao(1)->click();
  EXPECT_TRUE(op(1, 1).Selecionada);
  EXPECT_EQ(gloSequencia[0].Grupos[1].Opcoes[0], 1);
  g(1)->botao(1)->click();
  EXPECT_FALSE(op(1, 1).Selecionada);
  EXPECT_EQ(gloSequencia[0].Grupos[1].Opcoes[0], -1);

  g(0)->botao(1)->click();
  EXPECT_FALSE(op(0, 0).Selecionada);
  EXPECT_TRUE(op(0, 1).Selecionada);
  EXPECT_EQ(gloSequencia[0].Grupos[0].Opcoes[0], 1);

  g(3)->botao(1)->click();
  EXPECT_TRUE(op(3, 1).Selecionada);
  EXPECT_FALSE(op(3, 0).Selecionada);
  g(3)->botao(2)->click();
  EXPECT_TRUE(op(3, 2).Selecionada);
  EXPECT_TRUE(op(3, 1).Selecionada);
}

TEST_F(TelaAssistente, HiddenGroupDisappearsAndTheOnesBelowMoveUp) {
  const int topo1 = t()->Grupo(1)->y();
  const int altura1 = t()->Grupo(1)->height();
  EXPECT_EQ(topo1, 0);
  EXPECT_EQ(t()->Grupo(2)->y(), topo1 + altura1 + 5);
  EXPECT_EQ(t()->Grupo(3)->y(), t()->Grupo(2)->y() + t()->Grupo(2)->height() + 5);
  // Two hide actions on the options of group 2 (owned by option 0 of group 0).
  for (int codigo : {131, 132}) {
    TAcao a;
    a.Acao = 2;
    a.Pro.CodigoOpcao = codigo;
    ExecutarAcao(a);
  }
  EXPECT_TRUE(t()->Grupo(2)->isHidden());
  EXPECT_FALSE(op(2, 0).Visivel);
  EXPECT_EQ(t()->Grupo(3)->y(), topo1 + altura1 + 5);
  // Shown again, it takes its place back.
  TAcao mostrar;
  mostrar.Acao = 3;
  mostrar.Pro.CodigoOpcao = 132;
  ExecutarAcao(mostrar);
  EXPECT_FALSE(t()->Grupo(2)->isHidden());
  EXPECT_EQ(t()->Grupo(2)->height(), 20 + 25);
  EXPECT_EQ(t()->Grupo(3)->y(), t()->Grupo(2)->y() + 45 + 5);
}

// ---------------------------------------------------------------------------------------------
// Avançar and Voltar

TEST_F(TelaAssistente, AvancarWithTheChosenOptionMovesOn) {
  f()->btnAvancar->click();
  EXPECT_EQ(gloTopo, 1);
  EXPECT_EQ(gloSequencia[1].Tela, 2);
  EXPECT_EQ(titulo(), "Tela 2 - " + gloTelas[1].Versao);
  EXPECT_EQ(gloBotaoAcionado, "btnAvancar");
  EXPECT_TRUE(f()->btnAvancar->isEnabled());
  EXPECT_TRUE(f()->btnVoltar->isEnabled());
  EXPECT_FALSE(f()->btnConfigurarSistema->isEnabled());
  EXPECT_FALSE(f()->btnRelatorio->isEnabled());
  EXPECT_TRUE(f()->pnlMontandoTela->isHidden());
  EXPECT_EQ(f()->pnlLink->text().toStdString(), "https://exemplo.test/2");
  // One group on the new screen, the old ones gone once the event loop ran.
  EXPECT_EQ(t()->Componentes().size(), 1u);
  f()->btnAvancar->click();
  EXPECT_EQ(gloTopo, 2);
  EXPECT_EQ(gloSequencia[2].Tela, 3);

  // Voltar twice back to the first screen, then once more: it stays there.
  f()->btnVoltar->click();
  EXPECT_EQ(gloTopo, 1);
  EXPECT_EQ(gloBotaoAcionado, "btnVoltar");
  f()->btnVoltar->click();
  EXPECT_EQ(gloTopo, 0);
  EXPECT_FALSE(f()->btnVoltar->isEnabled());
  EXPECT_TRUE(f()->btnConfigurarSistema->isEnabled());
}

TEST_F(TelaAssistente, AvancarWithoutSelectionStays) {
  struct Caso {
    const char* nome;
    int item;  // -1: no item selected
  } casos[] = {{"nothing selected", -1}, {"an option without actions", 1}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    if (c.item < 0)
      t()->Marcar(0, g(0)->selecionado(), false);
    else
      t()->Marcar(0, c.item, true);
    ASSERT_EQ(g(0)->selecionado(), c.item);
    f()->btnAvancar->click();
    EXPECT_EQ(gloTopo, 0);
    EXPECT_EQ(titulo(), "Atendimento - " + gloTelas[0].Versao);
    EXPECT_TRUE(f()->btnAvancar->isEnabled());
    EXPECT_FALSE(f()->btnVoltar->isEnabled());
    EXPECT_TRUE(f()->btnConfigurarSistema->isEnabled());
  }
}

TEST_F(TelaAssistente, VoltarOnTheFirstScreenShowsItAgain) {
  QPointer<QWidget> antigo = t()->Grupo(0);
  f()->btnVoltar->setEnabled(true);
  f()->btnVoltar->click();
  EXPECT_EQ(gloTopo, 0);
  EXPECT_EQ(titulo(), "Atendimento - " + gloTelas[0].Versao);
  EXPECT_NE(t()->Grupo(0), antigo.data());  // built again
  EXPECT_FALSE(f()->btnVoltar->isEnabled());
  EXPECT_TRUE(f()->btnAvancar->isEnabled());
}

TEST_F(TelaAssistente, ClickThatMovesTheScreenDoesNotDeleteItsSender) {
  // The option's validation moves on from inside the click of its own radio button.
  Rotinas().AcaoValidarTela = [](const TAcao&) { return MudarTela(2); };
  QPointer<QAbstractButton> botao = g(0)->botao(2);
  botao->click();
  EXPECT_EQ(gloTopo, 1);
  EXPECT_EQ(titulo(), "Tela 2 - " + gloTelas[1].Versao);
  EXPECT_FALSE(botao.isNull());  // still alive while its click returned
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(botao.isNull());
}

// A builder whose connection check found the scan server back discards the request and restarts
// the wizard from inside the build: the rest of the abandoned screen is not built.
TEST_F(TelaAssistente, ARestartInsideABuilderAbandonsTheScreenBeingBuilt) {
  executar({tela(4, "Reconexão"), grupo(40, "Antes", 1, "RADIO", 4), opcao(401, "Uma"), ligar(40, 401, 1),
            grupo(41, "Servidor", 2, "RECONEXAO", 4), grupo(42, "Sobra", 2, "CHECK", 4), opcao(421, "Outra"),
            ligar(42, 421, 1), acaoOpcao(40, 102, 1, 4)});
  carregar();
  int construcoes = 0;
  gloConstrutoresGrupo()["RECONEXAO"] = [&construcoes](const TGrupo&, int, QWidget* Container) -> QWidget* {
    ++construcoes;
    auto* painel = new QFrame(Container);  // built before the check, as a scanning panel is
    DescartarPacote();
    return painel;
  };
  t()->Marcar(0, 1, true);
  f()->btnAvancar->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(construcoes, 1);
  EXPECT_EQ(gloTopo, 0);
  EXPECT_EQ(titulo(), "Atendimento - " + gloTelas[0].Versao);
  // Only the first screen's groups, in their places; nothing of "Sobra" nor the abandoned panel.
  ASSERT_EQ(t()->Componentes().size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t()->Grupo(i)->objectName(), QStringLiteral("grupo%1").arg(i));
  EXPECT_EQ(t()->Grupo(4), nullptr);
  for (QGroupBox* caixa : f()->sbxCentral->widget()->findChildren<QGroupBox*>(QString(), Qt::FindDirectChildrenOnly))
    EXPECT_NE(caixa->title(), "Sobra");
  const QList<QWidget*> naArea =
      f()->sbxCentral->widget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  EXPECT_EQ(std::vector<QWidget*>(naArea.begin(), naArea.end()), t()->Componentes());
  EXPECT_TRUE(f()->btnAvancar->isEnabled());
  EXPECT_FALSE(f()->btnVoltar->isEnabled());
  gloConstrutoresGrupo().erase("RECONEXAO");
}

// A builder that lets the event loop run may see the rules loaded again: the rest of the screen
// comes from the rules as they are now, and nothing more is built once they no longer hold it.
TEST_F(TelaAssistente, RulesLoadedAgainInsideABuilder) {
  executar({tela(4, "Recarga"), grupo(40, "Antes", 1, "RADIO", 4), opcao(401, "Uma"), ligar(40, 401, 1),
            grupo(41, "Recarga", 2, "RECARGA", 4), grupo(42, "Sobra", 2, "CHECK", 4), opcao(421, "Outra"),
            ligar(42, 421, 1), acaoOpcao(40, 102, 1, 4)});
  struct Caso {
    const char* nome;
    std::function<void(std::vector<TTela>&, std::size_t)> relidas;  // the rules read again, the screen's place
    std::vector<std::string> caixas;                                // the group boxes left on the screen
    std::size_t componentes;
  } casos[] = {
      {"the screen in its place", [](std::vector<TTela>& t, std::size_t p) { t[p].Grupos[2].Titulo = "Sobra relida"; },
       {"Antes", "Sobra relida"}, 3},
      {"the screen gone", [](std::vector<TTela>& t, std::size_t p) { t.erase(t.begin() + static_cast<long>(p)); },
       {"Antes"}, 1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    carregar();
    gloConstrutoresGrupo()["RECARGA"] = [&c](const TGrupo&, int, QWidget* Container) -> QWidget* {
      std::vector<TTela> relidas = gloTelas;
      c.relidas(relidas, static_cast<std::size_t>(LocalizarTela(4)));
      gloTelas = std::move(relidas);  // as a load of the rules replaces the tree
      return new QFrame(Container);
    };
    t()->Marcar(0, 1, true);
    f()->btnAvancar->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(gloTopo, 1);
    EXPECT_EQ(titulo(), "Recarga - " + gloTelas[0].Versao);
    std::vector<std::string> caixas;
    for (QGroupBox* caixa : f()->sbxCentral->widget()->findChildren<QGroupBox*>(QString(), Qt::FindDirectChildrenOnly))
      caixas.push_back(caixa->title().toStdString());
    EXPECT_EQ(caixas, c.caixas);
    EXPECT_EQ(t()->Componentes().size(), c.componentes);
  }
  gloConstrutoresGrupo().erase("RECARGA");
}

TEST_F(TelaAssistente, ConnectionChangeOnTheFirstScreenInitialisesAfterTheLayoutPass) {
  int inicializacoes = 0;
  delete frmZaltorQZ;
  frmZaltorQZ = new TfrmZaltorQZ(nullptr, [&inicializacoes] { ++inicializacoes; });
  f()->show();
  QCoreApplication::processEvents();
  // The probe of a station without web services turns the on-line inspection off.
  gloInspecaoOnline = true;
  gloReinicializando = false;
  t()->FormResize(f());
  EXPECT_FALSE(gloInspecaoOnline);
  EXPECT_TRUE(gloReinicializando);
  EXPECT_EQ(inicializacoes, 0);  // not inside the layout pass
  QCoreApplication::processEvents();
  EXPECT_EQ(inicializacoes, 1);
  // No change, no new initialisation.
  t()->FormResize(f());
  QCoreApplication::processEvents();
  EXPECT_EQ(inicializacoes, 1);
  gloReinicializando = false;
}

TEST_F(TelaAssistente, RepeatedMoveRunsAfterTheCurrentEvent) {
  gloBotaoAcionado = "btnAvancar";
  RepetirUltimoMovimento();
  EXPECT_EQ(gloTopo, 0);  // not yet
  EXPECT_EQ(gloRecuoStatus, 2);
  QCoreApplication::processEvents();
  EXPECT_EQ(gloTopo, 1);
  gloBotaoAcionado = "btnVoltar";
  RepetirUltimoMovimento();
  EXPECT_EQ(gloTopo, 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(gloTopo, 0);
  EXPECT_EQ(gloRecuoStatus, 1);
  gloBotaoAcionado.clear();
  RepetirUltimoMovimento();
  QCoreApplication::processEvents();
  EXPECT_EQ(gloTopo, 0);
}

// ---------------------------------------------------------------------------------------------
// Link, report and the hooks of the other forms

TEST(LinkAssistente, OnlyWebAddressesMayOpen) {
  struct Caso {
    const char* link;
    bool permitido;
  } casos[] = {{"https://exemplo.test/ajuda", true},
               {"http://127.0.0.1:8080/x", true},
               {" HTTPS://exemplo.test ", true},
               {"file:///etc/passwd", false},
               {"javascript:alert(1)", false},
               {"/usr/bin/xterm", false},
               {"ftp://exemplo.test/", false},
               {"https://", false},
               {"", false}};
  for (const Caso& c : casos) EXPECT_EQ(LinkPermitido(c.link), c.permitido) << c.link;
}

// Records the addresses the desktop would open, instead of starting a browser.
class RegistroEnderecos : public QObject {
  Q_OBJECT
 public:
  std::vector<QUrl> abertos;
 public slots:
  void abrir(const QUrl& url) { abertos.push_back(url); }
};

TEST_F(TelaAssistente, LinkStripOpensWebAddressesOnly) {
  RegistroEnderecos registro;
  for (const char* esquema : {"http", "https", "file", "ftp"})
    QDesktopServices::setUrlHandler(QString::fromLatin1(esquema), &registro, "abrir");
  for (const char* link : {"file:///etc/passwd", "ftp://exemplo.test/x", "https://exemplo.test/ajuda"}) {
    f()->pnlLink->setText(QString::fromLatin1(link));
    emit f()->pnlLink->clicked();
  }
  ASSERT_EQ(registro.abertos.size(), 1u);
  EXPECT_EQ(registro.abertos[0].toString().toStdString(), "https://exemplo.test/ajuda");
  EXPECT_NE(log().find("Endereço recusado (só http e https): file:///etc/passwd"), std::string::npos);
  // Kiosk mode opens nothing.
  gloModoQuiosque = true;
  pnlLinkClick();
  gloModoQuiosque = false;
  EXPECT_EQ(registro.abertos.size(), 1u);
  for (const char* esquema : {"http", "https", "file", "ftp"})
    QDesktopServices::unsetUrlHandler(QString::fromLatin1(esquema));
}

// On a desktop where nothing opens web addresses (no browser) the operator is told so.
TEST_F(TelaAssistente, LinkWithoutABrowserTellsTheOperator) {
  ASSERT_FALSE(QDesktopServices::openUrl(QUrl(QStringLiteral("https://exemplo.test/sonda"))))
      << "this desktop opens web addresses";
  pedidos.clear();
  f()->pnlLink->setText(QStringLiteral("https://exemplo.test/ajuda"));
  emit f()->pnlLink->clicked();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Caption, "Zaltor QZ - Atenção");
  EXPECT_EQ(pedidos[0].Mensagem,
            "Não foi possível abrir o endereço:\r\nhttps://exemplo.test/ajuda\r\nVerifique se há um navegador de "
            "internet instalado neste computador.");
  EXPECT_EQ(pedidos[0].Botoes, std::vector<TBotaoDialogo>{bdOk});
  EXPECT_NE(log().find("Não foi possível abrir https://exemplo.test/ajuda"), std::string::npos);
  // A refused address is only logged.
  f()->pnlLink->setText(QStringLiteral("file:///etc/passwd"));
  emit f()->pnlLink->clicked();
  EXPECT_EQ(pedidos.size(), 1u);
}

TEST_F(TelaAssistente, ConfigurationButtonOpensTheDialogOverADisabledForm) {
  DefinirFonteScanners([] { return std::vector<std::string>{"Scanner A"}; });
  bool aberto = false;
  bool formDesabilitado = false;
  std::function<void()> responder;
  int tentativas = 0;
  responder = [&] {
    if (auto* d = qobject_cast<TFormConfiguracao*>(QApplication::activeModalWidget())) {
      aberto = true;
      formDesabilitado = !f()->isEnabled();
      d->btnCancelar->click();
    } else if (++tentativas < 500) {
      QTimer::singleShot(10, responder);
    }
  };
  QTimer::singleShot(0, responder);
  f()->btnConfigurarSistema->click();
  DefinirFonteScanners(nullptr);
  EXPECT_TRUE(aberto);
  EXPECT_TRUE(formDesabilitado);
  EXPECT_TRUE(f()->isEnabled());
  EXPECT_EQ(gloTopo, 0);  // cancelled: no new initialisation
}

TEST_F(TelaAssistente, ConnectionStripExplainsTheConnection) {
  const std::size_t antes = pedidos.size();
  emit f()->pnlStatusConexao->clicked();
  ASSERT_EQ(pedidos.size(), antes + 1);
  EXPECT_NE(pedidos.back().Mensagem.find("não puderam ser validados"), std::string::npos);
}

TEST_F(TelaAssistente, ReportButtonOpensTheReportOnce) {
  std::vector<QWidget*> donos;
  gloAbrirRelatorioEnvios = [&donos](QWidget* dono) { donos.push_back(dono); };
  f()->btnRelatorio->click();
  gloAbrirRelatorioEnvios = nullptr;
  ASSERT_EQ(donos.size(), 1u);
  EXPECT_EQ(donos[0], f());
}

// ---------------------------------------------------------------------------------------------
// The demo rules: three screens of choices

namespace {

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

}  // namespace

TEST_F(FormularioAssistente, DemoRulesWalkThroughChoiceScreens) {
  // As the demo run joins them: regras-demo.sql first, then the other rule files in name order.
  const fs::path demo = fs::path(std::getenv("ZALTOR_SOURCE_DIR")) / "demo";
  std::vector<fs::path> arquivos;
  for (const auto& e : fs::directory_iterator(demo)) {
    const std::string nome = e.path().filename().string();
    if (nome.rfind("regras-", 0) == 0 && e.path().extension() == ".sql" && nome != "regras-demo.sql")
      arquivos.push_back(e.path());
  }
  std::sort(arquivos.begin(), arquivos.end());
  arquivos.insert(arquivos.begin(), demo / "regras-demo.sql");
  for (const fs::path& a : arquivos) executar(linhasSql(a));
  carregar();
  f()->show();

  std::vector<std::string> titulos;
  const char* nomes[] = {"assistente-tipo-atendimento", "assistente-plano-servicos", "assistente-aparelho"};
  for (int passo = 0; passo < 3; ++passo) {
    titulos.push_back(titulo());
    EXPECT_FALSE(t()->Componentes().empty()) << titulo();
    if (passo == 1) {
      // A choice in each group: another plan, a service, the bill by mail.
      g(0)->botao(1)->click();
      g(1)->botao(0)->click();
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(SalvarCapturaTela(f(), nomes[passo]).empty());
    f()->btnAvancar->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_EQ(gloTopo, 3);
  EXPECT_EQ(titulos[0].rfind("Tipo de atendimento", 0), 0u) << titulos[0];
  EXPECT_EQ(titulos[1].rfind("Plano e serviços", 0), 0u) << titulos[1];
  EXPECT_EQ(titulos[2].rfind("Aparelho", 0), 0u) << titulos[2];
  EXPECT_TRUE(pedidos.empty());
}

#include "tela_assistente_test.moc"
#include "tests/support/respondedor_dialogo.h"
