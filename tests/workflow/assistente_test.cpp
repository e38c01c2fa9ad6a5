// The wizard engine on a rules tree loaded from a real station database, driven through a screen
// without widgets: the selection slots, the current request, every action type, the moves along
// the history, the restart and the discard of the unfinished package.
#include "workflow/assistente.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "../database/banco_teste.h"
#include "foundation/pasta_programa.h"
#include "untScriptBanco.h"
#include "visao_falsa.h"
#include "workflow/acoes_assistente.h"
#include "workflow/pedido_atual.h"
#include "workflow/rotinas_assistente.h"
#include "workflow/untSequencia.h"
#include "workflow/untTelas.h"
#include "workflow/untZaltorFuncoes.h"

namespace {

namespace fs = std::filesystem;

std::string opcao(int codigo, const std::string& titulo, const std::string& mix = "") {
  return "INSERT INTO tab_opcoes (opc_codigo, opc_titulo, opc_tipo_mix) VALUES (" + std::to_string(codigo) + ", '" +
         titulo + "', " + (mix.empty() ? "NULL" : "'" + mix + "'") + ")";
}

std::string grupo(int codigo, const std::string& titulo, int quadrante, const std::string& tipo, int tela) {
  return "INSERT INTO tab_grupos (gru_codigo, gru_titulo, gru_quadrante, gru_tipo) VALUES (" + std::to_string(codigo) +
         ", '" + titulo + "', " + std::to_string(quadrante) + ", '" + tipo + "');" +
         "INSERT INTO tab_tela_grupo (teg_codigo, tel_codigo, gru_codigo) VALUES (" + std::to_string(codigo) + ", " +
         std::to_string(tela) + ", " + std::to_string(codigo) + ")";
}

std::string ligar(int grupo, int opcao, int ordem) {
  return "INSERT INTO tab_grupo_opcao (gro_codigo, gru_codigo, opc_codigo, opc_ordem) VALUES (" +
         std::to_string(opcao) + ", " + std::to_string(grupo) + ", " + std::to_string(opcao) + ", " +
         std::to_string(ordem) + ")";
}

std::string tela(int codigo, const std::string& titulo) {
  return "INSERT INTO tab_telas (tel_codigo, tel_titulo, tel_instrucoes, tel_linkzlt) VALUES (" +
         std::to_string(codigo) + ", '" + titulo + "', '', 'https://exemplo.test/" + std::to_string(codigo) + "')";
}

// Five screens in a path. Screen 1 holds a radio group, a check group and a mixed box (its type
// written in lower case); screens 2 to 5 a radio group each whose first option moves on.
std::vector<std::string> regras() {
  std::vector<std::string> r = {
      "INSERT INTO tab_regra (reg_codigo, reg_versao, reg_release, reg_build, reg_tela_ini, par_codigo) "
      "VALUES (1, 1, 0, 3, 1, 1)",
      "INSERT INTO tab_parametros (par_codigo, par_nome, par_imei) VALUES (1, 'Demo', True)",
      tela(1, "Atendimento"),
      grupo(10, "Tipo de cliente", 1, "RADIO", 1),
      opcao(101, "Pessoa física"),
      opcao(102, "Pessoa jurídica"),
      opcao(103, "Outro"),
      ligar(10, 101, 1),
      ligar(10, 102, 2),
      ligar(10, 103, 3),
      "INSERT INTO tab_opcao_acao (opa_codigo, opc_codigo, opa_acao, opa_tela_destino) VALUES (1, 101, 1, 2)",
      grupo(11, "Serviços", 2, "CHECK", 1),
      opcao(111, "Linha"),
      opcao(112, "Aparelho"),
      opcao(113, "Chip"),
      ligar(11, 111, 1),
      ligar(11, 112, 2),
      ligar(11, 113, 3),
      grupo(12, "Plano", 3, "Mix 1r..nc", 1),
      opcao(121, "Plano A", "RADIO"),
      opcao(122, "Plano B", "RADIO"),
      opcao(123, "Seguro", "CHECK"),
      ligar(12, 121, 1),
      ligar(12, 122, 2),
      ligar(12, 123, 3),
  };
  for (int t = 2; t <= 5; ++t) {
    r.push_back(tela(t, "Tela " + std::to_string(t)));
    r.push_back(grupo(t * 10, "Escolha " + std::to_string(t), 1, "RADIO", t));
    for (int o = 1; o <= 2; ++o) {
      r.push_back(opcao(t * 100 + o, "Opção " + std::to_string(o)));
      r.push_back(ligar(t * 10, t * 100 + o, o));
    }
  }
  return r;
}

TAcao acao(int tipo, int grupo, int opcao, int codigoAlvo = 0, int destino = 0, const std::string& mensagem = "") {
  TAcao a;
  a.Acao = tipo;
  a.Tela = 0;
  a.Grupo = grupo;
  a.Opcao = opcao;
  a.Pro.CodigoOpcao = codigoAlvo;
  a.Pro.TelaDestino = destino;
  a.Pro.Mensagem = mensagem;
  return a;
}

class Assistente : public ::testing::Test {
 protected:
  void SetUp() override {
    UsarEstacaoServidorPC(dir);
    ChaveDados = "frase de teste do assistente";
    ChaveBase = "frase base de teste";
    gloTelas.clear();
    std::vector<std::string> schema;
    MontarScriptBanco(schema);
    ASSERT_EQ(AbrirBancoEstacao("PC", ChaveDados, schema), "True");
    for (const std::string& sql : regras()) {
      std::string r;
      AlterarDB(nullptr, 1, "zaltor", gloArquivoLog,
                sql.find("tab_parametros") != std::string::npos ? ChaveBase : ChaveDados, sql, r);
      ASSERT_EQ(r, "True") << sql;
    }
    std::string r;
    CarregarTelas(nullptr, gloArquivoLog, "zaltor", r, &janela, &painel, &instrucoes, {});
    ASSERT_EQ(r, "True");
    ASSERT_EQ(gloTelas.size(), 5u);
    IniciarSequencia(static_cast<int>(gloTelas.size()), gloTelaInicial);
    IniciarSelecao();
    gloVisaoAssistente = &visao;
    visao.MostrarTela(gloTelas[0]);
    ResponderDialogos(pedidos, respostas);
    gloReaplicandoSelecao = false;
    gloRotinasAssistente = {};
    gloDiretorioExe = dir.file("programa") + "/";
    fs::create_directories(gloDiretorioExe);
    gloArquivoContrato.clear();
  }
  void TearDown() override {
    std::string r;
    InicializaDB(nullptr, true, 1, r);
    DefinirRespondedorDialogo(nullptr);
    gloVisaoAssistente = nullptr;
    gloRotinasAssistente = {};
    gloTelas.clear();
    gloSequencia.clear();
    gloTopo = 0;
  }

  TOpcao& op(int g, int o, int t = 0) { return gloTelas[t].Grupos[g].Opcoes[o]; }
  std::vector<int>& vagas(int g) { return gloSequencia[gloTopo].Grupos[g].Opcoes; }
  std::vector<int> selecionadas(int g, int t = 0) {
    std::vector<int> r;
    for (std::size_t o = 0; o < gloTelas[t].Grupos[g].Opcoes.size(); ++o)
      if (gloTelas[t].Grupos[g].Opcoes[o].Selecionada) r.push_back(static_cast<int>(o));
    return r;
  }
  std::string log() const {
    std::error_code ec;
    if (!fs::exists(gloArquivoLog, ec)) return {};
    return windows1252ToUtf8(readFileBytes(gloArquivoLog));
  }

  PortasLivresDB portasLivres;
  TempDir dir;
  QWidget janela, painel, instrucoes;
  VisaoFalsa visao;
  std::vector<PedidoDialogo> pedidos;
  std::deque<std::string> respostas;
};

// ---------------------------------------------------------------------------------------------
// Selection helpers

TEST(Selecao, MarkAndUnmarkSlots) {
  struct Caso {
    std::vector<int> antes;
    bool marcar;
    int opcao;
    std::vector<int> depois;
  } casos[] = {
      {{-1, -1, -1}, true, 2, {2, -1, -1}},
      {{2, -1, -1}, true, 0, {2, 0, -1}},   // marking order, not option order
      {{2, 0, -1}, true, 2, {2, 0, -1}},    // already marked
      {{2, 0, 1}, true, 3, {2, 0, 1}},      // no free slot
      {{-1, 0, -1}, true, 1, {1, 0, -1}},   // first free slot
      {{2, 0, -1}, false, 2, {-1, 0, -1}},  // the slot stays free, nothing moves up
      {{2, 0, -1}, false, 1, {2, 0, -1}},   // not marked
      {{}, true, 0, {}},
  };
  for (const Caso& c : casos) {
    TGrupoSeq g{c.antes};
    if (c.marcar)
      MarcarOpcao(g, c.opcao);
    else
      DesmarcarOpcao(g, c.opcao);
    EXPECT_EQ(g.Opcoes, c.depois) << (c.marcar ? "marcar " : "desmarcar ") << c.opcao;
  }
}

TEST(Selecao, CompareSelectionsAndTheFirstChange) {
  struct Caso {
    std::vector<int> a, b;
    std::string texto;
    int primeira;
  } casos[] = {
      {{0, 2, -1}, {2, 0, -1}, "()", -1},  // same choice in another slot order
      {{-1, -1}, {-1, -1}, "()", -1},       {{0, -1, -1}, {0, 2, -1}, "(2;)", 2},
      {{0, 2, -1}, {0, -1, -1}, "(2;)", 2}, {{1, 3, -1}, {3, 0, 4}, "(1;0;4;)", 1},
      {{10, -1}, {-1, -1}, "(10;)", 10},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(CompararSelecao(c.a, c.b), c.texto);
    EXPECT_EQ(PrimeiraDiferenca(CompararSelecao(c.a, c.b)), c.primeira) << c.texto;
  }
}

TEST(Selecao, NthOccurrence) {
  const std::string longe = "a;" + std::string(300, 'x') + ";";
  struct Caso {
    std::string procura, texto;
    int n, posicao;
  } casos[] = {
      {";", "(2;5;7;)", 1, 3},
      {";", "(2;5;7;)", 3, 7},
      {";", "(2;5;7;)", 4, 0},  // fewer occurrences than asked
      {";", "(2;5;7;)", 0, 0},
      {"ab", "abab ab", 3, 6},
      {"aa", "aaaa", 2, 3},  // the search goes on after the whole occurrence
      {"", "abc", 1, 0},
      {";", "sem", 1, 0},
      {"ç", "ação;ção", 2, 6},  // positions count characters, not bytes
      {";", longe, 2, 0},       // the second one stands past the 255 characters after the first
      {";", "a;" + std::string(254, 'x') + ";", 2, 257},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(PosicaoOcorrencia(c.procura, c.texto, c.n), c.posicao) << c.procura << " em " << c.texto << " n=" << c.n;
}

// ---------------------------------------------------------------------------------------------
// The current request

TEST(PedidoAtual, MergeRulesInOrder) {
  TOpcao a;  // says everything
  a.TipoPessoa = "F";
  a.TipoOperacao = "C";
  a.TipoCanal = "IMEI";
  a.ExigeAcesso = 1;
  a.ExigeCpfCnpj = 1;
  a.ExigeCodPromocao = 0;
  a.ExigeProtocolo = 1;
  a.ExigePdvDig = 0;
  a.ExigePdvCom = 1;
  a.ExigeRG = 1;
  a.Etapa = 0;
  a.ExigeAcaoMarketing = 7;
  a.ExigeAcesso2 = 1;
  a.LabelCompAcesso = "Linha";
  a.LabelCompAcesso2 = "Outra";
  a.QtdMaxAcesso = 5;

  TOpcao b;  // says little: -1, empty and 0 leave the earlier values
  b.TipoCanal = "VOZ";
  b.ExigeRG = 0;
  b.ExigeAcesso = 2;  // neither 0 nor 1
  b.Etapa = 3;
  b.ExigeAcaoMarketing = 9;

  TOpcao c;  // takes action 7 out again
  c.ExigeAcaoMarketing = -7;

  gloTipoPessoa = "J";
  gloQtdMaxAcesso = 2;
  gloQuantidade = 1;
  ReiniciarPedidoAtual(false);
  EXPECT_EQ(gloTipoPessoa, "J");  // texts and quantities are not reset
  EXPECT_EQ(gloQtdMaxAcesso, 2);
  EXPECT_EQ(gloExigeRG, -1);
  EXPECT_EQ(gloQtdAcoesMarketingExigidas, 0);

  MesclarOpcaoPedido(a);
  MesclarOpcaoPedido(b);
  MesclarOpcaoPedido(c);

  struct Valor {
    const char* nome;
    int obtido, esperado;
  } inteiros[] = {
      {"gloExigeAcesso", gloExigeAcesso, 1},
      {"gloExigeCpfCnpj", gloExigeCpfCnpj, 1},
      {"gloExigeCodPromocao", gloExigeCodPromocao, 0},
      {"gloExigeProtocolo", gloExigeProtocolo, 1},
      {"gloExigePdvDig", gloExigePdvDig, 0},
      {"gloExigePdvCom", gloExigePdvCom, 1},
      {"gloExigeRG", gloExigeRG, 0},
      {"gloEtapa", gloEtapa, 3},
      {"gloExigeAcesso2", gloExigeAcesso2, 1},
      {"gloQtdMaxAcesso", gloQtdMaxAcesso, 5},
      {"gloQuantidade", gloQuantidade, 5},
      {"gloQtdAcoesMarketingExigidas", gloQtdAcoesMarketingExigidas, 2},
      {"gloUsaIMEI", gloUsaIMEI, 0},  // "VOZ" came last
  };
  for (const Valor& v : inteiros) EXPECT_EQ(v.obtido, v.esperado) << v.nome;
  EXPECT_EQ(gloTipoPessoa, "F");
  EXPECT_EQ(gloTipoOperacao, "C");
  EXPECT_EQ(gloTipoCanal, "VOZ");
  EXPECT_EQ(gloLabelCompAcesso, "Linha");
  EXPECT_EQ(gloLabelCompAcesso2, "Outra");
  EXPECT_EQ(gloAcoesMarketingExigidas[0], -1);  // 7 taken out, its position stays used
  EXPECT_EQ(gloAcoesMarketingExigidas[1], 9);
  EXPECT_EQ(gloAcoesMarketingExigidas[2], -1);

  // A new request: the requirements start again, the texts and quantities stay.
  ReiniciarPedidoAtual(true);
  MesclarOpcaoPedido(TOpcao{});
  EXPECT_TRUE(gloUsaIMEI);
  EXPECT_EQ(gloExigeAcesso, -1);
  EXPECT_EQ(gloEtapa, -1);
  EXPECT_EQ(gloLabelCompAcesso, "");
  EXPECT_EQ(gloTipoOperacao, "C");
  EXPECT_EQ(gloQtdMaxAcesso, 5);
  EXPECT_EQ(gloAcoesMarketingExigidas[1], -1);
}

TEST(PedidoAtual, TheMarketingListHoldsAHundredCodes) {
  ReiniciarPedidoAtual(false);
  TOpcao o;
  for (int i = 0; i < 105; ++i) {
    o.ExigeAcaoMarketing = 1000 + i;
    MesclarOpcaoPedido(o);
  }
  EXPECT_EQ(gloQtdAcoesMarketingExigidas, 100);
  EXPECT_EQ(gloAcoesMarketingExigidas[99], 1099);
}

TEST_F(Assistente, TheRequestMergesTheChosenVisibleOptionsOfTheWholeHistory) {
  op(0, 0).ExigeRG = 1;
  op(0, 0).LabelCompAcesso = "primeira";
  op(1, 1).ExigeRG = 0;  // chosen later in the same screen: overrides
  op(1, 1).Selecionada = true;
  op(1, 2).Selecionada = true;  // chosen but hidden: left out
  op(1, 2).Visivel = false;
  op(1, 2).ExigeCpfCnpj = 1;
  op(2, 0).Selecionada = false;  // not chosen: left out
  op(2, 0).Etapa = 4;
  op(0, 0).Selecionada = true;
  op(0, 0, 1).Selecionada = true;
  op(0, 0, 1).LabelCompAcesso = "segunda";
  op(0, 0, 1).TipoCanal = "SMS";
  ASSERT_TRUE(MudarTela(2));

  std::vector<int> mescladas;
  MesclarPedidoAtual([&](const TOpcao& o) { mescladas.push_back(o.Codigo); });
  EXPECT_EQ(mescladas, (std::vector<int>{101, 112, 201}));
  EXPECT_EQ(gloExigeRG, 0);
  EXPECT_EQ(gloExigeCpfCnpj, -1);
  EXPECT_EQ(gloEtapa, -1);
  EXPECT_EQ(gloLabelCompAcesso, "segunda");
  EXPECT_FALSE(gloUsaIMEI);  // par_imei is set, the channel "SMS" clears it

  op(0, 0, 1).TipoCanal.clear();
  MesclarPedidoAtual();
  EXPECT_TRUE(gloUsaIMEI);  // par_imei read afresh

  // Going back leaves the later screen out.
  VoltarTela();
  MesclarPedidoAtual();
  EXPECT_EQ(gloLabelCompAcesso, "primeira");

  // par_imei unreadable: false.
  std::string r;
  AlterarDB(nullptr, 1, "zaltor", gloArquivoLog, ChaveBase, "DROP TABLE tab_parametros", r);
  ASSERT_EQ(r, "True");
  MesclarPedidoAtual();
  EXPECT_FALSE(gloUsaIMEI);
}

// ---------------------------------------------------------------------------------------------
// Option clicks

TEST_F(Assistente, ClicksRecordTheChoiceOfEachGroupKind) {
  // Radio group: slot 0 and the flags follow the selected item.
  visao.Clicar(0, 2);
  EXPECT_EQ(selecionadas(0), (std::vector<int>{2}));
  EXPECT_EQ(vagas(0), (std::vector<int>{2, -1, -1}));
  visao.Clicar(0, 1);
  EXPECT_EQ(selecionadas(0), (std::vector<int>{1}));
  EXPECT_EQ(vagas(0)[0], 1);

  // Check group: the slots hold the checked items in the order they were checked.
  visao.Clicar(1, 2);
  visao.Clicar(1, 0);
  EXPECT_EQ(selecionadas(1), (std::vector<int>{0, 2}));
  EXPECT_EQ(vagas(1), (std::vector<int>{2, 0, -1}));
  visao.Clicar(1, 2, false);
  EXPECT_EQ(vagas(1), (std::vector<int>{-1, 0, -1}));

  // Mixed box (its type written in lower case): every checked and visible control counts.
  visao.Clicar(2, 1);  // the second radio button unchecks the first
  visao.Clicar(2, 2);
  EXPECT_EQ(selecionadas(2), (std::vector<int>{1, 2}));
  EXPECT_EQ(vagas(2), (std::vector<int>{1, 2, -1}));
}

TEST_F(Assistente, ClickingAHiddenControlChangesNothing) {
  visao.grupos[2].controles[2].visivel = false;
  visao.Clicar(2, 2);
  EXPECT_TRUE(selecionadas(2).empty());
  visao.grupos[0].visivel = false;
  visao.Clicar(0, 2);
  EXPECT_TRUE(selecionadas(0).empty());
}

TEST_F(Assistente, UncheckingACheckOptionRunsItsActionsButNotType1) {
  op(1, 1).Acoes = {acao(0, 1, 1, 0, 0, "Aparelho escolhido."), acao(1, 1, 1, 0, 3)};
  // The message shows only while the option is chosen; the screen is never shown again here.
  visao.Clicar(1, 1);
  visao.Clicar(1, 1, false);
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem, "Aparelho escolhido.");
  op(1, 1).Acoes = {acao(7, 1, 1, 111)};
  visao.Clicar(1, 0);
  visao.Clicar(1, 1);
  visao.Clicar(1, 1, false);  // unchecking runs the action too
  EXPECT_FALSE(visao.grupos[1].controles[0].habilitado);
  EXPECT_EQ(visao.telasMostradas.size(), 1u);
}

TEST_F(Assistente, ARadioClickSkipsTypes1And8) {
  gloRotinasAssistente.PreencherContrato = [](const DadosContrato&) {
    ADD_FAILURE() << "contract opened by a click";
    return true;
  };
  op(0, 1).Acoes = {acao(8, 0, 1, 0, 0), acao(1, 0, 1, 0, 3), acao(0, 0, 1, 0, 0, "Jurídica")};
  visao.Clicar(0, 1);
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(visao.telasMostradas.size(), 1u);
}

}  // namespace
