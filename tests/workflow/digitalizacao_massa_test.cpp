// The mass scan's rows on a real station database: which page row gives the document the sheets
// are filed under, and a sheet folder turned into a package waiting to be indexed while a copy of
// the open row stays open for the next sheet.
#include "workflow/digitalizacao_massa.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include "tests/workflow/massa_teste.h"

namespace {

using namespace massa_teste;

class DigitalizacaoMassa : public MassaTeste {
 public:
  void documento(int codigo, const std::string& titulo) {
    sql("INSERT INTO tab_documentos (doc_codigo, doc_titulo, doc_maximopagina) VALUES (" + std::to_string(codigo) +
        ", " + TextoSQL(titulo) + ", 2)");
  }
  // A page row; an empty resolution is written as NULL.
  void linha(int codigo, int pagina, const std::string& dono, bool digitalizar, int ordem, const std::string& extensao,
             const std::string& resolucao = "200") {
    sql("INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner, dod_extencao, dod_digitalizar, "
        "dod_resolucao, dod_tipo, dod_qualidadejpeg, dod_compressao, dod_ordem) VALUES (" +
        std::to_string(codigo) + ", " + std::to_string(pagina) + ", " + TextoSQL(dono) + ", " + TextoSQL(extensao) +
        ", " + (digitalizar ? "True" : "False") + ", " + (resolucao.empty() ? "NULL" : resolucao) + ", 2, 75, 1, " +
        std::to_string(ordem) + ")");
  }
  // A sheet folder of the feeder run with its two pages.
  std::string folha(int numero) {
    const std::string pasta = gloDiretorioTemp + "dmp_" + std::to_string(numero) + "/";
    fs::create_directories(pasta);
    for (int pagina = 1; pagina <= 2; ++pagina)
      writeFileBytes(pasta + "7-" + std::to_string(pagina) + ".jpg",
                     jpegRuido(160, 160, static_cast<quint32>(numero * 10 + pagina)));
    return pasta;
  }
};

TEST_F(DigitalizacaoMassa, TheStationsFirstPageToScanGivesTheDocumentItsSettingsAndTheSheetFiles) {
  documento(1, "Foto");
  documento(7, "Ficha de cadastro");
  documento(9, "Contrato");
  linha(1, 1, estacao, true, -5, "jpg");   // the photo is never a mass page
  linha(9, 1, "OUTRA", true, -4, "jpg");   // another station's
  linha(9, 2, estacao, false, -3, "jpg");  // not to scan
  linha(9, 1, estacao, true, 1, "jpg");
  linha(7, 2, estacao, true, 0, "jpg");
  linha(7, 1, estacao, true, 0, "JPG", "");  // first by order, then by page
  const PaginasDigMassa paginas = LerPaginasDigMassa();
  ASSERT_EQ(paginas.Resultado, "True");
  ASSERT_TRUE(paginas.Primeira.has_value());
  const DocumentoDigMassa& d = *paginas.Primeira;
  EXPECT_EQ(d.Titulo, "Ficha de cadastro");
  EXPECT_EQ(d.Pagina.Id.Documento, 7);
  EXPECT_EQ(d.Pagina.Id.Pagina, 1);
  EXPECT_EQ(d.Pagina.Resolucao, 0);  // NULL
  EXPECT_EQ(d.Pagina.Tipo, 2);
  EXPECT_EQ(d.Pagina.QualidadeJpeg, 75);
  EXPECT_EQ(d.Pagina.Compressao, 1);
  // The sheets' files keep the extension as stored.
  EXPECT_EQ(NomeArquivoFolha(d, 2), "7-2.JPG");

  sql("DELETE FROM tab_documentos_digitalizados WHERE dod_owner = " + TextoSQL(estacao) + " AND doc_codigo <> 1");
  const PaginasDigMassa nenhuma = LerPaginasDigMassa();
  EXPECT_EQ(nenhuma.Resultado, "True");
  EXPECT_FALSE(nenhuma.Primeira.has_value());
}

TEST_F(DigitalizacaoMassa, EachSheetTakesTheOpenRowAndLeavesACopyOpenForTheNext) {
  criarPacote({{"pac_selecao", "Seleção"}, {"pac_tipo_infpdv", "1"}});
  const std::string primeira = folha(1), segunda = folha(2);
  // The open row of each turn: the fixture's, then the copy the first sheet left.
  const auto aberta = [this] {
    return std::to_string(contar("SELECT MAX(pac_id) FROM tab_pacotes WHERE pac_status = -1"));
  };
  std::vector<std::string> ids;
  for (const std::string& pasta : {primeira, segunda}) {
    ids.push_back(aberta());
    const PassoMassa f = GuardarFolhaDigMassa(nullptr, pasta);
    ASSERT_TRUE(f.Feito) << f.Mensagem;
    EXPECT_FALSE(fs::exists(pasta));
  }
  EXPECT_EQ(ids[0], pacId);
  EXPECT_NE(ids[1], ids[0]);

  for (const std::string& id : ids) {
    SCOPED_TRACE(id);
    EXPECT_EQ(colunaDe(id, "pac_status"), "-2");
    EXPECT_EQ(colunaDe(id, "pac_ultimo_erro"), "Falta Indexar.");
    EXPECT_EQ(colunaDe(id, "pac_arquivos"), "7-|7-|");
    EXPECT_EQ(colunaDe(id, "pac_selecao"), "Seleção");
    EXPECT_EQ(colunaDe(id, "pac_tipo_infpdv"), "1");
    const std::string arquivo = arquivoDe(id);
    EXPECT_EQ(
        colunaDe(id, "pac_md5"),
        QCryptographicHash::hash(QByteArray::fromStdString(arquivo), QCryptographicHash::Md5).toHex().toStdString());
  }
  // One open row is left, a copy of the last sheet's without its archive.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM tab_pacotes WHERE pac_status = -1"), 1);
  const std::string proxima = aberta();
  EXPECT_EQ(colunaDe(proxima, "pac_selecao"), "Seleção");
  EXPECT_EQ(colunaDe(proxima, "pac_usuario"), "operador1");
  EXPECT_EQ(colunaDe(proxima, "pac_pdv"), "PDV77");
  EXPECT_EQ(colunaDe(proxima, "pac_md5"), "<NULL>");
  EXPECT_EQ(arquivoDe(proxima), "<NULL>");
}

TEST_F(DigitalizacaoMassa, WithoutAnOpenRowTheSheetStaysAndNothingIsWritten) {
  const std::string pasta = folha(1);
  const PassoMassa f = GuardarFolhaDigMassa(nullptr, pasta);
  EXPECT_FALSE(f.Feito);
  EXPECT_EQ(f.Mensagem, "Erro finalizando digitalização em massa - pacote em aberto não encontrado.");
  EXPECT_TRUE(fs::exists(pasta + "7-1.jpg"));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM tab_pacotes"), 0);
}

}  // namespace
