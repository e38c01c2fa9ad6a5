// A waiting mass package indexed and deleted on a real station database: the typed values in its
// rows, the indexed archive and its row's new state, what a failed step leaves, and a deletion
// that touches no other package.
#include "workflow/indexar_pacote_massa.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/workflow/massa_teste.h"

namespace {

using namespace massa_teste;

class IndexarMassa : public MassaTeste {};

std::vector<std::string> arquivosDe(const std::string& pasta) {
  std::vector<std::string> nomes;
  for (const auto& e : fs::directory_iterator(pasta)) nomes.push_back(e.path().filename().string());
  std::sort(nomes.begin(), nomes.end());
  return nomes;
}

TEST_F(IndexarMassa, TheTypedValuesReplaceAnEarlierAttemptAndTheFolderKeepsTheIndexedArchiveAlone) {
  pacoteEsperando(pacId, imagensPadrao());
  acessoDe(pacId, "11900000000", "");  // an earlier attempt's row
  ASSERT_EQ(ExtrairPacote(pacId), "True");
  const PassoMassa r = IndexarPacoteMassa(nullptr, pacId, "1191234567", "52998224725");
  ASSERT_TRUE(r.Feito) << r.Mensagem;

  EXPECT_EQ(contar("SELECT COUNT(*) FROM tab_acessos WHERE pac_id = " + pacId), 1);
  auto q = CriarQueryDB("qryTesteAcesso");
  std::string rc;
  ConsultarDB(nullptr, "SELECT ace_acesso FROM tab_acessos WHERE pac_id = " + pacId, gloArquivoLog, "zaltor",
              ChaveDados, q.get(), rc);
  ASSERT_EQ(rc, "True");
  q->first();
  EXPECT_EQ(q->fieldByName("ace_acesso").asString(), "1191234567");
  EXPECT_EQ(colunaDe(pacId, "pac_cpfcnpj"), "52998224725");
  EXPECT_EQ(colunaDe(pacId, "pac_status"), "2");
  EXPECT_EQ(colunaDe(pacId, "pac_ultimo_erro"), "Indexado. Falta enviar.");
  EXPECT_EQ(colunaDe(pacId, "pac_arquivos"), "12|7-|7-|");
  EXPECT_EQ(arquivoDe(pacId), "<NULL>");  // the scan's archive never goes out under the new MD5
  EXPECT_EQ(arquivosDe(pasta()), std::vector<std::string>{pacId + ".zlt"});
  EXPECT_EQ(colunaDe(pacId, "pac_md5"), md5Python(arquivoPacote()));
}

// The folder was never unpacked: the typed values are written, the members are not, and the row
// keeps waiting with its scan's archive for the next attempt.
TEST_F(IndexarMassa, AFailedBuildStopsThereAndTheRowKeepsWaitingWithItsArchive) {
  pacoteEsperando(pacId, imagensPadrao());
  const std::string arquivo = arquivoDe(pacId);
  const PassoMassa r = IndexarPacoteMassa(nullptr, pacId, "1191234567", "52998224725");
  EXPECT_FALSE(r.Feito);
  EXPECT_EQ(r.Mensagem, "Pasta do pacote não encontrada: " + pasta());
  EXPECT_EQ(colunaDe(pacId, "pac_cpfcnpj"), "52998224725");
  EXPECT_EQ(colunaDe(pacId, "pac_status"), "-2");
  EXPECT_EQ(arquivoDe(pacId), arquivo);
}

TEST_F(IndexarMassa, DeletingAPackageTakesItsAccessesAndMarketingActionsAndNoOther) {
  pacoteEsperando(pacId, imagensPadrao());
  pacoteEsperando("42", imagensPadrao(5));
  for (const std::string& id : {pacId, std::string("42")}) {
    acessoDe(id, "11911110001", "");
    sql("INSERT INTO tab_acao_marketing (amk_pacote, amk_codigo) VALUES (" + id + ", 3)");
  }
  EXPECT_TRUE(ExcluirPacoteMassa(pacId));
  for (const char* tabela :
       {"tab_pacotes WHERE pac_id", "tab_acessos WHERE pac_id", "tab_acao_marketing WHERE amk_pacote"}) {
    EXPECT_EQ(contar(std::string("SELECT COUNT(*) FROM ") + tabela + " = " + pacId), 0) << tabela;
    EXPECT_EQ(contar(std::string("SELECT COUNT(*) FROM ") + tabela + " = 42"), 1) << tabela;
  }
}

}  // namespace
