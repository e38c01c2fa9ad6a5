// The document list of the request on a station's own database: documents included and removed
// by the chosen options (list lines and page rows), the order with "Foto" first, the package row
// inserted on the first build and updated on the next, the list-box form of the page-count
// screen, and the pass-over of operation types "C" and "CP".
#include "workflow/lista_documentos.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "database/script_banco.h"
#include "platform/os/process_end.h"
#include "tests/support/banco_teste.h"
#include "tests/support/os/scoped_end_throws.h"
#include "tests/support/respondedor_dialogo.h"
#include "workflow/assistente.h"
#include "workflow/atendimento.h"
#include "workflow/operador.h"
#include "workflow/parametros.h"
#include "workflow/sequencia.h"
#include "workflow/telas.h"

namespace {

// The defaults describe a document that its option includes. The settings not passed in are fixed
// numbers, which the tests look for again in the page rows and in the list-box lines.
TDocumento documento(int codigo, const std::string& titulo, int maximo, bool obrigatorio, int acao = 0,
                     int resolucao = 200, const std::string& extensao = "JPG") {
  TDocumento d;
  d.Codigo = codigo;
  d.Titulo = titulo;
  d.MaximoPagina = maximo;
  d.Pro.Obrigatorio = obrigatorio;
  // 0 includes the document or refreshes it when already listed, 1 removes it, and 2 leaves the
  // list as it is.
  d.Pro.Acao = acao;
  d.Pro.ResolucaoDpi = resolucao;
  d.Pro.Extensao = extensao;
  d.Pro.Tipo = 2;
  d.Pro.QualidadeJpeg = 80;
  d.Pro.Compressao = 5;
  d.Pro.Sensibilidade = 7;
  d.Pro.IntensidadeR = 1;
  d.Pro.IntensidadeG = 2;
  d.Pro.IntensidadeB = 3;
  return d;
}

// Options are chosen by default. One passed with false adds neither documents nor an entry in the
// package's selection text.
TOpcao opcao(int codigo, std::vector<TDocumento> documentos, bool selecionada = true) {
  TOpcao o;
  o.Codigo = codigo;
  o.Titulo = "Opção " + std::to_string(codigo);
  o.Selecionada = selecionada;
  o.Documentos = std::move(documentos);
  return o;
}

// One row of tab_documentos_digitalizados as read back. The order number starts at -1 because 0 is
// a real value, that of the first document.
struct PaginaLida {
  int pagina = 0;
  std::string extensao;
  bool digitalizar = false;
  int resolucao = 0, tipo = 0, qualidade = 0, compressao = 0, sensibilidade = 0, r = 0, g = 0, b = 0, ordem = -1;
};

// Each test runs on its own station database in a temporary folder. The rules, the history and the
// parameters are globals that AbrirPedido reads, so they are set before each test and cleared
// after it; a leftover would change the next test's list or package row.
class ListaDocumentosTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    UsarEstacaoServidorPC(dir);
    // Both keys have to be set before the database is opened, since the open call and later
    // statements take them as arguments.
    ChaveDados = "frase de dados da lista";
    ChaveBase = "frase base da lista";
    std::vector<std::string> schema;
    MontarScriptBanco(schema);
    ASSERT_EQ(AbrirBancoEstacao("PC", ChaveDados, schema), "True");
    // Dialogs are answered from the queue and recorded in pedidos, so a message box cannot leave
    // the test waiting for a user.
    ResponderDialogos(pedidos, respostas);
    // This table is written with ChaveBase, while the page and package tables below use
    // ChaveDados.
    executar("INSERT INTO tab_parametros (par_codigo, par_nome, par_imei) VALUES (1, 'Demo', False)", ChaveBase);
    globaisAssistente = {};
    globaisParametros = {};
    gloTipoOperacao.clear();
    gloVersaoRegra = "1.0.3";
    gloUsuario = "operador";
    gloCodigoPDV = "4711";
    gloTipoInfPDV = 1;
    // The name that the owner columns must hold for rows written by this station.
    dono = NomeComputadorTeste();
  }
  void TearDown() override {
    std::string r;
    InicializaDB(nullptr, true, 1, r);
    // The responder works on the fixture's own pedidos and respostas, so it must be taken out
    // before they are destroyed.
    DefinirRespondedorDialogo(nullptr);
    gloTelas.clear();
    gloSequencia.clear();
    gloTopo = 0;
    globaisParametros = {};
    gloTipoOperacao.clear();
  }

  // The caller names the key because the tables do not share one. A failed ASSERT here leaves this
  // helper alone: the test is marked as failed but its body goes on.
  void executar(const std::string& sql, const std::string& chave) {
    std::string r;
    AlterarDB(nullptr, 1, "zaltor", gloArquivoLog, chave, sql, r);
    ASSERT_EQ(r, "True") << sql;
  }

  // One screen (code 7) with one choice group (code 70) holding the options, and the list group
  // (code 71) after it; the history stands on that screen.
  void regras(std::vector<TOpcao> opcoes) {
    TTela tela;
    tela.Codigo = 7;
    TGrupo escolha;
    escolha.Codigo = 70;
    escolha.Tipo = "CHECK";
    escolha.Opcoes = std::move(opcoes);
    TGrupo lista;
    lista.Codigo = 71;
    lista.Titulo = "Documentos necessários";
    lista.Tipo = "LISTDOC";
    // The order matters: grupoLista() takes the list group by index 1, and the tests change the
    // options through index 0.
    tela.Grupos = {escolha, lista};
    gloTelas = {tela};
    // The history entry carries the screen's code and gloTopo points at it; the selection text
    // "7;70;1|" begins with that same 7.
    gloSequencia = {TSequenciaZaltor{7, {}}};
    gloTopo = 0;
  }
  // The reference points into gloTelas, so calling regras() again leaves an earlier one dangling.
  const TGrupo& grupoLista() const { return gloTelas[0].Grupos[1]; }

  // Reads the page rows keyed by document code. Several pages of one document would collapse into
  // the last one read, which is fine here because a build writes one row per document. The owner
  // is checked on each row, so a test that plants another station's rows needs its own query.
  std::map<int, PaginaLida> paginas() {
    auto q = CriarQueryDB("qryTestePaginas");
    std::string r;
    ConsultarDB(nullptr, "SELECT * FROM tab_documentos_digitalizados", gloArquivoLog, "zaltor", ChaveDados, q.get(), r);
    EXPECT_EQ(r, "True");
    std::map<int, PaginaLida> m;
    for (q->first(); !q->eof(); q->next()) {
      EXPECT_EQ(q->fieldByName("dod_owner").asString(), dono);
      PaginaLida p;
      p.pagina = q->fieldByName("dod_pagina").asInteger();
      p.extensao = q->fieldByName("dod_extencao").asString();
      p.digitalizar = q->fieldByName("dod_digitalizar").asBoolean();
      p.resolucao = q->fieldByName("dod_resolucao").asInteger();
      p.tipo = q->fieldByName("dod_tipo").asInteger();
      p.qualidade = q->fieldByName("dod_qualidadejpeg").asInteger();
      p.compressao = q->fieldByName("dod_compressao").asInteger();
      p.sensibilidade = q->fieldByName("dod_sensibilidade").asInteger();
      p.r = q->fieldByName("dod_intensidader").asInteger();
      p.g = q->fieldByName("dod_intensidadeg").asInteger();
      p.b = q->fieldByName("dod_intensidadeb").asInteger();
      p.ordem = q->fieldByName("dod_ordem").asInteger();
      m[q->fieldByName("doc_codigo").asInteger()] = p;
    }
    return m;
  }

  // The caller owns the query and reads the row from it directly. The check is an EXPECT because
  // an ASSERT can only be used in a function that returns void.
  std::unique_ptr<engine::Query> pacotes() {
    auto q = CriarQueryDB("qryTestePacotes");
    std::string r;
    ConsultarDB(nullptr, "SELECT * FROM tab_pacotes", gloArquivoLog, "zaltor", ChaveDados, q.get(), r);
    EXPECT_EQ(r, "True");
    return q;
  }

  TempDir dir;
  PortasDBTeste portasLivres;
  std::vector<PedidoDialogo> pedidos;
  std::deque<std::string> respostas;
  std::string dono;
};

}  // namespace

// Option 1 lists RG, CPF and Conta. Option 2 then refreshes RG to 4 pages, mandatory, 300 dpi and
// TIF, and removes Conta through action 1. RG keeps its place at the top, since a refresh rewrites
// the line where it stands. Option 3 is not chosen, so its document never appears.
TEST_F(ListaDocumentosTeste, LaterOptionRefreshesOrRemovesWhatAnEarlierOneListed) {
  regras({opcao(1, {documento(10, "RG", 2, false), documento(20, "CPF", 1, false), documento(30, "Conta", 3, true)}),
          opcao(2, {documento(10, "RG", 4, true, 0, 300, "TIF"), documento(30, "Conta", 3, true, 1)}),
          opcao(3, {documento(40, "Nunca", 1, true)}, false)});
  const ResultadoListaDocumentos r = atendimentoAtual.AbrirPedido(grupoLista());
  ASSERT_FALSE(r.Abandonado);
  EXPECT_FALSE(r.RepetirMovimento);
  // The first two lines are the group's title and a blank one; documents start at index 2.
  EXPECT_EQ(r.Linhas, (std::vector<std::string>{"Documentos necessários", "", "   - RG (Max. 4) - Obrigatório",
                                                "   - CPF (Max. 1) - Opcional"}));
  // Counts the documents left after the removal, without the title and the blank line.
  EXPECT_EQ(gloQtdDocumentos, 2);

  const auto m = paginas();
  ASSERT_EQ(m.size(), 2u);  // "Conta" went with its line; the unchosen option added nothing
  const PaginaLida& rg = m.at(10);
  // A document starts with a row for page 1, whatever its maximum is.
  EXPECT_EQ(rg.pagina, 1);
  EXPECT_EQ(rg.extensao, "tif");  // the later option's settings, extension in lower case
  EXPECT_EQ(rg.resolucao, 300);
  EXPECT_TRUE(rg.digitalizar);
  EXPECT_EQ(rg.ordem, 0);
  const PaginaLida& cpf = m.at(20);
  EXPECT_EQ(cpf.extensao, "jpg");
  EXPECT_EQ(cpf.ordem, 1);  // rows before it when it was inserted
  EXPECT_EQ((std::vector<int>{cpf.tipo, cpf.qualidade, cpf.compressao, cpf.sensibilidade, cpf.r, cpf.g, cpf.b}),
            (std::vector<int>{2, 80, 5, 7, 1, 2, 3}));
}

// Two leftover rows with the same document code differ in their owner alone. The build must clear
// this station's row and leave the other, because stations may share the table.
TEST_F(ListaDocumentosTeste, BuildStartsFromNoPageRowsOfThisStation) {
  executar(
      "INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner) VALUES (99, 3, '" + dono + "')",
      ChaveDados);
  executar("INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner) VALUES (99, 3, 'OUTRA')",
           ChaveDados);
  regras({opcao(1, {documento(10, "RG", 2, false)})});
  atendimentoAtual.AbrirPedido(grupoLista());
  auto q = CriarQueryDB("qryTesteOutra");
  std::string r;
  ConsultarDB(nullptr, "SELECT doc_codigo, dod_owner FROM tab_documentos_digitalizados ORDER BY doc_codigo",
              gloArquivoLog, "zaltor", ChaveDados, q.get(), r);
  ASSERT_EQ(r, "True");
  // One row is the RG just built and the other is the foreign 99. Had this station's leftover
  // survived, there would be three.
  ASSERT_EQ(q->recordCount(), 2);
  q->first();
  EXPECT_EQ(q->fieldByName("doc_codigo").asInteger(), 10);
  q->next();
  EXPECT_EQ(q->fieldByName("dod_owner").asString(), "OUTRA");  // another station's pages stay
}

// A first line for "Foto" is held in place and the rest is sorted after it. In any other position
// it gets no special treatment, as the third case shows.
TEST_F(ListaDocumentosTeste, OrderingKeepsAFirstFotoLineAndSortsTheRest) {
  struct Caso {
    std::vector<std::string> entrada, esperado;
  } casos[] = {
      {{"   - Foto (Max. 1) - Opcional", "   - RG (Max. 2) - Opcional", "   - CPF (Max. 1) - Opcional"},
       {"   - Foto (Max. 1) - Opcional", "   - CPF (Max. 1) - Opcional", "   - RG (Max. 2) - Opcional"}},
      {{"   - RG (Max. 2) - Opcional", "   - CPF (Max. 1) - Opcional"},
       {"   - CPF (Max. 1) - Opcional", "   - RG (Max. 2) - Opcional"}},
      // Byte order: capitals before small letters; a "Foto" line that is not first is sorted too.
      {{"   - conta (Max. 1) - Opcional", "   - Foto (Max. 1) - Opcional", "   - Contrato (Max. 1) - Opcional"},
       {"   - Contrato (Max. 1) - Opcional", "   - Foto (Max. 1) - Opcional", "   - conta (Max. 1) - Opcional"}},
      {{"   - RG (Max. 2) - Opcional"}, {"   - RG (Max. 2) - Opcional"}},
  };
  for (const Caso& c : casos) {
    std::vector<std::string> linhas = {"Título", ""};
    linhas.insert(linhas.end(), c.entrada.begin(), c.entrada.end());
    // The 2 is the index where sorting begins; it keeps the title and the blank line out of the
    // order.
    OrdenarLinhasDocumentos(linhas, 2);
    std::vector<std::string> esperado = {"Título", ""};
    esperado.insert(esperado.end(), c.esperado.begin(), c.esperado.end());
    EXPECT_EQ(linhas, esperado);
  }
}

TEST_F(ListaDocumentosTeste, ListIsSortedOnlyWhenTheParameterAsks) {
  regras({opcao(1, {documento(1, "Foto", 1, true), documento(10, "RG", 2, false), documento(20, "CPF", 1, false)})});
  // Index 3 is the second document. It is still RG, so the rules' own order was kept.
  EXPECT_EQ(atendimentoAtual.AbrirPedido(grupoLista()).Linhas[3], "   - RG (Max. 2) - Opcional");
  gloDocDigOrdem = true;
  const auto r = atendimentoAtual.AbrirPedido(grupoLista());
  EXPECT_EQ(r.Linhas, (std::vector<std::string>{"Documentos necessários", "", "   - Foto (Max. 1) - Obrigatório",
                                                "   - CPF (Max. 1) - Opcional", "   - RG (Max. 2) - Opcional"}));
}

// The selection text holds screen, group and option for each chosen option, closed by "|":
// "7;70;1|" at first, then "7;70;1|7;70;2|". The second option has no documents and still counts,
// because the text records choices and not papers. The package type also moves from "N" to "T", so
// the later chosen option decides it.
TEST_F(ListaDocumentosTeste, PackageRowIsInsertedThenUpdated) {
  regras({opcao(1, {documento(10, "RG", 2, false)}), opcao(2, {}, false)});
  gloTelas[0].Grupos[0].Opcoes[0].TipoOperacao = "N";
  atendimentoAtual.AbrirPedido(grupoLista());
  {
    auto q = pacotes();
    ASSERT_EQ(q->recordCount(), 1);
    EXPECT_EQ(q->fieldByName("pac_owner").asString(), dono);
    // A package whose documents are still to be scanned is stored with status -1 and no attempts.
    EXPECT_EQ(q->fieldByName("pac_status").asInteger(), -1);
    EXPECT_EQ(q->fieldByName("pac_tipo").asString(), "N");
    EXPECT_EQ(q->fieldByName("pac_usuario").asString(), "operador");
    EXPECT_EQ(q->fieldByName("pac_pdv").asString(), "4711");
    EXPECT_EQ(q->fieldByName("pac_tipo_infpdv").asInteger(), 1);
    EXPECT_EQ(q->fieldByName("pac_selecao").asString(), "7;70;1|");
    EXPECT_EQ(q->fieldByName("pac_versao").asString(), "1.0.3");
    EXPECT_EQ(q->fieldByName("pac_tentativas").asInteger(), 0);
    EXPECT_FALSE(q->fieldByName("pac_processamento_online").asBoolean());
  }
  // A second build with another choice updates the same row.
  gloTelas[0].Grupos[0].Opcoes[1].Selecionada = true;
  gloTelas[0].Grupos[0].Opcoes[1].TipoOperacao = "T";
  atendimentoAtual.AbrirPedido(grupoLista());
  auto q = pacotes();
  // Still one row: a second insert would leave the station with two open packages.
  ASSERT_EQ(q->recordCount(), 1);
  EXPECT_EQ(q->fieldByName("pac_selecao").asString(), "7;70;1|7;70;2|");
  EXPECT_EQ(q->fieldByName("pac_tipo").asString(), "T");
}

TEST_F(ListaDocumentosTeste, PackageRowOfOperationGHasNoPointOfSale) {
  regras({opcao(1, {documento(10, "RG", 2, false)})});
  gloTelas[0].Grupos[0].Opcoes[0].TipoOperacao = "G";
  // With 2 the type column is NULL for other operations as well, as the next test shows. What
  // operation "G" adds is the NULL in pac_pdv although gloCodigoPDV holds "4711".
  gloTipoInfPDV = 2;
  atendimentoAtual.AbrirPedido(grupoLista());
  auto q = pacotes();
  ASSERT_EQ(q->recordCount(), 1);
  EXPECT_TRUE(q->fieldByName("pac_pdv").isNull());
  EXPECT_TRUE(q->fieldByName("pac_tipo_infpdv").isNull());
  EXPECT_EQ(q->fieldByName("pac_tipo").asString(), "G");
}

// The fixture's value 1 is stored as it is, while 2 becomes NULL. The point of sale's code does
// not depend on it and is still written.
TEST_F(ListaDocumentosTeste, PointOfSaleGivenByNeitherWayIsStoredAsNull) {
  regras({opcao(1, {documento(10, "RG", 2, false)})});
  gloTipoInfPDV = 2;
  atendimentoAtual.AbrirPedido(grupoLista());
  auto q = pacotes();
  EXPECT_TRUE(q->fieldByName("pac_tipo_infpdv").isNull());
  EXPECT_EQ(q->fieldByName("pac_pdv").asString(), "4711");
}

// With type "CP" and a button recorded in gloBotaoAcionado, the build asks its caller to repeat
// that move, which carries the user past the list. The package row and the page row are written
// all the same, so the later steps find them.
TEST_F(ListaDocumentosTeste, OperationCIsPassedOverAfterItsPackageRowIsWritten) {
  regras({opcao(1, {documento(10, "RG", 2, false)})});
  gloTelas[0].Grupos[0].Opcoes[0].TipoOperacao = "CP";
  gloBotaoAcionado = "btnAvancar";
  auto r = atendimentoAtual.AbrirPedido(grupoLista());
  EXPECT_TRUE(r.RepetirMovimento);
  EXPECT_EQ(pacotes()->recordCount(), 1);
  EXPECT_EQ(paginas().size(), 1u);
  // With no move to repeat the list is shown.
  gloBotaoAcionado.clear();
  r = atendimentoAtual.AbrirPedido(grupoLista());
  EXPECT_FALSE(r.RepetirMovimento);
  // Title, blank line and RG: the second build starts over instead of adding to the first.
  EXPECT_EQ(r.Linhas.size(), 3u);
}

// In this form a line carries all of the document's settings, split by "|": code, title,
// mandatory, maximum, extension, resolution, type, quality, compression, sensitivity, the three
// intensities and the order number. The extension keeps its case, "Tif" here, where the page rows
// store it in lower case.
TEST_F(ListaDocumentosTeste, ListBoxFormKeepsOrderNumbersAndTouchesNoRows) {
  ListaDocumentos lista{FormaListaDocumentos::Itens, {}};
  EXPECT_TRUE(IncluirDocumento(documento(10, "RG", 2, false), lista));
  EXPECT_TRUE(IncluirDocumento(documento(20, "CPF", 1, true), lista));
  // AplicarDocumento acts on the document's action. With 0 on a code already listed it rewrites
  // the line, so the count stays at two.
  EXPECT_TRUE(AplicarDocumento(documento(10, "RG", 5, true, 0, 300, "Tif"), lista));
  ASSERT_EQ(lista.Linhas.size(), 2u);
  EXPECT_EQ(lista.Linhas[0], "10|RG|True|5|Tif|300|2|80|5|7|1|2|3|0");  // refreshed, order number kept
  EXPECT_EQ(lista.Linhas[1], "20|CPF|True|1|JPG|200|2|80|5|7|1|2|3|1");
  // The line now holds 300 dpi and "Tif" while this document says 200 and "JPG"; the removal works
  // in spite of that, so the settings take no part in finding the line.
  EXPECT_TRUE(AplicarDocumento(documento(10, "RG", 5, true, 1), lista));
  EXPECT_TRUE(AplicarDocumento(documento(77, "Outro", 5, true, 2), lista));  // neither adds nor removes
  ASSERT_EQ(lista.Linhas.size(), 1u);
  EXPECT_EQ(CamposItemDocumento(lista.Linhas[0])[ciTitulo], "CPF");
  // Nothing reached the database, although the same documents would have made page rows in the
  // other form.
  EXPECT_TRUE(paginas().empty());
}

// Dropping the package table makes the build fail on a real statement. The error is not handed
// back in the result: a message is shown and the program ends.
TEST_F(ListaDocumentosTeste, FailingStatementShowsTheMessageAndEndsTheProgram) {
  regras({opcao(1, {documento(10, "RG", 2, false)})});
  std::string r;
  AlterarDB(nullptr, 1, "zaltor", gloArquivoLog, ChaveDados, "DROP TABLE tab_pacotes", r);
  ASSERT_EQ(r, "True");
  // Turns the end of the program into an exception for as long as it is in scope, so it must stand
  // before the call; otherwise the test process itself would end.
  os::ScopedEndThrows fim;
  EXPECT_THROW(atendimentoAtual.AbrirPedido(grupoLista()), os::ProcessEndRequested);
  // The message must have been shown before the end was asked for. The ASSERT guards back(), which
  // is undefined on an empty vector.
  ASSERT_FALSE(pedidos.empty());
  EXPECT_EQ(pedidos.back().Caption, "Zaltor QZ - Atenção");
}
