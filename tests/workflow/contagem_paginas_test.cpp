// The page-count screen's work on a station's own database: the lines of operation types "C" and
// "CP" read from the page rows, what a line shows and marks after a capture, pages added with the
// line's settings and dropped only while empty, and a document ticked or unticked touching this
// station's rows only.
#include "workflow/contagem_paginas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/sql_texto.h"
#include "tests/workflow/pacote_teste.h"
#include "workflow/atendimento.h"
#include "workflow/paginas_digitalizadas.h"
#include "workflow/parametros.h"

namespace {

// A station with its own database (the package tests' ground, without a package) and two
// documents in the rules' table.
class ContagemPaginasTeste : public pacote_teste::PacoteTeste {
 protected:
  void SetUp() override {
    PacoteTeste::SetUp();
    globaisParametros = {};
    atendimentoAtual.Pedido = {};
    sql("INSERT INTO tab_documentos (doc_codigo, doc_titulo, doc_maximopagina) VALUES (10, 'RG', 3)");
    sql("INSERT INTO tab_documentos (doc_codigo, doc_titulo, doc_maximopagina) VALUES (20, 'CPF', 2)");
  }
  void TearDown() override {
    PacoteTeste::TearDown();
    globaisParametros = {};
    atendimentoAtual.Pedido = {};
    gloListaDocumentosPaginas = {FormaListaDocumentos::Itens, {}};
  }

  void pagina(int codigo, int numero, int ordem, bool digitalizar, const std::string& dono) {
    sql("INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner, dod_extencao, dod_digitalizar, "
        "dod_resolucao, dod_ordem) VALUES (" +
        std::to_string(codigo) + ", " + std::to_string(numero) + ", " + TextoSQL(dono) + ", 'JPG', " +
        (digitalizar ? "True" : "False") + ", 200, " + std::to_string(ordem) + ")");
  }

  // A picture stored in the row, as a capture leaves it.
  void capturar(int codigo, int numero) {
    const std::string arquivo = dir.file("captura.jpg");
    writeFileBytes(arquivo, "imagem");
    std::string r;
    GuardarPagina({codigo, numero, estacao}, arquivo, r);
    ASSERT_EQ(r, "True");
  }

  // "<page>:<to scan>:<with image>" of the rows of one document and station, in page order;
  // comAjustes adds the extension, the scan settings and the order.
  std::vector<std::string> linhas(int codigo, const std::string& dono, bool comAjustes = false) {
    auto q = CriarQueryDB("qryTesteContagem");
    std::string r;
    ConsultarDB(nullptr,
                "SELECT * FROM tab_documentos_digitalizados WHERE doc_codigo = " + std::to_string(codigo) +
                    " AND dod_owner = " + TextoSQL(dono) + " ORDER BY dod_pagina",
                gloArquivoLog, "zaltor", ChaveDados, q.get(), r);
    EXPECT_EQ(r, "True");
    std::vector<std::string> v;
    for (q->first(); !q->eof(); q->next()) {
      std::string l = q->fieldByName("dod_pagina").asString() + ":" +
                      (q->fieldByName("dod_digitalizar").asBoolean() ? "T" : "F") + ":" +
                      (q->fieldByName("dod_arquivo").isNull() ? "-" : "I");
      if (comAjustes)
        for (const char* c : {"dod_extencao", "dod_resolucao", "dod_tipo", "dod_qualidadejpeg", "dod_compressao",
                              "dod_sensibilidade", "dod_intensidader", "dod_intensidadeg", "dod_intensidadeb",
                              "dod_ordem"})
          l += ":" + q->fieldByName(c).asString();
      v.push_back(l);
    }
    return v;
  }

};

}  // namespace

TEST_F(ContagemPaginasTeste, ACheckedRequestListsOneLinePerPageRowWithWhatItsRowsHold) {
  for (const std::string tipo : {"C", "CP"}) {
    SCOPED_TRACE(tipo);
    sql("DELETE FROM tab_documentos_digitalizados");
    gloTipoOperacao = tipo;
    pagina(20, 1, 1, false, estacao);
    pagina(10, 2, 0, true, estacao);
    pagina(10, 1, 0, true, estacao);
    pagina(10, 9, 0, true, "OUTRA");  // another station's page is never read
    const ContagemPaginas c = AbrirContagemPaginas();
    ASSERT_FALSE(c.Abandonado);
    ASSERT_EQ(c.Linhas.size(), 3u);
    const struct {
      int codigo;
      std::string titulo;
      int maximo;
      bool obrigatorio, marcada;
    } esperado[] = {{10, "RG", 3, true, true}, {10, "RG", 3, true, true}, {20, "CPF", 2, false, false}};
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(c.Linhas[i].Codigo, esperado[i].codigo);
      EXPECT_EQ(c.Linhas[i].Titulo, esperado[i].titulo);
      EXPECT_EQ(c.Linhas[i].Maximo, esperado[i].maximo);
      EXPECT_EQ(c.Linhas[i].Obrigatorio, esperado[i].obrigatorio);
      EXPECT_EQ(c.Linhas[i].Marcada, esperado[i].marcada);
    }
    EXPECT_EQ(c.Linhas[0].Paginas, 2);
    EXPECT_EQ(c.Linhas[2].Paginas, 1);
    ASSERT_EQ(gloListaDocumentosPaginas.Linhas.size(), 3u);
    EXPECT_EQ(CamposItemDocumento(gloListaDocumentosPaginas.Linhas[2])[ciOrdem], "2");
    EXPECT_EQ(linhas(10, estacao), (std::vector<std::string>{"1:T:-", "2:T:-"}));
    EXPECT_EQ(linhas(20, estacao), (std::vector<std::string>{"1:F:-"}));
  }
}

TEST_F(ContagemPaginasTeste, AMandatoryDocumentWithACapturedPageIsNeitherMarkedNorToScan) {
  gloTipoOperacao = "C";
  pagina(10, 1, 0, true, estacao);
  pagina(10, 2, 0, true, estacao);
  capturar(10, 2);
  const ContagemPaginas c = AbrirContagemPaginas();
  ASSERT_EQ(c.Linhas.size(), 2u);
  EXPECT_TRUE(c.Linhas[0].Obrigatorio);
  EXPECT_FALSE(c.Linhas[0].Marcada);
  EXPECT_EQ(c.Linhas[0].Paginas, 2);
  EXPECT_EQ(linhas(10, estacao), (std::vector<std::string>{"1:F:-", "2:F:I"}));
}

TEST_F(ContagemPaginasTeste, TheCountAddsPagesWithTheLineSettingsAndDropsOnlyEmptyOnes) {
  // RG, mandatory, at most 3 pages, as TIF at 300 dpi, pixel type 1, quality 70, compression 4,
  // sensitivity 5, intensities 6, 7 and 8, order 4.
  gloListaDocumentosPaginas.Linhas = {"10|RG|True|3|TIF|300|1|70|4|5|6|7|8|4"};

  // A document without rows gets its pages from 1.
  AjustarPaginasContagem(0, 3);
  const std::string ajustes = ":tif:300:1:70:4:5:6:7:8:4";
  EXPECT_EQ(linhas(10, estacao, true),
            (std::vector<std::string>{"1:T:-" + ajustes, "2:T:-" + ajustes, "3:T:-" + ajustes}));

  capturar(10, 3);
  AjustarPaginasContagem(0, 1);
  EXPECT_EQ(linhas(10, estacao), (std::vector<std::string>{"1:T:-", "3:T:I"}));  // a captured page stays
}

TEST_F(ContagemPaginasTeste, TickingOrUntickingADocumentTouchesThisStationsRowsOnly) {
  pagina(10, 1, 0, false, estacao);
  pagina(10, 2, 0, false, estacao);
  pagina(10, 1, 0, false, "OUTRA");
  capturar(10, 2);

  DigitalizarDocumentoContagem(10);
  EXPECT_EQ(linhas(10, estacao), (std::vector<std::string>{"1:T:-", "2:T:-"}));  // the image goes
  EXPECT_EQ(linhas(10, "OUTRA"), (std::vector<std::string>{"1:F:-"}));

  sql("UPDATE tab_documentos_digitalizados SET dod_digitalizar = True WHERE dod_owner = 'OUTRA'");
  DispensarDocumentoContagem(10);
  EXPECT_EQ(linhas(10, estacao), (std::vector<std::string>{"1:F:-", "2:F:-"}));
  EXPECT_EQ(linhas(10, "OUTRA"), (std::vector<std::string>{"1:T:-"}));
}
