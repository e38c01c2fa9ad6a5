// Queries, tables and the in-memory database on a real database file.
#include <gtest/gtest.h>

#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/local_session.h"
#include "platform/engine/memory_store.h"
#include "platform/engine/query.h"
#include "platform/engine/table.h"
#include "tests/support/temp_dir.h"

using namespace engine;

namespace {

// Runs Query, Table, Database and MemoryStore against a real database file in a temporary
// directory. The objects find each other by name: a Query or Table carries a session name and a
// database name, and these must match the ones SetUp gives to the session and the database. Each
// test on the fixture starts from the same three rows, which the expected values below refer to.
// The session has to be active before the database connects, and the last test checks that order
// without the fixture.
class EngineObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before connect(), which throws when no active session has the name in sessionName.
    session.activate();
    database.databaseName = "zaltor";
    database.directory = dir.path().string();
    database.sessionName = "sesObjetos";
    database.connect();
    // Rows 1 and 2 share group 10 and row 3 is alone in group 20. Row 2 has a date without a time,
    // and row 3 is NULL from opc_nome on, so each row exercises a different conversion.
    session.execute(
        "zaltor",
        "CREATE TABLE tab_grupo_opcao (gro_codigo INTEGER, gru_codigo INTEGER, opc_codigo INTEGER, "
        "opc_nome VARCHAR(50), opc_ativo BOOLEAN, opc_data TIMESTAMP, opc_foto BLOB, PRIMARY KEY (gro_codigo));"
        "INSERT INTO tab_grupo_opcao VALUES(1, 10, 100, 'um', True, '2009-01-31 10:20:30', NULL);"
        "INSERT INTO tab_grupo_opcao VALUES(2, 10, 200, 'dois', False, '2009-02-01', NULL);"
        "INSERT INTO tab_grupo_opcao VALUES(3, 20, 300, NULL, NULL, NULL, NULL);");
  }
  // The query comes back closed, so a test can still change its session name before it calls
  // open() or execSql().
  Query query(const std::string& sql) {
    Query q("qryTeste");
    q.setSessionName("sesObjetos");
    q.setDatabaseName("zaltor");
    q.setSql(sql);
    return q;
  }

  // Declared first because the initializer of session reads its path. Destruction runs in reverse,
  // so the database goes first, then the session, then the directory object.
  TempDir dir;
  LocalSession session{"sesObjetos", dir.path().string()};
  Database database;
};

TEST_F(EngineObjects, QueryCursorAndTypedFields) {
  Query q = query("SELECT * FROM tab_grupo_opcao ORDER BY gro_codigo");
  q.open();
  ASSERT_TRUE(q.active());
  EXPECT_EQ(q.recordCount(), 3);
  // The column was created as opc_nome; finding it as OPC_NOME shows that the lookup ignores case.
  EXPECT_EQ(q.fieldByName("OPC_NOME").asString(), "um");
  EXPECT_EQ(q.fieldByName("opc_codigo").asInteger(), 100);
  EXPECT_TRUE(q.fieldByName("opc_ativo").asBoolean());
  EXPECT_EQ(q.fieldByName("opc_ativo").asString(), "True");
  // The text form puts the day first, although the SQL literal was written year first.
  EXPECT_EQ(q.fieldByName("opc_data").asString(), "31/01/2009 10:20:30");
  EXPECT_EQ(q.fieldByName("opc_data").asDateTime(), QDateTime(QDate(2009, 1, 31), QTime(10, 20, 30)));
  q.next();
  // Row 2 was stored without a time, so its text is the date alone, with no 00:00:00 added.
  EXPECT_EQ(q.fieldByName("opc_data").asString(), "01/02/2009");
  EXPECT_FALSE(q.fieldByName("opc_ativo").asBoolean());
  q.next();
  // Row 3 holds NULLs. The typed reads do not throw on them: the boolean gives 0 as an integer and
  // the timestamp an invalid date.
  EXPECT_TRUE(q.fieldByName("opc_nome").isNull());
  EXPECT_EQ(q.fieldByName("opc_nome").asString(), "");
  EXPECT_EQ(q.fieldByName("opc_ativo").asInteger(), 0);
  EXPECT_FALSE(q.fieldByName("opc_data").asDateTime().isValid());
  // The third next() on three rows moves past the last one, which is what sets eof().
  q.next();
  EXPECT_TRUE(q.eof());
  EXPECT_TRUE(q.fieldByName("opc_nome").isNull());  // no current row: NULL, not an error
  try {
    // A wrong name throws even with no current row, unlike the known name just above, which reads
    // as NULL.
    q.fieldByName("nao_existe");
    FAIL();
  } catch (const EngineError& e) {
    EXPECT_EQ(e.number(), kFieldNotFound);
  }
  // Back on row 1, so the conversions below meet real values (1 as a date, 'um' as an integer). On
  // NULL they would not throw.
  q.first();
  EXPECT_THROW(q.fieldByName("gro_codigo").asDateTime(), EngineError);
  EXPECT_THROW(q.fieldByName("opc_nome").asInteger(), EngineError);
}

TEST_F(EngineObjects, QueryFilterOnTheOpenResult) {
  Query q = query("SELECT * FROM tab_grupo_opcao ORDER BY gro_codigo DESC");
  q.open();
  // The open result is 3, 2, 1. The filter keeps 2 and 1 and puts the cursor on the first row
  // kept.
  q.setFilter("gru_codigo = 10");
  ASSERT_EQ(q.recordCount(), 2);
  EXPECT_EQ(q.fieldByName("gro_codigo").asInteger(), 2);  // the result's order is kept
  q.next();
  EXPECT_EQ(q.fieldByName("gro_codigo").asInteger(), 1);
  q.setFilter("gru_codigo = 99");
  EXPECT_TRUE(q.isEmpty());
  EXPECT_TRUE(q.eof());
  // Replaces the filter before it. Were the two combined, gru_codigo = 99 would still rule out
  // every row.
  q.setFilter("opc_nome = 'dois' AND opc_ativo = False");
  EXPECT_EQ(q.recordCount(), 1);
  // IFNULL takes three arguments here: 1 if the name is NULL, 0 if not. Only row 3 gives 1; the
  // other way round, the first row would be 2.
  q.setFilter("IFNULL(opc_nome, 1, 0) = 1");
  EXPECT_EQ(q.fieldByName("gro_codigo").asInteger(), 3);
  q.setFilter("");
  EXPECT_EQ(q.recordCount(), 3);
  // The unknown column is reported by setFilter() itself, not by a later read.
  EXPECT_THROW(q.setFilter("coluna_nenhuma = 1"), EngineError);
}

TEST_F(EngineObjects, QueryNeedsAnActiveSession) {
  Query q = query("SELECT 1");
  // Only the name changes here. It is looked up by open(), which is why the error is expected
  // there.
  q.setSessionName("sesNenhuma");
  try {
    q.open();
    FAIL();
  } catch (const EngineError& e) {
    EXPECT_EQ(e.number(), kSessionNotFound);
  }
  Query exec = query("UPDATE tab_grupo_opcao SET opc_codigo = opc_codigo + 1 WHERE gru_codigo = 10");
  exec.execSql();
  // Rows 1 and 2 are in group 10, hence 2. A statement run with execSql() leaves no open result
  // behind.
  EXPECT_EQ(exec.rowsAffected(), 2);
  EXPECT_FALSE(exec.active());
}

TEST_F(EngineObjects, TableEditsPostsAndKeepsBlobs) {
  // The length is given because the fifth byte is zero; without it the string would end after four
  // bytes.
  const std::string bytes("\x89PNG\0\1\2", 7);
  writeFileBytes(dir.file("in.bin"), bytes);

  Table t("sesObjetos", "zaltor", "tab_grupo_opcao");
  t.open();
  t.setFilter("gru_codigo = 10 AND opc_codigo = 200");
  ASSERT_EQ(t.recordCount(), 1);
  // Field changes go between edit() and post(). Here the blob and the name are written by one
  // post().
  t.edit();
  t.loadBlobFromFile("opc_foto", dir.file("in.bin"));
  t.setValue("opc_nome", Value(std::string("novo")));
  t.post();
  t.close();

  // A second Table object, so the values checked come from the database and not from what t still
  // holds.
  Table back("sesObjetos", "zaltor", "tab_grupo_opcao");
  back.setFilter("gro_codigo = 2");
  back.open();
  ASSERT_EQ(back.recordCount(), 1);
  EXPECT_EQ(back.fieldByName("opc_nome").asString(), "novo");
  back.saveBlobToFile("opc_foto", dir.file("out.bin"));
  EXPECT_EQ(readFileBytes(dir.file("out.bin")), bytes);
  back.edit();
  back.clearField("opc_foto");
  back.post();
  // Opened again without a close() to read the row as it was posted.
  back.open();
  EXPECT_TRUE(back.fieldByName("opc_foto").isNull());
  back.saveBlobToFile("opc_foto", dir.file("empty.bin"));
  EXPECT_EQ(readFileBytes(dir.file("empty.bin")), "");

  // The other rows are untouched.
  Query q = query("SELECT COUNT(*) FROM tab_grupo_opcao WHERE opc_foto IS NULL AND opc_nome <> 'novo'");
  q.open();
  // Row 2 is now 'novo' and drops out. Row 3 drops out too, because NULL <> 'novo' is not true in
  // SQL. That leaves row 1.
  EXPECT_EQ(q.field(0).asInteger(), 1);
}

TEST_F(EngineObjects, TableFailures) {
  Table t("sesObjetos", "zaltor", "tab_grupo_opcao");
  t.setFilter("gro_codigo = 99");
  t.open();
  EXPECT_EQ(t.recordCount(), 0);
  try {
    t.edit();
    FAIL();
  } catch (const EngineError& e) {
    EXPECT_EQ(e.number(), kNoCurrentRecord);
  }
  // A new filter on the open table selects row 1, so edit() now has a current record.
  t.setFilter("gro_codigo = 1");
  t.edit();
  try {
    t.loadBlobFromFile("opc_foto", dir.file("nao-existe.bin"));
    FAIL();
  } catch (const EngineError& e) {
    EXPECT_EQ(e.number(), kFileError);
  }
  EXPECT_THROW(t.setValue("coluna_nenhuma", Value()), EngineError);
  // The folder in the path does not exist, so the file cannot be created.
  EXPECT_THROW(t.saveBlobToFile("opc_foto", dir.file("pasta-nenhuma/x.bin")), EngineError);
  // Building a Table for an unknown name is no error; open() is where it fails.
  Table missing("sesObjetos", "zaltor", "tab_nenhuma");
  EXPECT_THROW(missing.open(), EngineError);
}

TEST_F(EngineObjects, MemoryTablesAreReplacedByName) {
  Query q = query("SELECT gro_codigo, opc_nome, opc_nome, COUNT(*) AS n FROM tab_grupo_opcao GROUP BY gro_codigo");
  q.open();
  // The same result is stored twice, so the two names must be able to exist side by side.
  MemoryStore::instance().replaceTable("gloDBQueryTeste", q.result());
  MemoryStore::instance().replaceTable("gloDBQueryOutra", q.result());
  EXPECT_TRUE(MemoryStore::instance().tableExists("gloDBQueryTeste"));
  EXPECT_TRUE(MemoryStore::instance().tableExists("gloDBQueryOutra"));

  Query memory("qryMemoria");
  memory.setSessionName("sesObjetos");
  // This database name leads to the MemoryStore tables, although the session is the one used for
  // the file.
  memory.setDatabaseName("Memory");
  memory.setSql("select * from gloDBQueryTeste");
  memory.open();
  ASSERT_EQ(memory.recordCount(), 3);
  ASSERT_EQ(memory.fieldCount(), 4);
  // opc_nome was selected twice. The second one, at index 2, gets a suffix so that the stored
  // table has distinct column names.
  EXPECT_EQ(memory.columns()[2].name, "opc_nome_1");
  EXPECT_EQ(memory.fieldByName("opc_nome").kind(), FieldKind::String);
  EXPECT_EQ(memory.fieldByName("n").kind(), FieldKind::Integer);

  // A copy cut to one row. Reading 1 afterwards, and not 3 + 1 = 4, shows that the table was
  // replaced and not added to.
  ResultSet smaller = q.result();
  smaller.rows.resize(1);
  MemoryStore::instance().replaceTable("gloDBQueryTeste", smaller);
  memory.open();
  EXPECT_EQ(memory.recordCount(), 1);
  EXPECT_THROW(MemoryStore::instance().replaceTable("", smaller), EngineError);
}

TEST(EngineDatabase, ConnectNeedsAnActiveLocalSession) {
  TempDir dir;
  Database db;
  db.databaseName = "zaltor";
  db.directory = dir.path().string();
  db.sessionName = "sesAusente";
  // No session of this name exists yet.
  EXPECT_THROW(db.connect(), EngineError);
  LocalSession session("sesAusente", dir.path().string());
  session.activate();
  // The session is active now, so the missing directory is the only thing left to make connect()
  // fail.
  db.directory = dir.file("pasta-que-nao-existe");
  EXPECT_THROW(db.connect(), EngineError);
  db.directory = dir.path().string();
  db.connect();
  // No statement has run yet, so connect() alone made the file, named after the database.
  EXPECT_TRUE(std::filesystem::exists(dir.file("zaltor.1zt")));
  db.disconnect();
  // The session is still active; it is the database that it can no longer reach by name.
  EXPECT_THROW(session.execute("zaltor", "SELECT 1"), EngineError);
}

}  // namespace
