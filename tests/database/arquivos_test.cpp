// Files kept in blob columns: inserting, recovering and emptying, with and without a row.
#include "tests/support/banco_teste.h"

namespace {

// Runs the three file operations on a table with two rows that differ only in dod_owner, so a
// filter that ignores the owner would touch both. The helpers return the layer's result text,
// which is "True" on success.
class DbArquivos : public BancoTeste {
 protected:
  void SetUp() override {
    // Must come first: it sets the log path, data folder and session name that abrirServidor
    // passes on.
    BancoTeste::SetUp();
    ASSERT_EQ(abrirServidor({"CREATE TABLE IF NOT EXISTS tab_documentos_digitalizados (doc_codigo INTEGER, "
                             "dod_pagina INTEGER, dod_owner VARCHAR(100), dod_arquivo BLOB, "
                             "PRIMARY KEY (doc_codigo, dod_pagina, dod_owner) COMPRESS NONE);"}),
              "True");
    ASSERT_EQ(
        alterar("INSERT INTO tab_documentos_digitalizados(doc_codigo, dod_pagina, dod_owner) VALUES(2, 1, 'PC');"
                "INSERT INTO tab_documentos_digitalizados(doc_codigo, dod_pagina, dod_owner) VALUES(2, 1, 'OUTRO')"),
        "True");
    writeFileBytes(dir.file("pagina.jpg"), conteudo);
  }

  std::string inserir(const std::string& filtro, const std::string& arquivo) {
    std::string r;
    InserirArquivoDB(nullptr, "zaltor", "tab_documentos_digitalizados", filtro, "dod_arquivo", arquivo, gloArquivoLog,
                     kChaveTeste, r);
    return r;
  }
  // Arquivo is taken relative to the test folder, which is passed with a trailing slash.
  std::string recuperar(const std::string& filtro, const std::string& arquivo) {
    std::string r;
    RecuperarArquivoDB(nullptr, gloArquivoLog, arquivo, "zaltor", "tab_documentos_digitalizados", filtro, "dod_arquivo",
                       dir.path().string() + "/", kChaveTeste, r);
    return r;
  }
  std::string excluir(const std::string& filtro) {
    std::string r;
    ExcluirArquivoDB(nullptr, "zaltor", "tab_documentos_digitalizados", filtro, "dod_arquivo", gloArquivoLog,
                     kChaveTeste, r);
    return r;
  }

  // The length is given because the fifth byte is zero and would end the text early: four bytes,
  // then 0 and 1, then the six letters make 12. It also shows that the column keeps binary content
  // whole.
  const std::string conteudo = std::string("\xff\xd8\xff\xe0\0\1imagem", 12);
  const std::string filtro = "doc_codigo = 2 AND dod_pagina = 1 AND dod_owner = 'PC'";
};

TEST_F(DbArquivos, RoundTripOfAFileThroughItsRow) {
  ASSERT_EQ(inserir(filtro, dir.file("pagina.jpg")), "True");
  // Only the matching row got it (the literal of the filter was enciphered like the stored value).
  EXPECT_EQ(cru("SELECT COUNT(*) FROM tab_documentos_digitalizados WHERE dod_arquivo IS NOT NULL").rows[0][0],
            engine::Value(std::int64_t{1}));

  // Recovered under another name, so the comparison cannot read the source file by mistake.
  ASSERT_EQ(recuperar(filtro, "copia.jpg"), "True");
  EXPECT_EQ(readFileBytes(dir.file("copia.jpg")), conteudo);

  ASSERT_EQ(excluir(filtro), "True");
  EXPECT_EQ(cru("SELECT COUNT(*) FROM tab_documentos_digitalizados WHERE dod_arquivo IS NOT NULL").rows[0][0],
            engine::Value(std::int64_t{0}));
  // Removing a file sets its column to null and keeps the row, so both rows are still counted.
  EXPECT_EQ(cru("SELECT COUNT(*) FROM tab_documentos_digitalizados").rows[0][0], engine::Value(std::int64_t{2}));
  EXPECT_EQ(gloDBOcupado.load(), 0);
}

TEST_F(DbArquivos, NoMatchingRow) {
  const std::string nenhum = "doc_codigo = 9 AND dod_owner = 'PC'";
  EXPECT_EQ(recuperar(nenhum, "copia.jpg"), "Arquivo \"copia.jpg\" não localizado");
  EXPECT_FALSE(std::filesystem::exists(dir.file("copia.jpg")));
  EXPECT_EQ(excluir(nenhum), "Arquivo não localizado");
  // Inserting into no row is a failure, never "True".
  const std::string r = inserir(nenhum, dir.file("pagina.jpg"));
  // The same text must also reach the log, prefixed with the operation's name.
  EXPECT_EQ(r, "Erro inserindo arquivo. Sessão \"sesServidor_PC\": Registro não localizado.");
  EXPECT_NE(log().find("INSERIRARQUIVODB=> " + r), std::string::npos);
  EXPECT_EQ(cru("SELECT COUNT(*) FROM tab_documentos_digitalizados").rows[0][0], engine::Value(std::int64_t{2}));
}

TEST_F(DbArquivos, FailureMessages) {
  struct Caso {
    std::string resultado;
    std::string inicio;
    // The initialisers run in order while the array is built, so all five calls have failed and
    // logged before log() is read below.
    const char* operacao;
  } casos[] = {
      {inserir(filtro, dir.file("nao-existe.jpg")),
       "Erro inserindo arquivo. Sessão \"sesServidor_PC\": Engine Error # 21008 Cannot open file", "INSERIRARQUIVODB"},
      {recuperar(filtro, "pasta-nenhuma/copia.jpg"),
       "Erro recuperando arquivo. Sessão \"sesServidor_PC\": Engine Error # 21008 Cannot create file",
       "RECUPERARARQUIVODB"},
      {inserir("coluna_nenhuma = 1", dir.file("pagina.jpg")),
       "Erro inserindo arquivo. Sessão \"sesServidor_PC\": Engine Error # 20001 ", "INSERIRARQUIVODB"},
      {recuperar("coluna_nenhuma = 1", "x"),
       "Erro recuperando arquivo. Sessão \"sesServidor_PC\": Engine Error # 20001 ", "RECUPERARARQUIVODB"},
      {excluir("coluna_nenhuma = 1"), "Erro excluindo arquivo. Sessão \"sesServidor_PC\": Engine Error # 20001 ",
       "EXCLUIRARQUIVODB"},
  };
  const std::string texto = log();
  for (const auto& c : casos) {
    // Only the start is compared with a fixed text, as the rest comes from the engine; the log
    // must contain the full result.
    EXPECT_TRUE(c.resultado.starts_with(c.inicio)) << c.resultado;
    EXPECT_NE(texto.find(std::string(c.operacao) + "=> " + c.resultado), std::string::npos) << c.resultado;
  }
}

TEST_F(DbArquivos, LostConnectionIsNeverASuccess) {
  // The scripted session works over the same data folder, so the rows from SetUp remain reachable
  // through it.
  auto& sessao = trocarSessao();
  // Drops what was logged so far, so the searches below see only what these calls write.
  std::filesystem::remove(gloArquivoLog);
  // One loss is used up by one execution, so the counter is set again before each call that should
  // fail.
  sessao.perdasExecucao = 1;
  const std::string r = inserir(filtro, dir.file("pagina.jpg"));
  EXPECT_TRUE(r.starts_with("Erro inserindo arquivo. Sessão \"sesRoteiro\": Engine Error # 11276 ")) << r;
  sessao.perdasExecucao = 1;
  // Recovering and removing answer a lost connection with this fixed text and write no log entry,
  // while inserting reports the engine's error.
  EXPECT_EQ(recuperar(filtro, "copia.jpg"), "Erro Inesperado.");
  sessao.perdasExecucao = 1;
  EXPECT_EQ(excluir(filtro), "Erro Inesperado.");
  const std::string texto = log();
  EXPECT_EQ(texto.find("RECUPERARARQUIVODB"), std::string::npos);
  EXPECT_EQ(texto.find("EXCLUIRARQUIVODB"), std::string::npos);
  // Back on line, the same calls work.
  EXPECT_EQ(inserir(filtro, dir.file("pagina.jpg")), "True");
  EXPECT_EQ(recuperar(filtro, "copia.jpg"), "True");
}

}  // namespace
