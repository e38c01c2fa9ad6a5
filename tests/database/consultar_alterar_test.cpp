// AlterarDB and ConsultarDB on a real station database.
#include <QCoreApplication>
#include <atomic>
#include <thread>

#include "platform/engine/memory_store.h"
#include "tests/support/banco_teste.h"
#include "tests/support/manutencao_db_teste.h"
#include "tests/support/relogio_falso.h"

namespace {

// Each test starts on an open server holding an empty tab_pessoas, with one column for each kind
// of value the layer treats differently. Tests write and read through alterar and consultar, look
// beneath the cipher with cru, and use trocarSessao when they need a session that counts
// executions or loses its connection on demand.
class DbConsultarAlterar : public BancoTeste {
 protected:
  void SetUp() override {
    BancoTeste::SetUp();
    // The check is a fatal one, so a failed opening skips the test body instead of letting it run
    // on queries that are null.
    ASSERT_EQ(abrirServidor({"CREATE TABLE IF NOT EXISTS tab_pessoas (pes_id AUTOINC NOT NULL, pes_nome VARCHAR(100), "
                             "pes_nota MEMO, pes_data TIMESTAMP, pes_ativo BOOLEAN, pes_foto BLOB, "
                             "PRIMARY KEY (pes_id) COMPRESS NONE);"}),
              "True");
  }
};

TEST_F(DbConsultarAlterar, TextIsStoredEncipheredAndFoundByEquality) {
  ASSERT_EQ(alterar("INSERT INTO tab_pessoas(pes_nome, pes_data, pes_ativo) VALUES('José da Silva', "
                    "'2009-01-31 10:20:30', True)"),
            "True");
  ASSERT_EQ(alterar("INSERT INTO tab_pessoas(pes_nome, pes_data, pes_ativo) VALUES('ANA', '2008-12-01', False)"),
            "True");
  // This row has no date and no flag. The null date also keeps it out of the date comparison at
  // the end of the test.
  ASSERT_EQ(alterar("INSERT INTO tab_pessoas(pes_nome, pes_nota) VALUES('D''Ávila', 'nota livre')"), "True");

  // Stored: ciphertext for the texts, dates as written.
  const engine::ResultSet stored = cru("SELECT pes_nome, pes_data, pes_nota FROM tab_pessoas ORDER BY pes_id");
  // The ciphertext is written out rather than computed, so a cipher that still read its own output
  // back but wrote something else would fail here.
  EXPECT_EQ(stored.rows[0][0], engine::Value(std::string("e3TSsf/NXtGthY6YfQ==")));
  EXPECT_EQ(stored.rows[0][1], engine::Value(std::string("2009-01-31 10:20:30")));
  EXPECT_EQ(stored.rows[2][2], engine::Value(CryptString(true, "nota livre", kChaveTeste)));

  // Equality works because the literal in the WHERE is enciphered just as the stored value was:
  // the same text under the same key gives the same ciphertext. A cipher that varied from call to
  // call would break every such search.
  ASSERT_EQ(consultar("SELECT * FROM tab_pessoas WHERE pes_nome = 'José da Silva'", gloDBQuery1.get()), "True");
  ASSERT_EQ(gloDBQuery1->recordCount(), 1);
  EXPECT_EQ(gloDBQuery1->fieldByName("pes_nome").asString(), "José da Silva");
  EXPECT_TRUE(gloDBQuery1->fieldByName("pes_ativo").asBoolean());
  // After consultar the query reads a deciphered copy in the memory store, no longer the station's
  // database.
  EXPECT_EQ(gloDBQuery1->databaseName(), "Memory");

  // The doubled quote must be reduced to one before enciphering, otherwise this literal and the
  // stored value would differ and no row would be found.
  ASSERT_EQ(consultar("SELECT pes_nome, pes_nota FROM tab_pessoas WHERE pes_nome = 'D''Ávila'", gloDBQuery1.get()),
            "True");
  EXPECT_EQ(gloDBQuery1->fieldByName("pes_nome").asString(), "D'Ávila");
  // Memo columns are left as stored: their lines are deciphered by whoever reads them.
  EXPECT_EQ(gloDBQuery1->fieldByName("pes_nota").asString(), CryptString(true, "nota livre", kChaveTeste));

  // Dates stay plain, so they sort and compare.
  ASSERT_EQ(
      consultar("SELECT pes_nome FROM tab_pessoas WHERE pes_data >= '2009-01-01' ORDER BY pes_data", gloDBQuery2.get()),
      "True");
  // Of the three rows, 2008-12-01 lies before the limit, the null date compares with nothing, and
  // only 2009-01-31 10:20:30 remains.
  ASSERT_EQ(gloDBQuery2->recordCount(), 1);
  EXPECT_EQ(gloDBQuery2->fieldByName("pes_nome").asString(), "José da Silva");
}

// Literals shaped like dates are stored plain even in a text column, so reading must tell them
// from ciphertext. Deciphering them blindly would turn them into garbage.
TEST_F(DbConsultarAlterar, APlainDateInATextColumnReadsBackAsStored) {
  ASSERT_EQ(alterar("INSERT INTO tab_pessoas(pes_nome) VALUES('2009-01-31')"), "True");
  ASSERT_EQ(alterar("INSERT INTO tab_pessoas(pes_nome) VALUES('12-25')"), "True");
  ASSERT_EQ(alterar("INSERT INTO tab_pessoas(pes_nome) VALUES('ANA')"), "True");
  // An expression over a text column is text too, and deciphered.
  ASSERT_EQ(consultar("SELECT MAX(pes_nome) AS maior, COUNT(*) AS total FROM tab_pessoas", gloDBQuery.get()), "True");
  // The engine compares the stored texts, two plain dates and one ciphertext, and the winner is
  // deciphered only on its way into the copy.
  EXPECT_EQ(gloDBQuery->fieldByName("maior").asString(), "ANA");
  EXPECT_EQ(gloDBQuery->fieldByName("total").asInteger(), 3);
  ASSERT_EQ(consultar("SELECT pes_nome FROM tab_pessoas ORDER BY pes_id", gloDBQuery.get()), "True");
  EXPECT_EQ(gloDBQuery->fieldByName("pes_nome").asString(), "2009-01-31");
  gloDBQuery->next();
  EXPECT_EQ(gloDBQuery->fieldByName("pes_nome").asString(), "12-25");
}

// The copies in the memory store are named after the query object, so two queries can be open
// together without overwriting each other's rows.
TEST_F(DbConsultarAlterar, EachQueryKeepsItsOwnMemoryTable) {
  ASSERT_EQ(alterar("INSERT INTO tab_pessoas(pes_nome) VALUES('um'); INSERT INTO tab_pessoas(pes_nome) VALUES('dois')"),
            "True");
  ASSERT_EQ(consultar("SELECT pes_nome FROM tab_pessoas", gloDBQuery3.get()), "True");
  ASSERT_EQ(consultar("SELECT pes_id FROM tab_pessoas WHERE pes_nome = 'um'", gloDBQuery4.get()), "True");
  auto& memory = engine::MemoryStore::instance();
  EXPECT_TRUE(memory.tableExists("gloDBQuery3"));
  EXPECT_TRUE(memory.tableExists("gloDBQuery4"));
  EXPECT_EQ(gloDBQuery3->recordCount(), 2);
  EXPECT_EQ(gloDBQuery4->recordCount(), 1);

  // The same query again replaces its own table only.
  ASSERT_EQ(consultar("SELECT pes_id, pes_nome FROM tab_pessoas WHERE pes_nome = 'dois'", gloDBQuery3.get()), "True");
  // The first copy had two rows and one column. One row and two columns now show that the table
  // was rebuilt with a new shape, not appended to.
  const engine::ResultSet copia = memory.execute("select * from gloDBQuery3");
  ASSERT_EQ(copia.rows.size(), 1u);
  EXPECT_EQ(copia.columns.size(), 2u);
  // The memory store is read directly here, and the text is already plain in it.
  EXPECT_EQ(copia.rows[0][1], engine::Value(std::string("dois")));
  EXPECT_EQ(memory.execute("select * from gloDBQuery4").rows.size(), 1u);

  // Filters work on the deciphered copy.
  ASSERT_EQ(consultar("SELECT * FROM tab_pessoas", gloDBQuery5.get()), "True");
  gloDBQuery5->setFilter("pes_nome = 'dois'");
  EXPECT_EQ(gloDBQuery5->recordCount(), 1);

  // Without a query of the caller's, one of its own is used.
  std::string r;
  ConsultarDB(nullptr, "SELECT * FROM tab_pessoas", gloArquivoLog, "zaltor", kChaveTeste, nullptr, r);
  EXPECT_EQ(r, "True");
}

// A failure has to reach two places: the caller's result and the log. The log must carry the
// statement in its enciphered form, so that the literals typed by a user do not end up there in
// plain text.
TEST_F(DbConsultarAlterar, FailuresGiveTheirMessagesAndLogTheStatementAsSent) {
  const std::string enviado = CriptografarSQL("INSERT INTO tab_nenhuma VALUES('segredo')", kChaveTeste);
  const std::string r = alterar("INSERT INTO tab_nenhuma VALUES('segredo')");
  EXPECT_TRUE(r.starts_with("Erro executando query. Sessão \"sesServidor_PC\": Engine Error # 20001 ")) << r;
  std::string texto = log();
  EXPECT_NE(texto.find("ALTERARDB=> " + r + "\r\n\r\n" + enviado + "\r\n"), std::string::npos) << texto;
  EXPECT_EQ(texto.find("segredo"), std::string::npos);

  // The log is removed between the parts so that each search sees only the entries of the call
  // just made.
  std::filesystem::remove(gloArquivoLog);
  const std::string c = consultar("SELECT * FROM tab_nenhuma WHERE x = 'segredo'", gloDBQuery.get());
  EXPECT_TRUE(c.starts_with("Erro executando query. Sessão \"sesServidor_PC\": ")) << c;
  texto = log();
  EXPECT_NE(texto.find("CONSULTARDB=> " + c + "\r\n\r\n" +
                       CriptografarSQL("SELECT * FROM tab_nenhuma WHERE x = 'segredo'", kChaveTeste)),
            std::string::npos)
      << texto;
  EXPECT_EQ(texto.find("segredo"), std::string::npos);

  // A statement without rows cannot be copied into "Memory": three tries, each logged.
  std::filesystem::remove(gloArquivoLog);
  const std::string m = consultar("DELETE FROM tab_pessoas", gloDBQuery.get());
  EXPECT_TRUE(m.starts_with("Erro executando query. Sessão \"sesServidor_PC\": Engine Error # 21009 ")) << m;
  texto = log();
  std::size_t vezes = 0;
  // The search resumes one character after the last hit, so each logged copy of the same message
  // is counted once.
  for (auto at = texto.find("CONSULTARDB=> " + m); at != std::string::npos;
       at = texto.find("CONSULTARDB=> " + m, at + 1))
    ++vezes;
  EXPECT_EQ(vezes, 3u);
}

// Repairs run between attempts and not after the last one, so n attempts give n - 1 repairs: three
// attempts make two repairs, one attempt makes none. Asking for zero attempts still executes once.
TEST_F(DbConsultarAlterar, AttemptsAndRepairs) {
  int reparos = 0;
  int ocupadoDuranteReparo = 0;
  SubstituirAutoCorrecaoDB([&](const engine::EngineError& e) {
    ++reparos;
    // The busy counter is read inside the repair to show that the failing call still holds the
    // database while it is being repaired.
    ocupadoDuranteReparo = gloDBOcupado.load();
    EXPECT_EQ(e.number(), engine::kDuplicateKey);
    EXPECT_EQ(e.details().indexName, "PRIMARY");
  });
  auto& sessao = trocarSessao();
  // This row takes key 1, so every later insert of the same key fails as a duplicate however often
  // it is tried.
  ASSERT_EQ(alterar("INSERT INTO tab_pessoas(pes_id) VALUES(1)"), "True");
  sessao.execucoes = 0;

  struct Caso {
    // The attempts asked for, then the executions and the repairs expected from them.
    int tentativas, execucoes, reparos;
  } casos[] = {{3, 3, 2}, {1, 1, 0}, {0, 1, 0}};
  for (const auto& caso : casos) {
    sessao.execucoes = 0;
    reparos = 0;
    const std::string r = alterar("INSERT INTO tab_pessoas(pes_id) VALUES(1)", caso.tentativas);
    EXPECT_TRUE(r.starts_with("Erro executando query. Sessão \"sesRoteiro\": Engine Error # 9729")) << r;
    EXPECT_EQ(sessao.execucoes, caso.execucoes) << caso.tentativas;
    EXPECT_EQ(reparos, caso.reparos) << caso.tentativas;
  }
  EXPECT_EQ(ocupadoDuranteReparo, 1);
}

TEST_F(DbConsultarAlterar, LostConnectionIsRetriedAndThenHandedToTheReconnectQuestion) {
  int reparos = 0, perguntas = 0;
  SubstituirAutoCorrecaoDB([&](const engine::EngineError&) { ++reparos; });
  SubstituirReconectarServidorDB([&] {
    ++perguntas;
    return 1;
  });
  RelogioFalso relogio;  // the retry window passes without real waiting
  auto& sessao = trocarSessao();
  // The session fails this many executions and counts down with each. One window has twelve
  // pauses, so thirty losses outlast the two repaired attempts and a first window, and the
  // question must come.
  sessao.perdasExecucao = 30;  // lost for longer than the retry window
  EXPECT_EQ(alterar("INSERT INTO tab_pessoas(pes_nome) VALUES('x')"), "True");
  EXPECT_EQ(reparos, 2);    // the first two attempts repair as for any error
  EXPECT_GE(perguntas, 1);  // then the operator is asked instead of spinning forever
  EXPECT_EQ(sessao.perdasExecucao, 0);
  // The many lost tries stored nothing, and the one that got through stored the row once.
  EXPECT_EQ(cru("SELECT COUNT(*) FROM tab_pessoas").rows[0][0], engine::Value(std::int64_t{1}));

  // Nobody was asked (the question answers 0): one more retry window, then the failure is
  // reported without asking again.
  perguntas = 0;
  SubstituirReconectarServidorDB([&] {
    ++perguntas;
    return 0;
  });
  // Far more losses than two windows can use up, so the connection does not come back during the
  // call.
  sessao.perdasExecucao = 1000;
  const std::string r = alterar("INSERT INTO tab_pessoas(pes_nome) VALUES('y')");
  EXPECT_TRUE(r.starts_with("Erro executando query. Sessão \"sesRoteiro\": Engine Error # 11276")) << r;
  EXPECT_EQ(perguntas, 1);
}

TEST_F(DbConsultarAlterar, TheRetryWindowOfALostConnectionRunsOnTheClock) {
  // The program's window of three seconds in pauses of a quarter second, on a clock that only
  // moves when the code pauses: twelve pauses, the question (which asks nobody here), the
  // window once more, then the failure, and no real time spent.
  RelogioFalso relogio;
  // It starts at a value no clock reports, so a question that is never asked fails the check
  // below.
  int pausasAntesDaPergunta = -1;
  SubstituirReconectarServidorDB([&] {
    pausasAntesDaPergunta = relogio.Pausas();
    return 0;
  });
  auto& sessao = trocarSessao();
  sessao.perdasExecucao = 1000;
  const auto inicio = std::chrono::steady_clock::now();
  // With a single attempt there is no repair first, so every pause counted belongs to a window: 3
  // s / 0.25 s = 12 before the question and 24 in all.
  const std::string r = alterar("INSERT INTO tab_pessoas(pes_nome) VALUES('z')", 1);
  EXPECT_TRUE(r.starts_with("Erro executando query. Sessão \"sesRoteiro\": Engine Error # 11276")) << r;
  EXPECT_EQ(pausasAntesDaPergunta, 12);
  EXPECT_EQ(relogio.Pausas(), 24);
  // The windows amount to six seconds on the false clock. Staying below two real seconds proves
  // that the pauses did not sleep.
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(2));
}

TEST_F(DbConsultarAlterar, LostConnectionInAQueryIsNotASuccess) {
  auto& sessao = trocarSessao();
  // One loss is enough to fail a query, while alterar keeps trying through its window.
  sessao.perdasExecucao = 1;
  const std::string r = consultar("SELECT * FROM tab_pessoas", gloDBQuery.get());
  // The caller learns the real cause: the lost connection, not a query that was never open.
  EXPECT_TRUE(
      r.starts_with("Erro executando query. Sessão \"sesRoteiro\": Engine Error # 11276 The connection to "
                    "the database server at 'SRV' has been lost"))
      << r;
  const std::string texto = log();
  EXPECT_NE(texto.find("CONSULTARDB=> " + r), std::string::npos) << texto;
  EXPECT_EQ(texto.find("not open"), std::string::npos) << texto;
  // The loss is used up, and the same query object serves again after its failure.
  EXPECT_EQ(consultar("SELECT * FROM tab_pessoas", gloDBQuery.get()), "True");
}

TEST_F(DbConsultarAlterar, AQuoteInACommentPairsWithNothing) {
  for (const char* nome : {"ANA", "BIA", "CAIO"})
    ASSERT_EQ(alterar(std::string("INSERT INTO tab_pessoas(pes_nome) VALUES('") + nome + "')"), "True");
  // The apostrophe inside the comment must open no literal. If it did, 'ANA' would be paired
  // wrongly and sent plain, and would not match the stored ciphertext. The line break ends the
  // comment, so the WHERE still limits the DELETE.
  EXPECT_EQ(alterar("DELETE FROM tab_pessoas -- tira a d'água\nWHERE pes_nome = 'ANA'"), "True");
  EXPECT_EQ(alterar("DELETE FROM tab_pessoas /* o d'outro */ WHERE pes_nome = 'BIA'"), "True");
  ASSERT_EQ(consultar("SELECT pes_nome FROM tab_pessoas", gloDBQuery.get()), "True");
  // CAIO alone remains: each DELETE removed its own row, and neither lost its WHERE and emptied
  // the table.
  ASSERT_EQ(gloDBQuery->recordCount(), 1);
  EXPECT_EQ(gloDBQuery->fieldByName("pes_nome").asString(), "CAIO");
}

// A statement with an open quote cannot be enciphered reliably, so the layer refuses it before the
// session sees it. The three entry points, change, query and file insertion, must all refuse.
TEST_F(DbConsultarAlterar, AStatementWhoseQuotesDoNotPairIsNeverSent) {
  ASSERT_EQ(alterar("INSERT INTO tab_pessoas(pes_nome) VALUES('ANA')"), "True");
  auto& sessao = trocarSessao();
  sessao.execucoes = 0;
  // Positions count from 1 and point at the quote left open. In the DELETE below, 41 characters
  // come before it, which gives 42.
  auto recusa = [](int posicao) {
    return "Instrução recusada: aspas sem par a partir da posição " + std::to_string(posicao) +
           "; nada foi enviado ao banco de dados.";
  };
  const std::string falha = "Erro executando query. Sessão \"sesRoteiro\": ";
  EXPECT_EQ(alterar("DELETE FROM tab_pessoas WHERE pes_nome = 'A"), falha + recusa(42));
  std::string r;
  ConsultarDB(nullptr, "SELECT * FROM tab_pessoas WHERE pes_nome = 'A", gloArquivoLog, "zaltor", kChaveTeste,
              gloDBQuery.get(), r);
  EXPECT_EQ(r, falha + recusa(44));
  const std::string arquivo = dir.file("a.jpg");
  // The file really exists, so the refusal can only come from the condition.
  writeFileBytes(arquivo, "JPEG");
  // The position is counted within the condition passed in, not within a whole statement:
  // "pes_nome = " has 11 characters, so the quote is number 12.
  InserirArquivoDB(nullptr, "zaltor", "tab_pessoas", "pes_nome = 'A", "pes_foto", arquivo, gloArquivoLog, kChaveTeste,
                   r);
  EXPECT_EQ(r, "Erro inserindo arquivo. Sessão \"sesRoteiro\": " + recusa(12));
  EXPECT_EQ(sessao.execucoes, 0);
  const std::string texto = log();
  EXPECT_NE(texto.find("ALTERARDB=> " + falha + recusa(42) + "\r\n"), std::string::npos) << texto;
  EXPECT_NE(texto.find("CONSULTARDB=> " + falha + recusa(44) + "\r\n"), std::string::npos) << texto;
  EXPECT_EQ(texto.find("pes_nome = 'A"), std::string::npos) << texto;  // nothing in plain text
  EXPECT_NE(texto.find("INSERIRARQUIVODB=> Erro inserindo arquivo. Sessão \"sesRoteiro\": " + recusa(12)),
            std::string::npos)
      << texto;
  EXPECT_EQ(cru("SELECT COUNT(*) FROM tab_pessoas").rows[0][0], engine::Value(std::int64_t{1}));
}

// A retry sends the whole batch again. Were the statements that worked kept after a failure, each
// attempt would add them once more.
TEST_F(DbConsultarAlterar, ABatchIsOneUnitSoARetryRepeatsNothing) {
  // Fails at its last statement: nothing of it stays, however often it is tried.
  EXPECT_NE(alterar("INSERT INTO tab_pessoas(pes_nome) VALUES('um'); INSERT INTO tab_nenhuma VALUES(1)"), "True");
  EXPECT_EQ(cru("SELECT COUNT(*) FROM tab_pessoas").rows[0][0], engine::Value(std::int64_t{0}));

  // The repair after the first failure makes the second attempt work: the batch counts once.
  int reparos = 0;
  SubstituirAutoCorrecaoDB([&](const engine::EngineError&) {
    // Only the first repair creates the table. It goes straight to the session, because the failed
    // call is still running around it.
    if (reparos++ == 0) gloDBSession->execute("zaltor", "CREATE TABLE tab_nenhuma (a INTEGER)");
  });
  EXPECT_EQ(alterar("INSERT INTO tab_pessoas(pes_nome) VALUES('dois'); INSERT INTO tab_nenhuma VALUES(2)"), "True");
  EXPECT_EQ(reparos, 1);
  // A count of two would mean that the first attempt's insert had survived its failure.
  EXPECT_EQ(cru("SELECT COUNT(*) FROM tab_pessoas").rows[0][0], engine::Value(std::int64_t{1}));
  EXPECT_EQ(cru("SELECT COUNT(*) FROM tab_nenhuma").rows[0][0], engine::Value(std::int64_t{1}));
}

TEST_F(DbConsultarAlterar, NestedQueryOnTheSameThreadGoesAheadAndOtherThreadsWait) {
  ASSERT_EQ(alterar("INSERT INTO tab_pessoas(pes_nome) VALUES('um')"), "True");
  auto& sessao = trocarSessao();

  // A call made while a call runs on the same thread (a timer during pending events).
  std::string interno;
  int ocupadoInterno = 0, ativaInterna = 0;
  sessao.aoExecutar = [&] {
    // The hook disarms itself first, otherwise the nested query's own execution would enter it
    // again.
    sessao.aoExecutar = nullptr;
    ocupadoInterno = gloDBOcupado.load();
    ativaInterna = gloConsultaAtiva.load();
    interno = consultar("SELECT pes_nome FROM tab_pessoas", gloDBQuery2.get());
  };
  EXPECT_EQ(consultar("SELECT pes_id FROM tab_pessoas", gloDBQuery1.get()), "True");
  EXPECT_EQ(interno, "True");
  // Read before the nested call began, so this one is the outer call's own mark. The counter must
  // be back at zero once both have ended.
  EXPECT_EQ(ocupadoInterno, 1);
  EXPECT_EQ(ativaInterna, 1);
  EXPECT_EQ(gloDBQuery2->fieldByName("pes_nome").asString(), "um");
  EXPECT_EQ(gloDBOcupado.load(), 0);

  // A call from another thread goes through the user-interface thread's job queue and waits
  // until the running one ends.
  std::atomic<bool> outraTerminou{false};
  std::thread outra;
  // It starts as true so that a hook that never runs fails the test instead of passing it.
  bool terminouAntes = true;
  sessao.aoExecutar = [&] {
    sessao.aoExecutar = nullptr;
    outra = std::thread([&] {
      ExecutarNaThreadUI(
          [] {
            std::string r;
            ConsultarDB(nullptr, "SELECT 1", gloArquivoLog, "zaltor", kChaveTeste, gloDBQuery3.get(), r);
          },
          std::chrono::seconds(20));
      outraTerminou = true;
    });
    // Time enough for the other thread to queue its job and, if the layer wrongly let it through,
    // to finish it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    terminouAntes = outraTerminou.load();
  };
  EXPECT_EQ(consultar("SELECT pes_id FROM tab_pessoas", gloDBQuery1.get()), "True");
  // The queued job needs this thread, so events are processed until it has run, for about ten
  // seconds at most (2000 turns of 5 ms). Joining without this would wait for a job that nobody
  // runs.
  for (int i = 0; i < 2000 && !outraTerminou; ++i) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  outra.join();
  EXPECT_FALSE(terminouAntes);
  EXPECT_TRUE(outraTerminou.load());
}

// The session name is chosen from the station flag at the moment of each call. The flag is global,
// so the test sets it back to server before it ends.
TEST_F(DbConsultarAlterar, CriarQueryDBTakesTheStationsSession) {
  gloEstacaoServidor = true;
  auto q = CriarQueryDB("vifDBQTeste");
  EXPECT_EQ(q->name(), "vifDBQTeste");
  EXPECT_EQ(q->databaseName(), gloNomeDB);
  EXPECT_EQ(q->sessionName(), "sesServidor_PC");
  gloEstacaoServidor = false;
  EXPECT_EQ(CriarQueryDB("x")->sessionName(), "sesClient_PC");
  gloEstacaoServidor = true;
}

}  // namespace
