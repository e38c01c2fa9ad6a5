// The rules tree loaded from a real station database: ordering at every level, connection groups,
// NULL columns, deciphered instruction lines, the version text, and the failures that must leave
// the previous tree in place.
#include "workflow/telas.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "database/script_banco.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/untCriptografia.h"
#include "foundation/untDialog.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/ui/progresso.h"
#include "tests/support/banco_teste.h"
#include "tests/support/demo_teste.h"
#include "tests/support/os/scoped_end_throws.h"
#include "tests/support/respondedor_dialogo.h"
#include "tests/support/temp_dir.h"

namespace {

// Three screens inserted out of order. Screen 1 has a group for each connection state; screen 2
// two groups of one quadrant and a group that screen 3 shows too.
const std::vector<std::string> kRegras = {
    "INSERT INTO tab_regra (reg_codigo, reg_versao, reg_release, reg_build, reg_tela_ini, par_codigo) VALUES (1, 2, 0, "
    "15, 1, 1)",
    "INSERT INTO tab_telas (tel_codigo, tel_titulo, tel_instrucoes, tel_linkzlt) VALUES (3, 'Conferência', '', NULL)",
    "INSERT INTO tab_telas (tel_codigo, tel_titulo, tel_instrucoes, tel_linkzlt) VALUES (1, 'Atendimento', "
    "'Escolha o atendimento.' || char(13) || char(10) || 'Depois clique em Avançar.' || char(13) || char(10), "
    "'https://exemplo.test/ajuda')",
    "INSERT INTO tab_telas (tel_codigo, tel_titulo, tel_instrucoes, tel_linkzlt) VALUES (2, 'Documentos', NULL, '')",

    "INSERT INTO tab_grupos (gru_codigo, gru_titulo, gru_quadrante, gru_tipo, gru_tipo_conexao) VALUES (10, 'Tipo', 1, "
    "'RADIO', NULL)",
    "INSERT INTO tab_grupos (gru_codigo, gru_titulo, gru_quadrante, gru_tipo, gru_tipo_conexao) VALUES (20, 'Só "
    "on-line', 2, 'CHECK', 'ON')",
    "INSERT INTO tab_grupos (gru_codigo, gru_titulo, gru_quadrante, gru_tipo, gru_tipo_conexao) VALUES (21, 'Só "
    "off-line', 2, 'CHECK', 'OFF')",
    "INSERT INTO tab_grupos (gru_codigo, gru_titulo, gru_quadrante, gru_tipo) VALUES (30, 'Docs B', 1, 'LISTDOC')",
    "INSERT INTO tab_grupos (gru_codigo, gru_titulo, gru_quadrante, gru_tipo) VALUES (25, 'Docs A', 1, 'LISTDOC')",
    "INSERT INTO tab_grupos (gru_codigo, gru_titulo, gru_quadrante, gru_tipo, gru_label_consulta_oracle, "
    "gru_consulta_oracle) "
    "VALUES (40, 'Comum', 3, 'INDEXADOR', 'CPF', 6)",
    "INSERT INTO tab_tela_grupo (teg_codigo, tel_codigo, gru_codigo) VALUES (1, 1, 10)",
    "INSERT INTO tab_tela_grupo (teg_codigo, tel_codigo, gru_codigo) VALUES (2, 1, 20)",
    "INSERT INTO tab_tela_grupo (teg_codigo, tel_codigo, gru_codigo) VALUES (3, 1, 21)",
    "INSERT INTO tab_tela_grupo (teg_codigo, tel_codigo, gru_codigo) VALUES (4, 2, 30)",
    "INSERT INTO tab_tela_grupo (teg_codigo, tel_codigo, gru_codigo) VALUES (5, 2, 25)",
    "INSERT INTO tab_tela_grupo (teg_codigo, tel_codigo, gru_codigo) VALUES (6, 2, 40)",
    "INSERT INTO tab_tela_grupo (teg_codigo, tel_codigo, gru_codigo) VALUES (7, 3, 40)",

    "INSERT INTO tab_opcoes (opc_codigo, opc_titulo, opc_tipo_operacao, opc_tipo_pessoa, opc_qtd_max_acesso, "
    "opc_exige_acesso, opc_exige_cpfcnpj, opc_exige_acao_marketing, opc_label_comp_acesso) "
    "VALUES (100, 'Pessoa física', 'C', 'F', NULL, 1, 0, -3, 'Linha')",
    "INSERT INTO tab_opcoes (opc_codigo, opc_titulo, opc_tipo_operacao, opc_tipo_pessoa, opc_qtd_max_acesso, "
    "opc_tipo_canal, opc_tipo_mix, opc_exige_rg, opc_etapa, opc_exige_acesso2, opc_label_comp_acesso2, "
    "opc_exige_codpromocao, opc_exige_protocolo, opc_exige_pdv_dig, opc_exige_pdv_com) "
    "VALUES (101, 'Pessoa jurídica', 'CP', 'J', 5, 'IMEI', 'RADIO', 1, 2, 0, 'Outra', 1, 0, 1, 0)",
    "INSERT INTO tab_opcoes (opc_codigo, opc_titulo) VALUES (103, 'Outro')",
    "INSERT INTO tab_grupo_opcao (gro_codigo, gru_codigo, opc_codigo, opc_ordem) VALUES (1, 10, 101, 1)",
    "INSERT INTO tab_grupo_opcao (gro_codigo, gru_codigo, opc_codigo, opc_ordem) VALUES (2, 10, 103, 2)",
    "INSERT INTO tab_grupo_opcao (gro_codigo, gru_codigo, opc_codigo, opc_ordem) VALUES (3, 10, 100, 2)",
    "INSERT INTO tab_grupo_opcao (gro_codigo, gru_codigo, opc_codigo, opc_ordem) VALUES (4, 40, 100, 1)",

    "INSERT INTO tab_documentos (doc_codigo, doc_titulo, doc_maximopagina) VALUES (5, 'RG', 2)",
    "INSERT INTO tab_documentos (doc_codigo, doc_titulo, doc_maximopagina) VALUES (2, 'CPF', 1)",
    "INSERT INTO tab_opcao_documento (opd_codigo, doc_codigo, opc_codigo, opd_acao, opd_resolucaodpi, opd_tipo, "
    "opd_extencao, opd_qualidadejpeg, opd_compressao, opd_obrigatoriedade, opd_areautil_sensibilidade, "
    "opd_areautil_intensidader, opd_areautil_intensidadeg, opd_areautil_intensidadeb) "
    "VALUES (1, 5, 100, 0, 300, 2, 'JPG', 80, 10, True, 5, 100, 110, 120)",
    "INSERT INTO tab_opcao_documento (opd_codigo, doc_codigo, opc_codigo, opd_acao) VALUES (2, 2, 100, 1)",

    "INSERT INTO tab_opcao_acao (opa_codigo, opc_codigo, opa_acao, opa_tela_destino) VALUES (7, 100, 1, 2)",
    "INSERT INTO tab_opcao_acao (opa_codigo, opc_codigo, opa_acao, opa_menssagem) VALUES (3, 100, 0, 'Confira o "
    "documento.')",
    "INSERT INTO tab_opcao_acao (opa_codigo, opc_codigo, opa_acao, opa_codigo_opcao) VALUES (5, 101, 2, 100)",
    "INSERT INTO tab_grupo_acao (gra_codigo, gru_codigo, aco_codigo, gra_tela_destino) VALUES (2, 10, 1, 2)",
    "INSERT INTO tab_grupo_acao (gra_codigo, gru_codigo, aco_codigo, gra_tela_destino) VALUES (1, 10, 5, 3)",
    "INSERT INTO tab_grupo_acao (gra_codigo, gru_codigo, aco_codigo, gra_tela_destino) VALUES (4, 40, 1, 3)",
};

// Keeps the order of the tree, so one comparison with a list of codes checks both which groups
// were loaded and how they were sorted.
std::vector<int> codigosGrupos(const TTela& tela) {
  std::vector<int> c;
  for (const TGrupo& g : tela.Grupos) c.push_back(g.Codigo);
  return c;
}

// Gives each test a newly built station database with the schema but no rules, so a derived
// fixture or a test can insert its own. The loaded tree lives in the global gloTelas, which is why
// it is emptied on both sides of a test.
class BancoRegras : public ::testing::Test {
 protected:
  // The station has to point at the temporary directory and ChaveDados has to be set before the
  // database is opened, as the opening call takes that key. The same key is passed again with
  // every later statement in alterar.
  void SetUp() override {
    UsarEstacaoServidorPC(dir);
    ChaveDados = "frase de teste das regrasDEMOzq";
    gloTelas.clear();
    std::vector<std::string> schema;
    MontarScriptBanco(schema);
    ASSERT_EQ(AbrirBancoEstacao("PC", ChaveDados, schema), "True");
  }
  // Runs even when an assertion in SetUp failed, so it cannot count on an open database or a
  // loaded tree.
  void TearDown() override {
    std::string r;
    InicializaDB(nullptr, true, 1, r);
    // A test may have installed a lambda that refers to its own local variables. Those are gone by
    // now, so the responder must not survive into the next test.
    DefinirRespondedorDialogo(nullptr);
    gloTelas.clear();
  }

  // Runs one changing statement and returns the result text: "True" on success, otherwise the
  // error. Callers compare it with "True" so that a rejected statement stops the test at its
  // cause.
  std::string alterar(const std::string& sql) {
    std::string r;
    AlterarDB(nullptr, 1, "zaltor", gloArquivoLog, ChaveDados, sql, r);
    return r;
  }

  // Loads the tree into gloTelas and returns "True" or the reason for the failure. The first flag
  // picks the connection groups, the second the progress caption; the fixed last text ends up
  // behind the version number of every screen, as in "V.2015HOMOLOGAÇÃO".
  std::string carregar(bool inspecaoOnline = false, bool reinicializando = false) {
    std::string r;
    CarregarTelas(nullptr, gloArquivoLog, "zaltor", r, {inspecaoOnline, reinicializando, "HOMOLOGAÇÃO"});
    return r;
  }

  // Members are built before SetUp and destroyed after TearDown in reverse order, so the directory
  // exists for as long as the fixture's own code runs.
  PortasDBTeste portasLivres;
  TempDir dir;
};

class TelasTest : public BancoRegras {
 protected:
  // The base SetUp comes first because it creates the tables these rows go into. The failing
  // statement is printed with the assertion.
  void SetUp() override {
    BancoRegras::SetUp();
    for (const std::string& sql : kRegras) ASSERT_EQ(alterar(sql), "True") << sql;
  }
};

TEST_F(TelasTest, LoadsEveryLevelInItsOrder) {
  ASSERT_EQ(carregar(), "True");
  // Version 2, release 0 and build 15 are joined as plain text without separators: "2" + "0" +
  // "15".
  EXPECT_EQ(gloVersaoRegra, "2015");
  EXPECT_EQ(gloTelaInicial, 1);
  ASSERT_EQ(gloTelas.size(), 3u);
  EXPECT_EQ(gloTelas[0].Codigo, 1);
  EXPECT_EQ(gloTelas[1].Codigo, 2);
  EXPECT_EQ(gloTelas[2].Codigo, 3);

  const TTela& t1 = gloTelas[0];
  EXPECT_EQ(t1.Titulo, "Atendimento");
  EXPECT_EQ(t1.Versao, "V.2015HOMOLOGAÇÃO");
  EXPECT_EQ(t1.Link, "https://exemplo.test/ajuda");
  // The stored text ends with a line break, which must not produce a third, empty line.
  EXPECT_EQ(t1.Instrucoes, (std::vector<std::string>{"Escolha o atendimento.", "Depois clique em Avançar."}));
  EXPECT_TRUE(gloTelas[1].Instrucoes.empty());  // NULL
  EXPECT_TRUE(gloTelas[2].Instrucoes.empty());  // empty text
  EXPECT_EQ(gloTelas[2].Link, "");

  // Same quadrant: group code order. A group of two screens is loaded for each.
  EXPECT_EQ(codigosGrupos(gloTelas[1]), (std::vector<int>{25, 30, 40}));
  EXPECT_EQ(codigosGrupos(gloTelas[2]), (std::vector<int>{40}));
  // Index 2, because quadrant sorts before code: groups 25 and 30 are in quadrant 1, group 40 in
  // quadrant 3.
  const TGrupo& comum = gloTelas[1].Grupos[2];
  EXPECT_EQ(comum.Titulo, "Comum");
  EXPECT_EQ(comum.Tipo, "INDEXADOR");
  EXPECT_EQ(comum.Quadrante, 3);
  EXPECT_EQ(comum.LabelConsulta, "CPF");
  EXPECT_EQ(comum.Consulta, 6);
  EXPECT_EQ(comum.TipoConexao, "");
  ASSERT_EQ(comum.Acoes.size(), 1u);
  // An action's Tela is the position in gloTelas, not the screen code: screen 3 is at index 2.
  EXPECT_EQ(gloTelas[2].Grupos[0].Acoes[0].Tela, 2);  // the copy on screen 3 points at screen 3

  // Options by their order in the group, equal orders by code.
  const TGrupo& tipo = gloTelas[0].Grupos[0];
  // Option 101 has order 1. Options 103 and 100 share order 2 and 103 was inserted first, so
  // finding 100 ahead of it shows that the code breaks the tie.
  ASSERT_EQ(tipo.Opcoes.size(), 3u);
  EXPECT_EQ(tipo.Opcoes[0].Codigo, 101);
  EXPECT_EQ(tipo.Opcoes[1].Codigo, 100);
  EXPECT_EQ(tipo.Opcoes[2].Codigo, 103);
  for (const TOpcao& o : tipo.Opcoes) {
    EXPECT_TRUE(o.Visivel);
    EXPECT_FALSE(o.Selecionada);
  }

  // Group actions in gra_codigo order; only the action, its owner and the target are filled.
  ASSERT_EQ(tipo.Acoes.size(), 2u);
  // The rows were inserted in reverse: gra_codigo 1 carries action 5 to screen 3, gra_codigo 2
  // carries action 1 to screen 2.
  EXPECT_EQ(tipo.Acoes[0].Acao, 5);
  EXPECT_EQ(tipo.Acoes[0].Pro.TelaDestino, 3);
  EXPECT_EQ(tipo.Acoes[1].Acao, 1);
  EXPECT_EQ(tipo.Acoes[1].Pro.TelaDestino, 2);
  EXPECT_EQ(tipo.Acoes[1].Tela, 0);
  EXPECT_EQ(tipo.Acoes[1].Grupo, 0);
  // A group's action belongs to no option, yet holds 0, the same value as the action of a first
  // option. Opcao alone therefore does not tell the two apart.
  EXPECT_EQ(tipo.Acoes[1].Opcao, 0);
  EXPECT_EQ(tipo.Acoes[1].Pro.Mensagem, "");
  EXPECT_EQ(tipo.Acoes[1].Pro.CodigoOpcao, 0);
}

// Shows what a missing column turns into: -1 for the requirement flags, 0 for the access limit and
// an empty string for texts. Option 101 and option 100 fill different columns, so each shows
// values that the other leaves out.
TEST_F(TelasTest, OptionFieldsWithNullColumns) {
  ASSERT_EQ(carregar(), "True");
  const TGrupo& tipo = gloTelas[0].Grupos[0];
  const TOpcao& juridica = tipo.Opcoes[0];
  EXPECT_EQ(juridica.Titulo, "Pessoa jurídica");
  EXPECT_EQ(juridica.TipoOperacao, "CP");
  EXPECT_EQ(juridica.TipoPessoa, "J");
  EXPECT_EQ(juridica.TipoCanal, "IMEI");
  EXPECT_EQ(juridica.TipoMix, "RADIO");
  EXPECT_EQ(juridica.QtdMaxAcesso, 5);
  // The insert leaves this column out. The -1 keeps "not set" distinct from an explicit 0, which
  // ExigeProtocolo below keeps as 0.
  EXPECT_EQ(juridica.ExigeAcesso, -1);
  EXPECT_EQ(juridica.ExigeCpfCnpj, -1);
  EXPECT_EQ(juridica.ExigeCodPromocao, 1);
  EXPECT_EQ(juridica.ExigeProtocolo, 0);
  EXPECT_EQ(juridica.ExigePdvDig, 1);
  EXPECT_EQ(juridica.ExigePdvCom, 0);
  EXPECT_EQ(juridica.ExigeRG, 1);
  EXPECT_EQ(juridica.Etapa, 2);
  EXPECT_EQ(juridica.ExigeAcaoMarketing, -1);
  EXPECT_EQ(juridica.ExigeAcesso2, 0);
  EXPECT_EQ(juridica.LabelCompAcesso, "");
  EXPECT_EQ(juridica.LabelCompAcesso2, "Outra");
  ASSERT_EQ(juridica.Acoes.size(), 1u);
  EXPECT_EQ(juridica.Acoes[0].Acao, 2);
  // CodigoOpcao holds the option's code as stored, unlike the action's Opcao, which is a position
  // in the group.
  EXPECT_EQ(juridica.Acoes[0].Pro.CodigoOpcao, 100);

  const TOpcao& fisica = tipo.Opcoes[1];
  EXPECT_EQ(fisica.QtdMaxAcesso, 0);  // NULL
  EXPECT_EQ(fisica.ExigeRG, -1);      // NULL
  EXPECT_EQ(fisica.ExigeAcesso, 1);
  EXPECT_EQ(fisica.ExigeCpfCnpj, 0);
  // Negative values from the table pass through unchanged, so -1 is not the only negative value a
  // reader of this field can meet.
  EXPECT_EQ(fisica.ExigeAcaoMarketing, -3);
  EXPECT_EQ(fisica.LabelCompAcesso, "Linha");
  EXPECT_EQ(fisica.TipoCanal, "");

  // Documents in code order, with their scan settings; NULL settings read as 0.
  ASSERT_EQ(fisica.Documentos.size(), 2u);
  // Document 5 was linked first, but the code decides the order. The link row of document 2 sets
  // only its action, so its other settings come from NULL.
  const TDocumento& cpf = fisica.Documentos[0];
  EXPECT_EQ(cpf.Codigo, 2);
  EXPECT_EQ(cpf.Titulo, "CPF");
  EXPECT_EQ(cpf.Pro.Acao, 1);
  EXPECT_EQ(cpf.Pro.ResolucaoDpi, 0);
  EXPECT_FALSE(cpf.Pro.Obrigatorio);
  const TDocumento& rg = fisica.Documentos[1];
  EXPECT_EQ(rg.Codigo, 5);
  EXPECT_EQ(rg.MaximoPagina, 2);
  EXPECT_EQ(rg.Pro.ResolucaoDpi, 300);
  EXPECT_EQ(rg.Pro.Tipo, 2);
  EXPECT_EQ(rg.Pro.Extensao, "JPG");
  EXPECT_EQ(rg.Pro.QualidadeJpeg, 80);
  EXPECT_EQ(rg.Pro.Compressao, 10);
  EXPECT_TRUE(rg.Pro.Obrigatorio);
  EXPECT_EQ(rg.Pro.Sensibilidade, 5);
  EXPECT_EQ(rg.Pro.IntensidadeR, 100);
  EXPECT_EQ(rg.Pro.IntensidadeG, 110);
  EXPECT_EQ(rg.Pro.IntensidadeB, 120);

  // Option actions in opa_codigo order, with their owner's indexes.
  ASSERT_EQ(fisica.Acoes.size(), 2u);
  // opa_codigo 3, the message, precedes opa_codigo 7, the move, although 7 was inserted first.
  EXPECT_EQ(fisica.Acoes[0].Acao, 0);
  EXPECT_EQ(fisica.Acoes[0].Pro.Mensagem, "Confira o documento.");
  EXPECT_EQ(fisica.Acoes[1].Acao, 1);
  EXPECT_EQ(fisica.Acoes[1].Pro.TelaDestino, 2);
  // Position of the owner in the tree: first screen, first group, second option. TelaDestino above
  // is a screen code instead, so the two must not be mixed.
  EXPECT_EQ(fisica.Acoes[1].Tela, 0);
  EXPECT_EQ(fisica.Acoes[1].Grupo, 0);
  EXPECT_EQ(fisica.Acoes[1].Opcao, 1);
  // Option 100 is also linked to group 40, so it appears a second time here as a separate copy.
  // Its actions carry this copy's position: screen index 1, group index 2, option index 0.
  const TOpcao& naComum = gloTelas[1].Grupos[2].Opcoes[0];
  EXPECT_EQ(naComum.Codigo, 100);
  EXPECT_EQ(naComum.Acoes[1].Tela, 1);
  EXPECT_EQ(naComum.Acoes[1].Grupo, 2);
  EXPECT_EQ(naComum.Acoes[1].Opcao, 0);
}

// Group 10 has a NULL connection type and is loaded in both states; of groups 20 (ON) and 21 (OFF)
// exactly one joins it.
TEST_F(TelasTest, ConnectionGroupsFollowTheInspectionState) {
  struct Caso {
    bool inspecaoOnline;
    std::vector<int> grupos;
  };
  // Both loads run in one test without clearing the tree between them, so the second also shows
  // that a change of state replaces the groups of the first.
  for (const Caso& caso : {Caso{false, {10, 21}}, Caso{true, {10, 20}}}) {
    ASSERT_EQ(carregar(caso.inspecaoOnline), "True");
    EXPECT_EQ(codigosGrupos(gloTelas[0]), caso.grupos) << "on-line inspection " << caso.inspecaoOnline;
  }
  // The loop ended with the on-line case, so index 1 is now group 20.
  EXPECT_EQ(gloTelas[0].Grupos[1].TipoConexao, "ON");
}

// Both flags are set to the opposite of their loaded values. A reload builds the options anew, so
// a selection made by the user does not survive it.
TEST_F(TelasTest, ReloadResetsTheOptionFlags) {
  ASSERT_EQ(carregar(), "True");
  gloTelas[0].Grupos[0].Opcoes[0].Visivel = false;
  gloTelas[0].Grupos[0].Opcoes[0].Selecionada = true;
  ASSERT_EQ(carregar(), "True");
  EXPECT_TRUE(gloTelas[0].Grupos[0].Opcoes[0].Visivel);
  EXPECT_FALSE(gloTelas[0].Grupos[0].Opcoes[0].Selecionada);
}

// A successful load would reset Selecionada to false, as the reload test shows. Finding it still
// true after a failed load proves that the old tree was kept, not rebuilt with the same contents.
TEST_F(TelasTest, FailuresKeepThePreviousTree) {
  ASSERT_EQ(carregar(), "True");
  gloTelas[0].Grupos[0].Opcoes[0].Selecionada = true;  // marks the old tree

  ASSERT_EQ(alterar("DROP TABLE tab_grupo_acao"), "True");
  const std::string r = carregar();
  // rfind with position 0 tests for a prefix; the rest of the message is the database's own error
  // text and is not compared.
  EXPECT_EQ(r.rfind("Erro executando query. Sessão \"sesServidor_PC\": ", 0), 0u) << r;
  ASSERT_EQ(gloTelas.size(), 3u);
  EXPECT_TRUE(gloTelas[0].Grupos[0].Opcoes[0].Selecionada);

  // The group action table is still missing here, yet the message is now the one about screens.
  // The check for an empty screen table therefore comes before the group actions are queried.
  ASSERT_EQ(alterar("DELETE FROM tab_telas"), "True");
  EXPECT_EQ(carregar(), "Não existem telas cadastradas.");
  ASSERT_EQ(gloTelas.size(), 3u);
  EXPECT_TRUE(gloTelas[0].Grupos[0].Opcoes[0].Selecionada);
}

// The counterpart without an earlier tree: SetUp left gloTelas empty, and the failed load must not
// leave a partial one behind.
TEST_F(TelasTest, EmptyScreenTableLoadsNoTree) {
  ASSERT_EQ(alterar("DELETE FROM tab_telas"), "True");
  EXPECT_EQ(carregar(), "Não existem telas cadastradas.");
  EXPECT_TRUE(gloTelas.empty());
}

// Unlike a failure in the other tables, a failed read of the rule version is not returned as text:
// the loader shows it in a dialog and ends the program.
TEST_F(TelasTest, MissingRuleVersionShowsTheMessageAndEndsTheProgram) {
  ASSERT_EQ(alterar("DROP TABLE tab_regra"), "True");
  std::vector<PedidoDialogo> pedidos;
  // Stands in for the user: it records each dialog and answers with OK. It has to be installed
  // before the load that opens the dialog.
  DefinirRespondedorDialogo([&](const PedidoDialogo& p) {
    pedidos.push_back(p);
    return std::string("mrOk");
  });
  // While this object lives, a request to end the process becomes an exception, so the test run
  // survives and the checks below can still be made.
  os::ScopedEndThrows seam;
  EXPECT_THROW(carregar(), os::ProcessEndRequested);
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Caption, "Zaltor QZ - Atenção");
  EXPECT_EQ(pedidos[0].Mensagem.rfind("Erro executando query.", 0), 0u) << pedidos[0].Mensagem;
  EXPECT_EQ(pedidos[0].Botoes, (std::vector<TBotaoDialogo>{bdOk}));
  EXPECT_EQ(pedidos[0].Icone, idInformacao);
  EXPECT_TRUE(gloTelas.empty());
}

TEST_F(TelasTest, ProgressFollowsTheScreens) {
  // Eight more screens: eleven in all, the bar moves on at screens 0, 3, 6 and 9.
  for (int c = 4; c <= 11; ++c)
    ASSERT_EQ(alterar("INSERT INTO tab_telas (tel_codigo, tel_titulo) VALUES (" + std::to_string(c) + ", 'T')"),
              "True");
  // The window has to be open before the load, since the checks below read its bar and label
  // through JanelaProgresso.
  MostrarProgresso(nullptr, "\r\n\r\nInicializando. Aguarde...");
  ASSERT_EQ(carregar(), "True");
  // All eleven screens are loaded and the bar still stands at 30, so its value is not the share of
  // screens done. The screen at index 10 comes after the last step and does not move it.
  EXPECT_EQ(JanelaProgresso->barra()->value(), 30);
  EXPECT_EQ(JanelaProgresso->rotulo()->text(),
            TextoQt("\r\n\r\nInicializando regras. Aguarde...\r\n\r\n30% Concluído."));

  // The second load shows 30% again, not a sum of both runs, so the progress starts over. Only the
  // caption differs, chosen by the restart flag.
  ASSERT_EQ(carregar(false, true), "True");
  EXPECT_EQ(JanelaProgresso->rotulo()->text(),
            TextoQt("\r\nStatus de conexão alterado.\r\nReinicializando regras. Aguarde...\r\n\r\n30% Concluído."));
  FecharProgresso();
}

// Turns a screen code into its index in gloTelas, for example code 3 into index 2. An unknown
// code, 0 or an empty tree gives -1, so a caller has to check the result before using it as an
// index.
TEST_F(TelasTest, LocalizarTelaFindsOnlyLoadedCodes) {
  ASSERT_EQ(carregar(), "True");
  EXPECT_EQ(LocalizarTela(1), 0);
  EXPECT_EQ(LocalizarTela(3), 2);
  EXPECT_EQ(LocalizarTela(4), -1);
  EXPECT_EQ(LocalizarTela(0), -1);
  gloTelas.clear();
  EXPECT_EQ(LocalizarTela(1), -1);
}

}  // namespace

namespace {

using DemoTelas = BancoRegras;

// The demo rules give the wizard whole paths: every move and validation, and every road an option
// of the first screen opens, leads to a screen the rules define (or to a contract kind).
TEST_F(DemoTelas, EveryMoveOfTheDemoLeadsToALoadedScreen) {
  // As the demo run joins them: regras-demo.sql first, then the other rule files in name order.
  for (const std::string& sql : demo_teste::LinhasRegrasDemo(9)) ASSERT_EQ(alterar(sql), "True") << sql;

  // The connection state changes which groups are loaded, so each state could have its own broken
  // target; both trees are walked in full.
  for (bool online : {false, true}) {
    ASSERT_EQ(carregar(online), "True");
    ASSERT_EQ(gloTelas.size(), 13u);
    EXPECT_GE(LocalizarTela(gloTelaInicial), 0);
    // Counted so that the walk cannot pass merely because no action was found to check.
    int movimentos = 0, contratos = 0;
    for (const TTela& tela : gloTelas) {
      EXPECT_FALSE(tela.Grupos.empty()) << tela.Titulo;
      for (const TGrupo& grupo : tela.Grupos) {
        for (const TAcao& acao : grupo.Acoes) {
          // Among group actions, only 1 and 5 are checked as moves whose TelaDestino is a screen
          // code.
          if (acao.Acao != 1 && acao.Acao != 5) continue;
          ++movimentos;
          EXPECT_GE(LocalizarTela(acao.Pro.TelaDestino), 0) << grupo.Titulo;
        }
        // The roads the first screen's options open themselves: a screen, or a contract kind.
        for (const TOpcao& opcao : grupo.Opcoes) {
          for (const TAcao& acao : opcao.Acoes) {
            // For action 1 the target is a screen code. For action 8 the same field holds a
            // contract kind from 0 to 4, so looking it up as a screen would be meaningless.
            if (acao.Acao == 1) {
              ++movimentos;
              EXPECT_GE(LocalizarTela(acao.Pro.TelaDestino), 0) << opcao.Titulo;
            } else if (acao.Acao == 8) {
              ++contratos;
              EXPECT_TRUE(acao.Pro.TelaDestino >= 0 && acao.Pro.TelaDestino <= 4) << opcao.Titulo;
            }
          }
        }
      }
    }
    // The totals are the same in both states. Adding or removing a move in the demo rules means
    // adjusting these numbers.
    EXPECT_EQ(movimentos, 14);
    EXPECT_EQ(contratos, 1);
    // Screen 3 shows the offers while on line and the notice otherwise.
    const TTela& dados = gloTelas[static_cast<std::size_t>(LocalizarTela(3))];
    // Stops before Grupos[1] is read if the group for the current state was not loaded.
    ASSERT_EQ(dados.Grupos.size(), 2u);
    EXPECT_EQ(dados.Grupos[1].Tipo, online ? "ACAOMARKETING" : "CHECK");
  }
  // Works on the tree of the last pass, the on-line one. The reference points into gloTelas, so it
  // holds only as long as nothing reloads the tree.
  const TGrupo& atendimento = gloTelas[0].Grupos[0];
  ASSERT_EQ(atendimento.Opcoes.size(), 6u);
  EXPECT_EQ(atendimento.Opcoes[0].Documentos.size(), 3u);
  EXPECT_EQ(atendimento.Opcoes[0].ExigeRG, 1);
  EXPECT_EQ(atendimento.Opcoes[1].Acoes.size(), 1u);
  EXPECT_EQ(atendimento.Opcoes[2].Titulo, "Troca de titularidade");
  EXPECT_EQ(gloTelas[1].Instrucoes.size(), 2u);
  // Between the request kind and the document list: the choice screens.
  EXPECT_EQ(atendimento.Acoes.at(0).Pro.TelaDestino, 10);
  // The target 10 is a screen code and has to be turned into an index before gloTelas can be read
  // with it.
  const TTela& planos = gloTelas[static_cast<std::size_t>(LocalizarTela(10))];
  ASSERT_EQ(planos.Grupos.size(), 3u);
  EXPECT_EQ(planos.Grupos[2].Tipo, "MIX 1R..NC");
  EXPECT_EQ(planos.Grupos[0].Acoes.at(0).Pro.TelaDestino, 11);
  // Closes the chain of codes: the first screen leads to 10, 10 to 11 and 11 to 2. With at(0), a
  // group without actions fails the test through an exception instead of reading past the end.
  EXPECT_EQ(gloTelas[static_cast<std::size_t>(LocalizarTela(11))].Grupos[0].Acoes.at(0).Pro.TelaDestino, 2);
}

}  // namespace
