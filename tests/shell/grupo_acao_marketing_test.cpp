// The marketing-action group on the main form, offscreen, against the archive stand-in as the
// query service: the count and page requests, the list, the promotional-code edit, the area-code
// question and its back move.
#include "shell/grupos/grupo_acao_marketing.h"

#include <QComboBox>
#include <QLabel>
#include <QScrollArea>

#include "platform/ui/mask_edit.h"
#include "shell/grupos/montar_grupo.h"
#include "shell/tela_assistente.h"
#include "tests/shell/indexacao_teste.h"
#include "tests/workflow/captura_tela.h"

namespace {

using indexacao_teste::Indexacao;

class GrupoAcaoMarketing : public Indexacao {
 protected:
  void SetUp() override {
    Indexacao::SetUp();
    InstalarGrupoAcaoMarketing();
    grupo.Codigo = 40;
    grupo.Titulo = "Promoções";
    grupo.Quadrante = 1;
    grupo.Tipo = "AcaoMarketing";
    grupo.LabelConsulta = "Promoções";
    grupo.Consulta = 12;
    gloAcoesMarketingExigidas[0] = 12;
    gloQtdAcoesMarketingExigidas = 1;
  }

  TGrupoAcaoMarketing* montar() {
    return dynamic_cast<TGrupoAcaoMarketing*>(MontarGrupo(grupo, 0, frmZaltorQZ->sbxCentral->widget()));
  }

  std::vector<std::string> itens(TGrupoAcaoMarketing* g) {
    std::vector<std::string> r;
    for (int i = 0; i < g->cbxAcoes()->count(); ++i) r.push_back(g->cbxAcoes()->itemText(i).toStdString());
    return r;
  }

  TGrupo grupo;
};

TEST_F(GrupoAcaoMarketing, QuatroControlesNaOrdem) {
  auto* g = montar();
  ASSERT_NE(g, nullptr);
  const QObjectList filhos = g->children();
  ASSERT_GE(filhos.size(), 4);
  EXPECT_EQ(filhos[0], g->lblLista());
  EXPECT_EQ(filhos[1], g->cbxAcoes());
  EXPECT_EQ(filhos[2], g->lblCodigo());
  EXPECT_EQ(filhos[3], g->edtCodigo());
  EXPECT_EQ(g->lblLista()->text().toStdString(), "Lista de Promoções");
  EXPECT_EQ(g->lblCodigo()->text().toStdString(), "Código Promocional");
  EXPECT_EQ(g->lblLista()->pos(), QPoint(28, 5));
  EXPECT_EQ(g->cbxAcoes()->y(), g->lblLista()->y() + g->lblLista()->height() + 3);
  EXPECT_EQ(g->edtCodigo()->width(), 150);
  EXPECT_TRUE(g->lblCodigo()->isHidden());
  EXPECT_TRUE(g->edtCodigo()->isHidden());
}

// No package row: the list stays empty and disabled and nothing is asked.
TEST_F(GrupoAcaoMarketing, SemPacoteNenhumaRequisicao) {
  respostasScript("consulta * ok:0|1|\n");
  auto* g = montar();
  EXPECT_FALSE(g->cbxAcoes()->isEnabled());
  EXPECT_EQ(g->cbxAcoes()->count(), 0);
  EXPECT_TRUE(consultas().empty());
}

// Pages 0 to 3: three page requests of 200 actions each, in order; the list holds every item and
// the earlier choice of the group is gone.
TEST_F(GrupoAcaoMarketing, PaginasDaContagem) {
  criarPacote(7);
  criarAcesso(7, "2199998888");
  sql("INSERT INTO tab_acao_marketing VALUES(7, 12, 3, 'ANTIGO')");
  sql("INSERT INTO tab_acao_marketing VALUES(7, 13, 4, 'OUTRO')");
  gloCodigoPromocao = " PROMO9 ";
  gloTipoOperacao = "CP";
  respostasScript(
      "consulta total=sim ok:0|3|\n"
      "consulta vlrInicial=0 ok:77_2-Bônus 10GB|5_1-Minutos|\n"
      "consulta vlrInicial=200 Erro na página\n"
      "consulta vlrInicial=400 ok:9_0-Sem código|X_1-Código ruim|resto\n");
  frmZaltorQZ->lblMontandoTela->setText("Montando Tela");
  auto* g = montar();

  const auto r = consultas();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].body, std::string(indexacao_teste::kPrefixo) +
                           "regra=1.0.3&total=sim&cod=12&vlrDDD=21&vlrCOD=PROMO9&vlrOPR=CP");
  const std::pair<const char*, const char*> faixas[] = {{"0", "200"}, {"200", "400"}, {"400", "600"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r[i + 1].value("vlrInicial"), faixas[i].first);
    EXPECT_EQ(r[i + 1].value("vlrFinal"), faixas[i].second);
    EXPECT_EQ(r[i + 1].value("vlrCOD"), "PROMO9");
    EXPECT_EQ(r[i + 1].value("vlrDDD"), "21");
    EXPECT_EQ(r[i + 1].value("cod"), "12");
    EXPECT_EQ(r[i + 1].value("usr"), "zaltor");
  }
  EXPECT_EQ(itens(g), (std::vector<std::string>{"Bônus 10GB", "Minutos", "Sem código"}));
  ASSERT_EQ(gloAcoesMarketing.size(), 3u);
  EXPECT_EQ(gloAcoesMarketing[0].Codigo, "77");
  EXPECT_TRUE(g->cbxAcoes()->isEnabled());
  EXPECT_EQ(g->cbxAcoes()->currentIndex(), -1);
  EXPECT_NE(log().find("X_1-Código ruim"), std::string::npos);
  EXPECT_EQ(frmZaltorQZ->lblMontandoTela->text().toStdString(), "Montando Tela");
  // Only this group's earlier choice is removed.
  EXPECT_EQ(linhas("SELECT amk_consulta_oracle FROM tab_acao_marketing WHERE amk_pacote = 7", {"amk_consulta_oracle"}),
            (std::vector<std::vector<std::string>>{{"13"}}));

  // Choosing an action shows the code edit for types 1 and 2 only, emptied each time.
  g->cbxAcoes()->setCurrentIndex(0);
  EXPECT_FALSE(g->edtCodigo()->isHidden());
  EXPECT_FALSE(g->lblCodigo()->isHidden());
  EXPECT_EQ(g->edtCodigo()->property("Tag").toInt(), 2);
  g->edtCodigo()->setText("ABC");
  g->cbxAcoes()->setCurrentIndex(1);
  EXPECT_EQ(g->edtCodigo()->property("Tag").toInt(), 1);
  EXPECT_TRUE(g->edtCodigo()->text().isEmpty());
  EXPECT_FALSE(g->edtCodigo()->isHidden());
  g->cbxAcoes()->setCurrentIndex(2);
  EXPECT_EQ(g->edtCodigo()->property("Tag").toInt(), 0);
  EXPECT_TRUE(g->edtCodigo()->isHidden());
  EXPECT_TRUE(g->lblCodigo()->isHidden());
}

// A failed statement before the request is fatal and nothing is asked.
TEST_F(GrupoAcaoMarketing, FalhaDoBancoEncerraOPrograma) {
  criarPacote(7);
  sql("DROP TABLE tab_acao_marketing");
  EXPECT_THROW(montar(), os::ProcessEndRequested);
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_TRUE(consultas().empty());
}

TEST_F(GrupoAcaoMarketing, PaginasIguaisNenhumaPagina) {
  criarPacote(7);
  respostasScript("consulta total=sim ok:2|2|\n");
  auto* g = montar();
  const auto r = consultas();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].value("vlrDDD"), "");
  EXPECT_EQ(r[0].field("vlrCOD"), nullptr);
  EXPECT_EQ(g->cbxAcoes()->count(), 0);
  EXPECT_FALSE(g->cbxAcoes()->isEnabled());
}

// A count whose page numbers are not integers is a failed reply: logged, no page asked, and the
// move that led here is repeated.
TEST_F(GrupoAcaoMarketing, ContagemNaoNumericaFalha) {
  criarPacote(7);
  respostasScript("consulta total=sim ok:0|três|\n");
  gloBotaoAcionado = "btnAvancar";
  auto* g = montar();
  EXPECT_EQ(consultas().size(), 1u);
  EXPECT_EQ(g->cbxAcoes()->count(), 0);
  EXPECT_NE(log().find("sem páginas numéricas"), std::string::npos);
  EXPECT_EQ(gloRecuoStatus, 2);  // the forward move is repeated
}

// A group whose query code no chosen option asks for repeats the move without asking anything.
TEST_F(GrupoAcaoMarketing, ConsultaNaoExigidaRepeteMovimento) {
  criarPacote(7);
  gloAcoesMarketingExigidas.fill(-1);
  gloBotaoAcionado = "btnVoltar";
  gloRecuoStatus = 2;
  montar();
  EXPECT_TRUE(consultas().empty());
  EXPECT_EQ(gloRecuoStatus, 1);
}

// No promotion for the area code: the operator may go back to the access and CPF screen; the
// back move runs once the build has returned.
TEST_F(GrupoAcaoMarketing, SemPromocaoParaODDD) {
  criarPacote(7);
  criarAcesso(7, "4133332222");
  respostasScript("consulta total=sim Nenhuma promoção para o DDD informado\n");
  // Two screens in the history; the second is shown.
  TTela t1, t2;
  t1.Codigo = 1;
  t1.Titulo = "Dados";
  t2.Codigo = 2;
  t2.Titulo = "Promoções";
  gloTelas = {t1, t2};
  IniciarSequencia(2, 1);
  MudarTela(2);
  ASSERT_EQ(gloTopo, 1);

  respostas = {"mrNo"};
  gloBotaoAcionado.clear();
  montar();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem,
            "Não foi possível encontrar Promoção para o DDD: 41.\r\nDeseja voltar a tela de Linha/CPF?");
  EXPECT_EQ(pedidos[0].Botoes, (std::vector<TBotaoDialogo>{bdSim, bdNao}));
  QCoreApplication::processEvents();
  EXPECT_EQ(gloTopo, 1);  // Não: no move to repeat, the screen stays

  respostas = {"mrYes"};
  gloRecuoStatus = 2;
  montar();
  EXPECT_EQ(gloTopo, 1);  // not yet: the back move waits for the build to return
  EXPECT_EQ(gloRecuoStatus, 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(gloTopo, 0);
}

TEST_F(GrupoAcaoMarketing, ServicoForaDoArRepeteMovimento) {
  criarPacote(7);
  gloUrlConsulta = "https://127.0.0.1:1/consulta?";
  gloBotaoAcionado = "btnAvancar";
  auto* g = montar();
  EXPECT_EQ(g->cbxAcoes()->count(), 0);
  EXPECT_TRUE(pedidos.empty());
  EXPECT_EQ(gloRecuoStatus, 2);
}

// The marketing screen with an action that asks for a promotional code.
TEST_F(GrupoAcaoMarketing, CapturaDaTela) {
  criarPacote(7);
  criarAcesso(7, "1199998888");
  respostasScript(
      "consulta total=sim ok:0|1|\n"
      "consulta vlrInicial=0 ok:77_2-Bônus de 10GB na recarga|5_1-Minutos ilimitados|9_0-Sem ação|\n");
  TTela tela;
  tela.Codigo = 5;
  tela.Titulo = "Ação de Marketing";
  tela.Versao = "V.1.0.3 Homologação";
  tela.Instrucoes = {"Escolha a promoção oferecida ao cliente."};
  tela.Grupos = {grupo};
  gloTelas = {tela};
  IniciarSequencia(1, 5);
  frmZaltorQZ->resize(TfrmZaltorQZ::kLarguraCliente, TfrmZaltorQZ::kAlturaCliente);
  frmZaltorQZ->show();
  MostrarPrimeiraTela(0);
  QCoreApplication::processEvents();
  auto* g = dynamic_cast<TGrupoAcaoMarketing*>(frmZaltorQZ->Assistente()->Grupo(0));
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->cbxAcoes()->count(), 3);
  g->cbxAcoes()->setCurrentIndex(0);
  g->edtCodigo()->setText("VERAO2026");
  QCoreApplication::processEvents();
  EXPECT_FALSE(g->edtCodigo()->isHidden());
  EXPECT_FALSE(SalvarCapturaTela(frmZaltorQZ, "acao-marketing").empty());
}

}  // namespace

namespace {

// The screen validation reads the chosen action through the routine table: a type-2 action needs
// its code; the choice is stored with the action's code.
TEST_F(GrupoAcaoMarketing, ValidacaoGravaAAcaoEscolhida) {
  InstalarGrupoIndexador();
  InstalarValidarTela(Rotinas());
  grupo.Tipo = "ACAOMARKETING";  // the validation compares the type exactly
  criarPacote(7);
  criarAcesso(7, "1199998888");
  respostasScript(
      "consulta total=sim ok:0|1|\n"
      "consulta vlrInicial=0 ok:77_2-Bônus|5_0-Minutos|\n");
  TTela tela;
  tela.Codigo = 5;
  tela.Titulo = "Ação de Marketing";
  tela.Grupos = {grupo};
  TTela seguinte;
  seguinte.Codigo = 6;
  seguinte.Titulo = "Digitalização";
  gloTelas = {tela, seguinte};
  IniciarSequencia(2, 5);
  frmZaltorQZ->show();
  MostrarPrimeiraTela(0);
  QCoreApplication::processEvents();
  auto* g = dynamic_cast<TGrupoAcaoMarketing*>(frmZaltorQZ->Assistente()->Grupo(0));
  ASSERT_NE(g, nullptr);
  TAcao acao;
  acao.Acao = 5;
  acao.Tela = 0;
  acao.Grupo = 0;
  acao.Pro.TelaDestino = 6;

  g->cbxAcoes()->setCurrentIndex(0);
  pedidos.clear();
  EXPECT_FALSE(Rotinas().AcaoValidarTela(acao));
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem, "É obrigatório o preenchimento do \"Código Promocional\".");

  g->edtCodigo()->setText("VERAO");
  EXPECT_TRUE(Rotinas().AcaoValidarTela(acao));
  EXPECT_EQ(linhas("SELECT * FROM tab_acao_marketing WHERE amk_pacote = 7",
                   {"amk_consulta_oracle", "amk_codigo", "amk_codigo_promocional"}),
            (std::vector<std::vector<std::string>>{{"12", "77", "VERAO"}}));
  EXPECT_EQ(gloTopo, 1);
}

}  // namespace
