// Archives of packages an earlier run built but never sent: kept aside before the start-up empties
// the work folder, and stored in their rows only when the row is this station's, waiting, without
// an archive, and of the same MD5.
#include <gtest/gtest.h>

#include "tests/workflow/pacote_teste.h"
#include "workflow/pacotes_nao_enviados.h"

namespace {

using namespace pacote_teste;

class PacotesNaoEnviados : public PacoteTeste {
 public:
  // A built package of its own number; answers its archive's bytes.
  std::string construir(const std::string& id) {
    pacId = id;
    sql("DELETE FROM tab_documentos_digitalizados");
    criarPacote({{"pac_cpfcnpj", "5299822" + id + "25"}});
    pagina({10, 1, 1, "jpg", jpegRuido(160, 120, static_cast<quint32>(std::stoi(id))), 160, 120});
    EXPECT_EQ(montar(), "True");
    return readFileBytes(arquivoPacote());
  }
  std::string arquivoNaLinha(const std::string& id) {
    engine::ResultSet rs = cru("SELECT pac_arquivo FROM tab_pacotes WHERE pac_id = " + id);
    if (rs.rows.empty()) return "<sem linha>";
    engine::Field f(rs.columns[0], &rs.rows[0][0]);
    return f.isNull() ? "<NULL>" : "<arquivo>";
  }
};

TEST_F(PacotesNaoEnviados, OnlyThisStationsWaitingRowOfTheSameMd5TakesTheArchive) {
  construir("61");                                   // stays as built: takes its archive
  const std::string trocado = construir("62");       // its archive is replaced by another one's
  construir("63");                                   // another station's row
  construir("64");                                   // already holds an archive
  writeFileBytes(PastaPacote("62") + "62.zlt", trocado + "x");
  sql("UPDATE tab_pacotes SET pac_owner = 'OUTRA' WHERE pac_id = 63");
  sql("UPDATE tab_pacotes SET pac_arquivo = 'x' WHERE pac_id = 64");
  // A link in a package folder's place is never followed.
  fs::create_directories(dir.file("fora/65"));
  writeFileBytes(dir.file("fora/65/65.zlt"), "de fora");
  fs::create_directory_symlink(dir.file("fora/65"), gloDiretorioTemp + "65");

  EXPECT_EQ(SepararPacotesNaoEnviados(gloDiretorioTemp), 4);
  EXPECT_TRUE(fs::exists(dir.file("fora/65/65.zlt")));
  fs::remove_all(gloDiretorioTemp);
  fs::create_directories(gloDiretorioTemp);
  EXPECT_EQ(GuardarPacotesNaoEnviados(nullptr, gloDiretorioTemp, estacao), 1);

  EXPECT_EQ(arquivoNaLinha("61"), "<arquivo>");
  EXPECT_EQ(arquivoNaLinha("62"), "<NULL>");
  EXPECT_EQ(arquivoNaLinha("63"), "<NULL>");
  EXPECT_NE(log().find("Pacote 62: o arquivo guardado não confere com o MD5 do registro."), std::string::npos);
  EXPECT_FALSE(fs::exists(PastaPacotesNaoEnviados(gloDiretorioTemp)));
}

}  // namespace
