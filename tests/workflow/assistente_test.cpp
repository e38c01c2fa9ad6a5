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

#include "database/manutencao_db.h"
#include "database/script_banco.h"
#include "database/sql_texto.h"
#include "foundation/pasta_programa.h"
#include "tests/support/banco_teste.h"
#include "tests/support/relogio_falso.h"
#include "tests/support/respondedor_dialogo.h"
#include "tests/workflow/regras_teste.h"
#include "tests/workflow/visao_falsa.h"
#include "workflow/acoes_assistente.h"
#include "workflow/atendimento.h"
#include "workflow/estado_conexao.h"
#include "workflow/rotinas_assistente.h"
#include "workflow/sequencia.h"
#include "workflow/telas.h"
#include "workflow/threads_envio.h"
#include "workflow/untZaltorFuncoes.h"

namespace {

namespace fs = std::filesystem;
using namespace regras_teste;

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
    CarregarTelas(nullptr, gloArquivoLog, "zaltor", r, {});
    ASSERT_EQ(r, "True");
    ASSERT_EQ(gloTelas.size(), 5u);
    IniciarSequencia(static_cast<int>(gloTelas.size()), gloTelaInicial);
    IniciarSelecao();
    gloVisaoAssistente = &visao;
    visao.MostrarTela(gloTelas[0]);
    ResponderDialogos(pedidos, respostas);
    gloReaplicandoSelecao = false;
    Rotinas() = {};
    gloDiretorioExe = dir.file("programa") + "/";
    fs::create_directories(gloDiretorioExe);
    gloArquivoContrato.clear();
  }
  void TearDown() override {
    std::string r;
    InicializaDB(nullptr, true, 1, r);
    DefinirRespondedorDialogo(nullptr);
    gloVisaoAssistente = nullptr;
    Rotinas() = {};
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
  // The rules' flags as loaded and the first screen built afresh.
  void reiniciarTela() {
    for (TTela& t : gloTelas)
      for (TGrupo& g : t.Grupos)
        for (TOpcao& o : g.Opcoes) {
          o.Visivel = true;
          o.Selecionada = false;
        }
    visao.MostrarTela(gloTelas[0]);
    IniciarSelecao();
  }
  std::string log() const {
    std::error_code ec;
    if (!fs::exists(gloArquivoLog, ec)) return {};
    return windows1252ToUtf8(readFileBytes(gloArquivoLog));
  }

  PortasDBTeste portasLivres;
  TempDir dir;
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
  atendimentoAtual.Pedido.Reiniciar(false);
  EXPECT_EQ(gloTipoPessoa, "J");  // texts and quantities are not reset
  EXPECT_EQ(gloQtdMaxAcesso, 2);
  EXPECT_EQ(gloExigeRG, -1);
  EXPECT_EQ(gloQtdAcoesMarketingExigidas, 0);

  atendimentoAtual.Pedido.Mesclar(a);
  atendimentoAtual.Pedido.Mesclar(b);
  atendimentoAtual.Pedido.Mesclar(c);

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
  atendimentoAtual.Pedido.Reiniciar(true);
  atendimentoAtual.Pedido.Mesclar(TOpcao{});
  EXPECT_TRUE(gloUsaIMEI);
  EXPECT_EQ(gloExigeAcesso, -1);
  EXPECT_EQ(gloEtapa, -1);
  EXPECT_EQ(gloLabelCompAcesso, "");
  EXPECT_EQ(gloTipoOperacao, "C");
  EXPECT_EQ(gloQtdMaxAcesso, 5);
  EXPECT_EQ(gloAcoesMarketingExigidas[1], -1);
}

TEST(PedidoAtual, TheMarketingListHoldsAHundredCodes) {
  atendimentoAtual.Pedido.Reiniciar(false);
  TOpcao o;
  for (int i = 0; i < 105; ++i) {
    o.ExigeAcaoMarketing = 1000 + i;
    atendimentoAtual.Pedido.Mesclar(o);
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
  atendimentoAtual.MesclarPedido([&](const TOpcao& o) { mescladas.push_back(o.Codigo); });
  EXPECT_EQ(mescladas, (std::vector<int>{101, 112, 201}));
  EXPECT_EQ(gloExigeRG, 0);
  EXPECT_EQ(gloExigeCpfCnpj, -1);
  EXPECT_EQ(gloEtapa, -1);
  EXPECT_EQ(gloLabelCompAcesso, "segunda");
  EXPECT_FALSE(gloUsaIMEI);  // par_imei is set, the channel "SMS" clears it

  op(0, 0, 1).TipoCanal.clear();
  atendimentoAtual.MesclarPedido();
  EXPECT_TRUE(gloUsaIMEI);  // par_imei read afresh

  // Going back leaves the later screen out.
  VoltarTela();
  atendimentoAtual.MesclarPedido();
  EXPECT_EQ(gloLabelCompAcesso, "primeira");

  // par_imei unreadable: false.
  std::string r;
  AlterarDB(nullptr, 1, "zaltor", gloArquivoLog, ChaveBase, "DROP TABLE tab_parametros", r);
  ASSERT_EQ(r, "True");
  atendimentoAtual.MesclarPedido();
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
  Rotinas().PreencherContratoVexa = [](const DadosContrato&) {
    ADD_FAILURE() << "contract opened by a click";
    return true;
  };
  op(0, 1).Acoes = {acao(8, 0, 1, 0, 0), acao(1, 0, 1, 0, 3), acao(0, 0, 1, 0, 0, "Jurídica")};
  visao.Clicar(0, 1);
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(visao.telasMostradas.size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Actions

TEST_F(Assistente, MessageShowsOnlyForAChosenOption) {
  ExecutarAcao(acao(0, 0, 1, 0, 0, "Confira o CNPJ."));
  EXPECT_TRUE(pedidos.empty());
  op(0, 1).Selecionada = true;
  ExecutarAcao(acao(0, 0, 1, 0, 0, "Confira o CNPJ."));
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Caption, "Zaltor QZ - Atenção");
  EXPECT_EQ(pedidos[0].Mensagem, "Confira o CNPJ.");
  EXPECT_EQ(pedidos[0].Botoes, (std::vector<TBotaoDialogo>{bdOk}));
  EXPECT_EQ(pedidos[0].Icone, idInformacao);
}

TEST_F(Assistente, ShowScreenRebuildsTheActionsOwnScreen) {
  ExecutarAcao(acao(1, 0, 0, 0, 3));
  EXPECT_EQ(visao.telasMostradas, (std::vector<int>{1, 1}));
  EXPECT_EQ(gloTopo, 0);  // moving to the target is the forward move's business
}

TEST_F(Assistente, HidingAnOptionByGroupKind) {
  struct Caso {
    const char* nome;
    int grupo, alvo;       // group and option index of the target
    int selecionadoAntes;  // radio: the selected item before
    bool marcadoAntes;     // check and mix: the target's control before
    int selecionadoDepois;
    bool marcadoDepois;
  } casos[] = {
      {"radio, the selected item", 0, 1, 1, false, 0, false},
      {"radio, the first item selected", 0, 0, 0, false, 1, false},
      {"radio, another item", 0, 2, 1, false, 1, false},
      {"check, checked", 1, 1, -1, true, -1, false},
      {"mix, checked: the control keeps its check", 2, 2, -1, true, -1, true},
  };
  for (const Caso& c : casos) {
    reiniciarTela();
    auto& g = visao.grupos[c.grupo];
    if (c.grupo == 0) g.selecionado = c.selecionadoAntes;
    g.controles[c.alvo].marcado = c.marcadoAntes;
    op(c.grupo, c.alvo).Selecionada = true;
    const int codigo = op(c.grupo, c.alvo).Codigo;

    ExecutarAcao(acao(2, 1, 0, codigo));
    EXPECT_FALSE(g.controles[c.alvo].visivel) << c.nome;
    EXPECT_EQ(g.ajustes, 1) << c.nome;
    if (c.grupo == 0)
      EXPECT_EQ(g.selecionado, c.selecionadoDepois) << c.nome;
    else
      EXPECT_EQ(g.controles[c.alvo].marcado, c.marcadoDepois) << c.nome;
    EXPECT_FALSE(op(c.grupo, c.alvo).Visivel) << c.nome;
    EXPECT_FALSE(op(c.grupo, c.alvo).Selecionada) << c.nome;
  }
}

TEST_F(Assistente, AGroupWhoseOptionsAreAllHiddenDisappears) {
  for (int codigo : {111, 112}) ExecutarAcao(acao(2, 0, 0, codigo));
  EXPECT_TRUE(visao.grupos[1].visivel);
  ExecutarAcao(acao(2, 0, 0, 113));
  EXPECT_FALSE(visao.grupos[1].visivel);
  ExecutarAcao(acao(3, 0, 0, 112));
  EXPECT_TRUE(visao.grupos[1].visivel);
}

TEST_F(Assistente, ShowingAnOptionByGroupKind) {
  // Radio group: shown, enabled and the first visible item selected, without a click.
  ExecutarAcao(acao(2, 1, 0, 101));
  visao.grupos[0].controles[0].habilitado = false;
  visao.grupos[0].selecionado = 2;
  op(0, 0).Acoes = {acao(0, 0, 0, 0, 0, "Física")};
  ExecutarAcao(acao(3, 1, 0, 101));
  EXPECT_TRUE(visao.grupos[0].controles[0].visivel);
  EXPECT_TRUE(visao.grupos[0].controles[0].habilitado);
  EXPECT_EQ(visao.grupos[0].selecionado, 0);
  EXPECT_TRUE(op(0, 0).Visivel);
  EXPECT_FALSE(op(0, 0).Selecionada);
  EXPECT_TRUE(pedidos.empty());

  // Check group: shown and enabled, nothing checked.
  ExecutarAcao(acao(2, 0, 0, 113));
  visao.grupos[1].controles[2].habilitado = false;
  ExecutarAcao(acao(3, 0, 0, 113));
  EXPECT_TRUE(visao.grupos[1].controles[2].visivel);
  EXPECT_TRUE(visao.grupos[1].controles[2].habilitado);
  EXPECT_FALSE(visao.grupos[1].controles[2].marcado);

  // Mixed box, a radio button: the first visible control is checked and clicked, so its choice is
  // recorded and its actions run.
  op(2, 0).Acoes = {acao(0, 2, 0, 0, 0, "Plano A")};
  ExecutarAcao(acao(2, 0, 0, 122));
  visao.Clicar(2, 2);  // the insurance box checked (every click re-runs plan A's message), then
  visao.grupos[2].controles[0].marcado = false;  // plan A unchecked by hand
  pedidos.clear();
  ExecutarAcao(acao(3, 0, 0, 122));
  EXPECT_TRUE(visao.grupos[2].controles[1].visivel);
  EXPECT_TRUE(visao.grupos[2].controles[0].marcado);
  EXPECT_EQ(selecionadas(2), (std::vector<int>{0, 2}));
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem, "Plano A");

  // Mixed box, a check box: shown, nothing clicked.
  ExecutarAcao(acao(2, 0, 0, 123));
  ExecutarAcao(acao(3, 0, 0, 123));
  EXPECT_TRUE(visao.grupos[2].controles[2].visivel);
  EXPECT_EQ(pedidos.size(), 1u);
}

TEST_F(Assistente, EnablingAndDisabling) {
  visao.Clicar(1, 1);
  ExecutarAcao(acao(7, 0, 0, 112));
  EXPECT_FALSE(visao.grupos[1].controles[1].habilitado);
  EXPECT_FALSE(visao.grupos[1].controles[1].marcado);
  EXPECT_FALSE(op(1, 1).Selecionada);
  ExecutarAcao(acao(6, 0, 0, 112));
  EXPECT_TRUE(visao.grupos[1].controles[1].habilitado);
  EXPECT_FALSE(visao.grupos[1].controles[1].marcado);
  // A radio item disabled while selected loses the selection.
  ExecutarAcao(acao(7, 1, 0, 101));
  EXPECT_EQ(visao.grupos[0].selecionado, -1);
}

TEST_F(Assistente, AnUnknownTargetOrTypeChangesNothing) {
  visao.Clicar(1, 0);
  const auto antes = visao.grupos;
  for (int tipo : {2, 3, 4, 6, 7}) ExecutarAcao(acao(tipo, 1, 0, 999));
  ExecutarAcao(acao(9, 1, 0, 111));
  ExecutarAcao(acao(-1, 1, 0, 111));
  for (std::size_t g = 0; g < antes.size(); ++g)
    for (std::size_t c = 0; c < antes[g].controles.size(); ++c) {
      EXPECT_EQ(visao.grupos[g].controles[c].visivel, antes[g].controles[c].visivel);
      EXPECT_EQ(visao.grupos[g].controles[c].marcado, antes[g].controles[c].marcado);
      EXPECT_EQ(visao.grupos[g].controles[c].habilitado, antes[g].controles[c].habilitado);
    }
  EXPECT_EQ(selecionadas(1), (std::vector<int>{0}));
  EXPECT_FALSE(gloReaplicandoSelecao);
}

TEST_F(Assistente, ATogglePairInACheckGroupDoesNotLoop) {
  // 111 and 112 exclude each other; 112 also shows a message when its click runs.
  op(1, 0).Acoes = {acao(4, 1, 0, 112)};
  op(1, 1).Acoes = {acao(4, 1, 1, 111), acao(0, 1, 1, 0, 0, "Aparelho")};
  visao.Clicar(1, 1);  // 112 checked: 111 stays unchecked
  EXPECT_FALSE(visao.grupos[1].controles[0].marcado);
  EXPECT_TRUE(visao.grupos[1].controles[1].marcado);

  visao.Clicar(1, 0);  // 111 checked: 112 unchecked, its click runs its message but not its toggle
  EXPECT_TRUE(visao.grupos[1].controles[0].marcado);
  EXPECT_FALSE(visao.grupos[1].controles[1].marcado);
  EXPECT_EQ(selecionadas(1), (std::vector<int>{0}));
  EXPECT_EQ(vagas(1), (std::vector<int>{-1, 0, -1}));
  EXPECT_FALSE(gloReaplicandoSelecao);
  EXPECT_EQ(pedidos.size(), 1u);  // the message of the click on 112 itself

  visao.Clicar(1, 0, false);  // 111 unchecked: 112 checked again
  EXPECT_TRUE(visao.grupos[1].controles[1].marcado);
  EXPECT_EQ(selecionadas(1), (std::vector<int>{1}));
  EXPECT_EQ(pedidos.size(), 2u);
  EXPECT_FALSE(gloReaplicandoSelecao);
}

TEST_F(Assistente, AChainOfDoubledTogglesDoesNotLoopEither) {
  // 111 toggles 112, which toggles 113 twice, which toggles 111 twice. A skipped inner toggle
  // leaves the flag set, so the second one is skipped as well and the chain ends at once.
  op(1, 0).Acoes = {acao(4, 1, 0, 112)};
  op(1, 1).Acoes = {acao(4, 1, 1, 113), acao(4, 1, 1, 113)};
  op(1, 2).Acoes = {acao(4, 1, 2, 111), acao(4, 1, 2, 111)};
  visao.Clicar(1, 1);
  visao.Clicar(1, 0);
  EXPECT_TRUE(visao.grupos[1].controles[0].marcado);
  EXPECT_FALSE(visao.grupos[1].controles[1].marcado);
  EXPECT_FALSE(visao.grupos[1].controles[2].marcado);
  EXPECT_EQ(selecionadas(1), (std::vector<int>{0}));
  EXPECT_FALSE(gloReaplicandoSelecao);
}

TEST_F(Assistente, ToggleInARadioGroupAndWhileTheLayoutPassReapplies) {
  op(0, 0).Acoes = {acao(4, 0, 0, 103)};
  op(0, 2).Acoes = {acao(0, 0, 2, 0, 0, "Outro")};
  visao.Clicar(0, 0);
  EXPECT_EQ(visao.grupos[0].selecionado, 2);
  EXPECT_EQ(selecionadas(0), (std::vector<int>{2}));  // the target's click recorded it
  EXPECT_EQ(vagas(0)[0], 2);
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem, "Outro");
  EXPECT_FALSE(gloReaplicandoSelecao);

  // While the layout pass re-fires the click handlers, toggles are skipped and other actions
  // leave the flag set.
  gloReaplicandoSelecao = true;
  op(0, 0).Acoes = {acao(0, 0, 0, 0, 0, "Física"), acao(4, 0, 0, 103)};
  visao.Clicar(0, 0);
  EXPECT_EQ(visao.grupos[0].selecionado, 0);
  EXPECT_TRUE(gloReaplicandoSelecao);
  EXPECT_EQ(pedidos.size(), 2u);
  gloReaplicandoSelecao = false;
}

TEST_F(Assistente, AToggleAcrossGroupsIgnoresAnItemOutsideTheTarget) {
  visao.grupos[1].controles[0].marcado = true;
  TAcao a = acao(4, 0, 3, 111);  // owner at position 3: the check group has three items
  ExecutarAcao(a);
  EXPECT_TRUE(visao.grupos[1].controles[0].marcado);
  EXPECT_FALSE(gloReaplicandoSelecao);
  EXPECT_NE(log().find("ACAOINVERTEROPCAO=> Item 3 fora do grupo"), std::string::npos) << log();
  // Position 0 of the target's group is read for an owner in another group.
  ExecutarAcao(acao(4, 0, 0, 112));
  EXPECT_FALSE(visao.grupos[1].controles[1].marcado);
  visao.grupos[1].controles[0].marcado = false;
  ExecutarAcao(acao(4, 0, 0, 112));
  EXPECT_TRUE(visao.grupos[1].controles[1].marcado);
  EXPECT_TRUE(op(1, 1).Selecionada);
}

TEST_F(Assistente, ValidationGoesToItsRoutine) {
  ExecutarAcao(acao(5, 0, 0, 0, 4));
  EXPECT_NE(log().find("ROTINAS=> rotina não instalada: AcaoValidarTela"), std::string::npos) << log();
  int chamadas = 0;
  Rotinas().AcaoValidarTela = [&](const TAcao& a) {
    ++chamadas;
    EXPECT_EQ(a.Pro.TelaDestino, 4);
    return true;
  };
  ExecutarAcao(acao(5, 0, 0, 0, 4));
  EXPECT_EQ(chamadas, 1);
}

TEST_F(Assistente, ContractWithAMissingTemplateOrAnUnknownKind) {
  ASSERT_TRUE(MudarTela(2));
  ASSERT_TRUE(MudarTela(3));
  int formularios = 0;
  Rotinas().PreencherContratoVexa = [&](const DadosContrato&) { return ++formularios, true; };
  // 003.zlt is missing. 001.zlt stands there, the template of the last contract, but a kind
  // outside 0 to 4 has no template of its own and counts as missing.
  writeFileBytes(gloDiretorioExe + "001.zlt", "%PDF");
  struct Caso {
    int tipo;
    std::string antes, depois;
  } casos[] = {{2, "", gloDiretorioExe + "003.zlt"},
               {5, gloDiretorioExe + "001.zlt", gloDiretorioExe + "001.zlt"},
               {-1, gloDiretorioExe + "001.zlt", gloDiretorioExe + "001.zlt"}};
  for (const Caso& c : casos) {
    pedidos.clear();
    gloArquivoContrato = c.antes;
    ExecutarAcao(acao(8, 0, 0, 0, c.tipo));
    ASSERT_EQ(pedidos.size(), 1u) << c.tipo;
    EXPECT_EQ(pedidos[0].Mensagem, "Não foi possível localizar o contrato.\r\nFavor entrar em contato com o suporte.");
    EXPECT_EQ(pedidos[0].Caption, "Zaltor QZ - Atenção");
    EXPECT_EQ(pedidos[0].Icone, idInformacao);
    EXPECT_EQ(gloTipoContrato, c.tipo);
    EXPECT_EQ(gloArquivoContrato, c.depois) << c.tipo;
  }
  EXPECT_EQ(formularios, 0);
  EXPECT_EQ(gloTopo, 2);
  EXPECT_EQ(visao.telasMostradas.back(), 3);
}

TEST_F(Assistente, ContractFormThenUploadThenRestart) {
  ASSERT_TRUE(MudarTela(2));
  writeFileBytes(gloDiretorioExe + "005.zlt", "%PDF");
  gloConexaoOnline = true;
  gloDiretorioTemp = dir.file("tmp") + "/";
  std::vector<std::string> passos;
  DadosContrato recebidos;
  // The upload is the contract worker, waiting for the interface once the form is done.
  Rotinas().PreencherContratoVexa = [&](const DadosContrato& d) {
    recebidos = d;
    passos.push_back("formulario " + std::to_string(ThreadsEnvioAtivas()));
    return true;
  };
  ExecutarAcao(acao(8, 0, 0, 0, 4));
  passos.push_back("envio " + std::to_string(ThreadsEnvioAtivas()));
  EXPECT_TRUE(AguardarThreadsEnvio(std::chrono::seconds(20)));
  EXPECT_EQ(passos, (std::vector<std::string>{"formulario 0", "envio 1"}));
  EXPECT_EQ(recebidos.TipoContrato, 4);
  EXPECT_EQ(recebidos.ArquivoContrato, gloDiretorioExe + "005.zlt");
  EXPECT_EQ(recebidos.Chave, ChaveDados);
  EXPECT_TRUE(recebidos.ConexaoOnline);
  EXPECT_EQ(recebidos.DiretorioTemp, gloDiretorioTemp);
  EXPECT_TRUE(pedidos.empty());
  EXPECT_EQ(gloTopo, 0);
  EXPECT_EQ(visao.telasMostradas.back(), 1);
  EXPECT_EQ(visao.links.back(), "https://exemplo.test/1");
  EXPECT_EQ(visao.layouts, 1);
  EXPECT_TRUE(visao.avancar);
  EXPECT_FALSE(visao.voltar);
  gloConexaoOnline = false;

  // Without the contract form the wizard stays where it is and the log says why.
  ASSERT_TRUE(MudarTela(2));
  Rotinas() = {};
  ExecutarAcao(acao(8, 0, 0, 0, 4));
  EXPECT_EQ(gloTopo, 1);
  EXPECT_NE(log().find("ROTINAS=> rotina não instalada: PreencherContratoVexa"), std::string::npos) << log();
}

// ---------------------------------------------------------------------------------------------
// History

TEST_F(Assistente, BackAndForthOverAPathOfFiveScreens) {
  for (int t = 2; t <= 5; ++t) ASSERT_TRUE(MudarTela(t));
  EXPECT_EQ(gloTopo, 4);
  for (int e = 0; e < 5; ++e) EXPECT_EQ(gloSequencia[e].Tela, e + 1);
  visao.Clicar(0, 1);  // the second option of screen 5
  EXPECT_EQ(vagas(0), (std::vector<int>{1, -1}));

  for (int e = 3; e >= 0; --e) {
    ASSERT_TRUE(VoltarTela());
    EXPECT_EQ(gloTopo, e);
  }
  ASSERT_TRUE(VoltarTela());  // on the first screen: stays, shown again
  EXPECT_EQ(gloTopo, 0);
  EXPECT_EQ(visao.telasMostradas, (std::vector<int>{1, 2, 3, 4, 5, 4, 3, 2, 1, 1}));

  // Forward again: each entry's choice is seeded from the options' flags.
  for (int t = 2; t <= 5; ++t) ASSERT_TRUE(MudarTela(t));
  EXPECT_EQ(vagas(0), (std::vector<int>{1, -1}));
  EXPECT_EQ(gloSequencia.size(), 5u);
}

TEST_F(Assistente, APathLongerThanTheScreenCountGrowsTheHistory) {
  const std::vector<int> caminho = {2, 3, 4, 5, 1, 2, 3};
  for (int t : caminho) ASSERT_TRUE(MudarTela(t));
  EXPECT_EQ(gloTopo, 7);
  ASSERT_EQ(gloSequencia.size(), 8u);
  for (std::size_t e = 1; e < gloSequencia.size(); ++e) EXPECT_EQ(gloSequencia[e].Tela, caminho[e - 1]);
  EXPECT_EQ(gloSequencia[7].Grupos.size(), 1u);
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(VoltarTela());
  EXPECT_EQ(gloTopo, 0);

  // A screen the rules do not have: logged, nothing moves.
  EXPECT_FALSE(MudarTela(77));
  EXPECT_EQ(gloTopo, 0);
  EXPECT_NE(log().find("Tela 77 não encontrada."), std::string::npos) << log();
}

TEST_F(Assistente, RestartAtTheFirstEntryChangesNothing) {
  visao.Clicar(0, 2);
  ButtonNovoClienteClick();
  EXPECT_EQ(visao.telasMostradas, (std::vector<int>{1}));
  EXPECT_TRUE(visao.links.empty());
  EXPECT_EQ(visao.layouts, 0);
  EXPECT_EQ(vagas(0), (std::vector<int>{2, -1, -1}));

  // Elsewhere it goes back to the first screen; the options keep their flags.
  ASSERT_TRUE(MudarTela(2));
  ASSERT_TRUE(MudarTela(3));
  gloTelaInicial = 1;
  ButtonNovoClienteClick();
  EXPECT_EQ(gloTopo, 0);
  EXPECT_EQ(gloSequencia[0].Tela, 1);
  EXPECT_EQ(visao.telasMostradas.back(), 1);
  EXPECT_EQ(visao.links, (std::vector<std::string>{"https://exemplo.test/1"}));
  EXPECT_EQ(visao.layouts, 1);
  EXPECT_TRUE(visao.avancar);
  EXPECT_FALSE(visao.voltar);
  EXPECT_EQ(vagas(0), (std::vector<int>{2, -1, -1}));

  // Without a screen the restart is logged.
  ASSERT_TRUE(MudarTela(2));
  gloVisaoAssistente = nullptr;
  ButtonNovoClienteClick();
  EXPECT_NE(log().find("BUTTONNOVOCLIENTECLICK=> Nenhuma tela do assistente disponível."), std::string::npos) << log();
}

// ---------------------------------------------------------------------------------------------
// Discarding the unfinished package

TEST_F(Assistente, DiscardDeletesOnlyThisStationsUnfinishedPackage) {
  const std::string eu = TextoSQL(NomeComputadorTeste());
  const std::vector<std::string> dados = {
      "INSERT INTO tab_pacotes (pac_id, pac_owner, pac_status) VALUES (1, " + eu + ", -1)",
      "INSERT INTO tab_pacotes (pac_id, pac_owner, pac_status) VALUES (2, " + eu + ", 2)",
      "INSERT INTO tab_pacotes (pac_id, pac_owner, pac_status) VALUES (3, 'OUTRO', -1)",
      "INSERT INTO tab_acessos (ace_id, pac_id, ace_acesso) VALUES (1, 1, '11999990001')",
      "INSERT INTO tab_acessos (ace_id, pac_id, ace_acesso) VALUES (2, 2, '11999990002')",
      "INSERT INTO tab_acessos (ace_id, pac_id, ace_acesso) VALUES (3, 3, '11999990003')",
      "INSERT INTO tab_acessos (ace_id, pac_id, ace_acesso) VALUES (4, 99, '11999990004')",
      "INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner) VALUES (5, 1, " + eu + ")",
      "INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner) VALUES (5, 1, 'OUTRO')",
      "INSERT INTO tab_acao_marketing (amk_pacote, amk_consulta_oracle, amk_codigo) VALUES (1, 3, 7)",
      "INSERT INTO tab_acao_marketing (amk_pacote, amk_consulta_oracle, amk_codigo) VALUES (2, 3, 7)",
      "INSERT INTO tab_reserva (res_id, res_computador) VALUES (0, " + eu + ")",
      "INSERT INTO tab_reserva (res_id, res_computador) VALUES (5, " + eu + ")",
      "INSERT INTO tab_reserva (res_id, res_computador) VALUES (6, 'OUTRO')",
  };
  for (const std::string& sql : dados) {
    std::string r;
    AlterarDB(nullptr, 1, "zaltor", gloArquivoLog, ChaveDados, sql, r);
    ASSERT_EQ(r, "True") << sql;
  }
  ASSERT_TRUE(MudarTela(2));

  DescartarPacote();

  auto ids = [](const std::string& sql) {
    engine::Query q("qryTeste");
    std::string r;
    ConsultarDB(nullptr, sql, gloArquivoLog, "zaltor", ChaveDados, &q, r);
    EXPECT_EQ(r, "True") << sql;
    std::vector<int> v;
    for (q.first(); !q.eof(); q.next()) v.push_back(q.field(0).asInteger());
    return v;
  };
  EXPECT_EQ(ids("SELECT pac_id FROM tab_pacotes ORDER BY pac_id"), (std::vector<int>{2, 3}));
  EXPECT_EQ(ids("SELECT ace_id FROM tab_acessos ORDER BY ace_id"), (std::vector<int>{2, 3}));
  EXPECT_EQ(ids("SELECT count(*) FROM tab_documentos_digitalizados WHERE dod_owner = 'OUTRO'"), (std::vector<int>{1}));
  EXPECT_EQ(ids("SELECT count(*) FROM tab_documentos_digitalizados"), (std::vector<int>{1}));
  EXPECT_EQ(ids("SELECT amk_pacote FROM tab_acao_marketing"), (std::vector<int>{2}));
  EXPECT_EQ(ids("SELECT res_id FROM tab_reserva ORDER BY res_id"), (std::vector<int>{0, 6}));
  EXPECT_EQ(gloTopo, 0);  // and the wizard restarted
  EXPECT_EQ(visao.telasMostradas.back(), 1);
}

TEST_F(Assistente, ConnectionCheckOnAStationThatServesItsOwnDatabase) {
  EXPECT_FALSE(VerificarConexao());
  EXPECT_EQ(visao.montandoOcultado, 0);
}

// A client station whose scan server went away and came back while the operator was asked: the
// unfinished package on the server is discarded, the wizard restarts and the step is abandoned;
// the operator is told what went with it, and the log keeps the loss, the return and the discard.
TEST(VerificarConexaoCliente, ALostAndRegainedServerDiscardsRestartsAndTellsWhatWent) {
  PortasDBTeste portasLivres;
  TempDir dir;
  UsarPastaTeste(dir);
  UsarCredenciaisServidorTeste();
  gloSessaoCliente = "sesClient_PC";
  gloServidorDB = "127.0.0.1";
  gloEstacaoServidor = false;
  gloEstacaoIsolada = false;
  gloPermiteReconexao = true;
  ChaveDados = "frase de teste do assistente";
  InstalarRedeDB();
  RelogioFalso relogio;  // a lost connection's retry window passes without real waiting

  ServerFixture servidor;
  for (const char* sql : {"CREATE TABLE tab_reserva (res_id INTEGER, res_computador VARCHAR(100))",
                          "INSERT INTO tab_reserva VALUES (0, 'SRV')",
                          "CREATE TABLE tab_pacotes (pac_id INTEGER, pac_owner VARCHAR(100), pac_status INTEGER, "
                          "pac_cpfcnpj VARCHAR(100), pac_rg VARCHAR(100))",
                          "CREATE TABLE tab_acessos (ace_id INTEGER, pac_id INTEGER, ace_acesso VARCHAR(100))",
                          "CREATE TABLE tab_documentos_digitalizados (doc_codigo INTEGER, dod_pagina INTEGER, "
                          "dod_owner VARCHAR(100), dod_arquivo BLOB)",
                          "CREATE TABLE tab_acao_marketing (amk_pacote INTEGER)"})
    servidor.local().execute("zaltor", sql);
  portasLivres.Apontar(servidor.port(), servidor.adminPort());
  std::string r;
  InicializaDB(nullptr, false, 0, false, 5, PortaAdminDB(), PortaPrincipalDB(), gloArquivoLog, gloDiretorioDB,
               gloSenhaCriptografiaDB, gloServidorDB, gloUsuarioDB, gloSenhaUsuarioDB, gloNomeDB, "", gloSessaoCliente,
               gloServidorDB, ChaveDados, {}, r);
  ASSERT_EQ(r, "True");
  const std::string eu = TextoSQL(NomeComputadorTeste());
  AlterarDB(nullptr, 1, "zaltor", gloArquivoLog, ChaveDados,
            "INSERT INTO tab_pacotes (pac_id, pac_owner, pac_status, pac_cpfcnpj, pac_rg) VALUES (8, " + eu +
                ", -1, '52998224725', 'SP998877');"
                "INSERT INTO tab_acessos (ace_id, pac_id, ace_acesso) VALUES (1, 8, '11988887777');"
                "INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner) VALUES (7, 1, " +
                eu + ");INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner) VALUES (7, 2, " +
                eu + ")",
            r);
  ASSERT_EQ(r, "True");
  servidor.local().execute("zaltor",
                           "UPDATE tab_documentos_digitalizados SET dod_arquivo = x'00' WHERE dod_pagina = 1");

  // Two screens, the history on the second.
  gloTelas.assign(2, TTela{});
  for (int t = 0; t < 2; ++t) {
    gloTelas[t].Codigo = t + 1;
    gloTelas[t].Grupos.resize(1);
    gloTelas[t].Grupos[0].Tipo = "RADIO";
    gloTelas[t].Grupos[0].Opcoes.resize(2);
  }
  gloTelaInicial = 1;
  IniciarSequencia(2, 1);
  AvancarSequencia(2);
  VisaoFalsa visao;
  gloVisaoAssistente = &visao;

  // The server answers: nothing to do.
  std::vector<PedidoDialogo> pedidos;
  std::deque<std::string> respostas = {"mrYes"};
  std::function<void(const PedidoDialogo&)> aoPerguntar = [&](const PedidoDialogo&) {
    if (!servidor.engine().active()) servidor.start();
  };
  ResponderDialogos(pedidos, respostas, &aoPerguntar);
  EXPECT_FALSE(VerificarConexao());
  EXPECT_EQ(gloTopo, 1);

  servidor.stop();
  EXPECT_TRUE(VerificarConexao());
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_TRUE(pedidos[0].Mensagem.starts_with("Falha de comunicação com o servidor de digitalização \"127.0.0.1\""));
  EXPECT_EQ(pedidos[1].Mensagem,
            "A comunicação com o servidor de digitalização \"127.0.0.1\" foi restabelecida.\r\nO atendimento em "
            "andamento foi descartado e deve ser feito novamente.\r\nCPF/CNPJ: 52998224725\r\nRG: SP998877\r\n"
            "Linha(s): 11988887777\r\nPáginas digitalizadas: 1");
  EXPECT_EQ(pedidos[1].Botoes, std::vector<TBotaoDialogo>{bdOk});
  EXPECT_EQ(servidor.local().execute("zaltor", "SELECT count(*) FROM tab_pacotes").rows[0][0],
            engine::Value(std::int64_t{0}));
  EXPECT_EQ(gloTopo, 0);
  EXPECT_EQ(visao.telasMostradas, (std::vector<int>{1}));
  EXPECT_EQ(visao.montandoOcultado, 1);
  const std::string registro = windows1252ToUtf8(readFileBytes(gloArquivoLog));
  for (const char* linha :
       {"RECONECTARSERVIDORDB=> Servidor de digitalização \"127.0.0.1\" sem comunicação: ",
        "RECONECTARSERVIDORDB=> Servidor de digitalização \"127.0.0.1\": comunicação restabelecida.",
        "VERIFICARCONEXAO=> A comunicação com o servidor de digitalização \"127.0.0.1\" foi restabelecida. Atendimento "
        "em andamento descartado (pacote 8): CPF/CNPJ informado, RG informado, 1 linha(s), 1 página(s) "
        "digitalizada(s)."})
    EXPECT_NE(registro.find(linha), std::string::npos) << linha << "\n" << registro;
  EXPECT_EQ(registro.find("52998224725"), std::string::npos) << "the customer's data went into the log";

  // Lost and regained on the first screen with nothing open: nothing went, nothing to tell.
  pedidos.clear();
  respostas = {"mrYes"};
  servidor.stop();
  EXPECT_TRUE(VerificarConexao());
  EXPECT_EQ(pedidos.size(), 1u);

  // Lost and regained inside a statement's own retry: the statement goes through, and the next
  // check still discards what the server may have lost meanwhile, and tells.
  pedidos.clear();
  respostas = {"mrYes"};
  servidor.stop();
  AlterarDB(
      nullptr, 1, "zaltor", gloArquivoLog, ChaveDados,
      "INSERT INTO tab_pacotes (pac_id, pac_owner, pac_status, pac_cpfcnpj) VALUES (9, " + eu + ", -1, '11144477735')",
      r);
  EXPECT_EQ(r, "True");
  EXPECT_EQ(pedidos.size(), 1u);
  EXPECT_TRUE(VerificarConexao());
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_NE(pedidos[1].Mensagem.find("\r\nCPF/CNPJ: 11144477735"), std::string::npos) << pedidos[1].Mensagem;
  EXPECT_EQ(servidor.local().execute("zaltor", "SELECT count(*) FROM tab_pacotes").rows[0][0],
            engine::Value(std::int64_t{0}));
  EXPECT_FALSE(VerificarConexao());
  EXPECT_EQ(pedidos.size(), 2u);

  InicializaDB(nullptr, false, 1, r);
  Rotinas() = {};
  DefinirRespondedorDialogo(nullptr);
  gloVisaoAssistente = nullptr;
  gloTelas.clear();
  gloSequencia.clear();
  gloTopo = 0;
}

}  // namespace
