// The customer's photo on a station's own database: what the photo row says at the screen's
// opening, the work file named by the chosen options' extension, and a capture stored enciphered
// in this station's photo row and written back.
#include "workflow/foto_cliente.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "database/sql_texto.h"
#include "tests/workflow/pacote_teste.h"
#include "workflow/sequencia.h"
#include "workflow/telas.h"

namespace {

// Fixture for the photo tests: rows go in through sql(), while the wizard's screens and history
// are process-wide globals that a test may fill through fotoPedidaCom.
class FotoClienteTeste : public pacote_teste::PacoteTeste {
 protected:
  void TearDown() override {
    PacoteTeste::TearDown();
    // These globals outlive the fixture. A chosen option left here would still name its extension
    // in the next test, which may expect the plain .jpg default.
    gloTelas.clear();
    gloSequencia.clear();
    gloTopo = 0;
  }

  // Document 1, page 1 is the pair that also gives the work file its name, 1-1. dod_arquivo is
  // left out, so it stays null until a capture is stored.
  void linhaFoto(const std::string& dono, bool digitalizar) {
    sql("INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner, dod_extencao, dod_digitalizar) "
        "VALUES (1, 1, " +
        TextoSQL(dono) + ", 'jpg', " + (digitalizar ? "True" : "False") + ")");
  }

  // The history stands on one screen whose chosen option asks for the photo with Extensao.
  void fotoPedidaCom(const std::string& extensao) {
    // Built from the inside out, because each assignment copies the finished part into its parent:
    // a change to d after it is put into o.Documentos would not reach the screen.
    TDocumento d;
    d.Codigo = 1;
    d.Pro.Extensao = extensao;
    TOpcao o;
    o.Selecionada = true;
    o.Documentos = {d};
    TGrupo g;
    g.Opcoes = {o};
    TTela tela;
    tela.Codigo = 5;
    tela.Grupos = {g};
    gloTelas = {tela};
    IniciarSequencia(1, 5);
  }
};

}  // namespace

TEST_F(FotoClienteTeste, TheOpeningReadsThisStationsPhotoRowToScan) {
  struct Caso {
    const char* nome;
    bool linha, digitalizar, outraEstacao, capturada;
    bool pedida, comImagem;
  } casos[] = {
      {"no row", false, false, false, false, false, false},
      {"to scan", true, true, false, false, true, false},
      {"captured", true, true, false, true, true, true},
      {"not to scan", true, false, false, false, false, false},
      {"another station's", false, false, true, false, false, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Each case starts without rows, so a photo captured in one case cannot answer for the next.
    sql("DELETE FROM tab_documentos_digitalizados");
    if (c.linha) linhaFoto(estacao, c.digitalizar);
    if (c.outraEstacao) linhaFoto("OUTRA", true);
    // The capture comes after linhaFoto because it is stored in a row that already exists.
    if (c.capturada) {
      writeFileBytes(dir.file("foto.jpg"), "foto");
      ASSERT_EQ(GuardarFotoCliente(dir.file("foto.jpg")).Desfecho, DesfechoFoto::Guardada);
    }
    const FotoCliente f = LerFotoCliente();
    EXPECT_FALSE(f.Abandonado);
    // Having no row to scan is a normal answer, not a failure: Resultado is "True" in all five
    // cases, and only Pedida and Capturada tell them apart.
    EXPECT_EQ(f.Resultado, "True");
    EXPECT_EQ(f.Pedida, c.pedida);
    EXPECT_EQ(f.Capturada, c.comImagem);
  }
}

TEST_F(FotoClienteTeste, TheWorkFileTakesTheChosenExtensionInLowerCaseOrIsAJpeg) {
  EXPECT_EQ(ArquivoFotoCliente(), gloDiretorioTemp + "1-1.jpg");
  // Each call replaces gloTelas whole, so only the newest extension counts: "PNG" gives 1-1.png,
  // and the empty one falls back to 1-1.jpg, just as with no screens at all.
  fotoPedidaCom("PNG");
  EXPECT_EQ(ArquivoFotoCliente(), gloDiretorioTemp + "1-1.png");
  fotoPedidaCom("");
  EXPECT_EQ(ArquivoFotoCliente(), gloDiretorioTemp + "1-1.jpg");
}

TEST_F(FotoClienteTeste, ACaptureIsStoredEncipheredInThePhotoRowOnly) {
  linhaFoto(estacao, true);
  linhaFoto("OUTRA", true);
  const std::string arquivo = ArquivoFotoCliente();
  writeFileBytes(arquivo, "a fotografia do cliente");
  const ResultadoFoto r = GuardarFotoCliente(arquivo);
  ASSERT_EQ(r.Desfecho, DesfechoFoto::Guardada) << r.Mensagem;
  EXPECT_NE(readFileBytes(arquivo), "a fotografia do cliente") << "the work file is enciphered in place";

  const std::string devolvida = dir.file("devolvida.jpg");
  std::string resultado = RecuperarFotoCliente(devolvida);
  ASSERT_EQ(resultado, "True");
  // The photo comes back exactly as stored, still enciphered. The caller has to decipher it, as
  // the next step does in place with CryptFile.
  EXPECT_EQ(readFileBytes(devolvida), readFileBytes(arquivo));
  CryptFile(false, devolvida, dir.file(""), ChaveDados, resultado);
  ASSERT_EQ(resultado, "True");
  EXPECT_EQ(readFileBytes(devolvida), "a fotografia do cliente");

  // The other station's row has the same document and page, so a null here shows that the store
  // also filters by owner.
  auto q = CriarQueryDB("qryTesteOutraFoto");
  ConsultarDB(nullptr, "SELECT dod_arquivo FROM tab_documentos_digitalizados WHERE dod_owner = 'OUTRA'",
              gloArquivoLog, "zaltor", ChaveDados, q.get(), resultado);
  ASSERT_EQ(resultado, "True");
  EXPECT_TRUE(q->fieldByName("dod_arquivo").isNull());

  // A work file that is not there: the message, and the row keeps its photo.
  std::filesystem::remove(arquivo);
  // The failure must come before the row is touched, otherwise the recovery below would no longer
  // find the earlier photo.
  EXPECT_EQ(GuardarFotoCliente(arquivo).Desfecho, DesfechoFoto::Falhou);
  EXPECT_FALSE(GuardarFotoCliente(arquivo).Mensagem.empty());
  EXPECT_EQ(RecuperarFotoCliente(devolvida), "True");
}
