// The dialect run on real SQLite files through a local session.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/engine/engine_error.h"
#include "platform/engine/local_session.h"
#include "platform/engine/salvage.h"
#include "tests/platform/engine/journal_watch.h"
#include "tests/support/temp_dir.h"

using namespace engine;

namespace {

// Each test gets a fresh folder and an active session with "zaltor" attached, so no table is left
// from one test to the next.
class EngineSql : public ::testing::Test {
 protected:
  void SetUp() override {
    session.activate();
    session.attachDatabase("zaltor", dir.path().string());
  }
  ResultSet run(const std::string& sql, const std::vector<Value>& params = {}) {
    return session.execute("zaltor", sql, params);
  }
  // The first column of the first row as an integer. An empty result or another type throws from
  // at() or std::get, which fails the test instead of giving a false count.
  std::int64_t count(const std::string& sql) { return std::get<std::int64_t>(run(sql).rows.at(0).at(0)); }
  // The engine's error number, or 0 when the text ran. Tests compare with 0 when only the refusal
  // matters; exceptions of other types pass through.
  int errorOf(const std::string& sql) {
    try {
      run(sql);
    } catch (const EngineError& e) {
      return e.number();
    }
    return 0;
  }
  // The CREATE TABLE text SQLite stores for the table. Comparing it before and after shows a
  // change to columns, types or constraints that a count of rows would miss.
  std::string schemaOf(const std::string& table) {
    return std::get<std::string>(run("SELECT sql FROM sqlite_master WHERE name = '" + table + "'").rows.at(0).at(0));
  }

  // Declared before the session so that it is destroyed after it: the session lets go of its files
  // before the folder is removed. The fixed session name works because only one fixture is alive
  // at a time.
  TempDir dir;
  LocalSession session{"sesEngineSql", dir.path().string()};
};

// The order matters: a table comes before its ALTERs, and pac_codigo_auxiliar is added as INTEGER
// before REDEFINE makes it VARCHAR(250). On a second run the ADD finds the column and does
// nothing, and the REDEFINE meets a column that already has its type.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS tab_pacotes (pac_id AUTOINC NOT NULL, pac_owner VARCHAR(100), pac_status INTEGER, "
    "pac_data_dig TIMESTAMP, PRIMARY KEY (pac_id) COMPRESS NONE);",
    "ALTER TABLE tab_pacotes ADD IF NOT EXISTS pac_arquivo BLOB;",
    "ALTER TABLE tab_pacotes ADD IF NOT EXISTS pac_codigo_auxiliar INTEGER;",
    "ALTER TABLE tab_pacotes REDEFINE pac_codigo_auxiliar VARCHAR(250);",
    "ALTER TABLE tab_pacotes ADD IF NOT EXISTS pac_processamento_online BOOLEAN;",
    "CREATE INDEX IF NOT EXISTS ix_owner ON tab_pacotes(pac_owner);",
    "CREATE TABLE IF NOT EXISTS tab_acessos (ace_id AUTOINC NOT NULL, pac_id INTEGER NOT NULL, "
    "ace_acesso VARCHAR(100) NOT NULL, PRIMARY KEY (ace_id) COMPRESS NONE);",
    "ALTER TABLE tab_acessos ADD IF NOT EXISTS ace_imei VARCHAR(100);",
    "ALTER TABLE tab_acessos REDEFINE ace_acesso NULLABLE;",
    "CREATE INDEX IF NOT EXISTS ix_acesso ON tab_acessos(ace_acesso);",
    "CREATE TABLE IF NOT EXISTS tab_telas (tel_codigo INTEGER, tel_instrucoes MEMO, PRIMARY KEY (tel_codigo) "
    "COMPRESS NONE);",
};

TEST_F(EngineSql, SchemaFormsAreIdempotent) {
  for (const char* sql : kSchema) run(sql);
  run("INSERT INTO tab_pacotes(pac_owner, pac_status, pac_codigo_auxiliar) VALUES('x', 1, 'abc')");
  const std::string before = schemaOf("tab_pacotes") + schemaOf("tab_acessos") + schemaOf("tab_telas");
  // The second run works on a table that holds a row and has its indexes, so a REDEFINE that lost
  // either would show in the counts below.
  for (const char* sql : kSchema) run(sql);
  EXPECT_EQ(schemaOf("tab_pacotes") + schemaOf("tab_acessos") + schemaOf("tab_telas"), before);
  EXPECT_EQ(count("SELECT COUNT(*) FROM tab_pacotes"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN ('ix_owner','ix_acesso')"), 2);
  // ace_acesso takes NULL now; pac_id still may not.
  run("INSERT INTO tab_acessos(pac_id, ace_acesso) VALUES(1, NULL)");
  EXPECT_NE(errorOf("INSERT INTO tab_acessos(pac_id) VALUES(NULL)"), 0);
}

TEST_F(EngineSql, OlderTableGetsNewColumnsAndKeepsItsRows) {
  // A table as an older program left it: fewer columns, the auxiliary code still an INTEGER.
  run("CREATE TABLE tab_pacotes (pac_id AUTOINC NOT NULL, pac_owner VARCHAR(100), pac_status INTEGER, "
      "pac_data_dig TIMESTAMP, pac_codigo_auxiliar INTEGER, PRIMARY KEY (pac_id))");
  run("CREATE INDEX ix_owner ON tab_pacotes(pac_owner)");
  run("INSERT INTO tab_pacotes(pac_owner, pac_status, pac_codigo_auxiliar) VALUES('a', 2, 123)");
  run("INSERT INTO tab_pacotes(pac_owner, pac_status, pac_codigo_auxiliar) VALUES('b', 3, 456)");
  run("DELETE FROM tab_pacotes WHERE pac_owner = 'b'");  // the counter must stay past 2
  // CREATE TABLE is skipped because the table exists, so the missing columns can only come from
  // the ADD statements, and the type of pac_codigo_auxiliar only from the REDEFINE.
  for (const char* sql : kSchema) run(sql);

  const ResultSet rs =
      run("SELECT pac_id, pac_owner, pac_codigo_auxiliar, pac_arquivo, pac_processamento_online "
          "FROM tab_pacotes");
  ASSERT_EQ(rs.rows.size(), 1u);
  EXPECT_EQ(rs.rows[0][0], Value(std::int64_t{1}));
  EXPECT_EQ(rs.rows[0][1], Value(std::string("a")));
  EXPECT_EQ(rs.rows[0][2], Value(std::string("123")));  // the REDEFINE kept the value, now as text
  EXPECT_EQ(rs.columns[2].kind, FieldKind::String);
  // The columns added later are NULL in a row that was there before them.
  EXPECT_TRUE(isNull(rs.rows[0][3]));
  EXPECT_TRUE(isNull(rs.rows[0][4]));
  EXPECT_EQ(count("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'ix_owner'"), 1);
  // Row 'a' had id 1 and the deleted 'b' had id 2. A counter worked out again from the remaining
  // rows would give 2; 3 shows that it came through the changes to the table.
  EXPECT_EQ(run("INSERT INTO tab_pacotes(pac_owner) VALUES('c')").lastInsertId, 3);
}

// An explicit 0 is stored as 0 and does not ask for the next number, unlike in some other engines.
// The generated ids then start at 1.
TEST_F(EngineSql, AutoincTakesExplicitZeroAndRestartsAfterLastAutoinc) {
  run("CREATE TABLE IF NOT EXISTS tab_reserva (res_id AUTOINC NOT NULL, res_computador VARCHAR(100), "
      "PRIMARY KEY (res_id) COMPRESS NONE)");
  run("INSERT INTO tab_reserva VALUES(0, 'SERVIDOR')");
  EXPECT_EQ(run("INSERT INTO tab_reserva(res_computador) VALUES('A')").lastInsertId, 1);
  EXPECT_EQ(run("INSERT INTO tab_reserva(res_computador) VALUES('B')").lastInsertId, 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM tab_reserva WHERE res_id = 0"), 1);
  // The 0 is an ordinary key value, so a second one collides instead of being given a number.
  EXPECT_EQ(errorOf("INSERT INTO tab_reserva VALUES(0, 'again')"), kDuplicateKey);

  run("DELETE FROM tab_reserva WHERE res_id > 0");
  // Names the last number used, not the next: after 1 the next insert gets 2. Without it the
  // counter would go on from the deleted rows and give 3. Running it twice changes nothing more.
  run("ALTER TABLE IF EXISTS tab_reserva LAST AUTOINC 1");
  run("ALTER TABLE IF EXISTS tab_reserva LAST AUTOINC 1");
  EXPECT_EQ(run("INSERT INTO tab_reserva(res_computador) VALUES('C')").lastInsertId, 2);
  // IF EXISTS turns a missing table into no action; without it, the same statement is an error.
  run("ALTER TABLE IF EXISTS tab_que_nao_existe LAST AUTOINC 1");
  EXPECT_NE(errorOf("ALTER TABLE tab_que_nao_existe LAST AUTOINC 1"), 0);
}

TEST_F(EngineSql, EmptyTable) {
  run("CREATE TABLE t (a INTEGER)");
  run("INSERT INTO t VALUES(1); INSERT INTO t VALUES(2)");
  run("EMPTY TABLE IF EXISTS t");
  // Emptying a table that is already empty is no error either.
  run("EMPTY TABLE IF EXISTS t");
  EXPECT_EQ(count("SELECT COUNT(*) FROM t"), 0);
  run("EMPTY TABLE IF EXISTS nada");
  EXPECT_NE(errorOf("EMPTY TABLE nada"), 0);
}

TEST_F(EngineSql, ExpressionsAliasesFlagsAndSeveralStatements) {
  run("CREATE TABLE tab_documentos (doc_codigo INTEGER, doc_titulo VARCHAR(200), PRIMARY KEY (doc_codigo));"
      "CREATE TABLE tab_documentos_digitalizados (doc_codigo INTEGER, dod_pagina INTEGER, dod_owner VARCHAR(100), "
      "dod_arquivo BLOB, dod_digitalizar BOOLEAN, dod_ordem INTEGER);"
      "INSERT INTO tab_documentos VALUES(1, 'Foto'); INSERT INTO tab_documentos VALUES(2, 'RG');"
      "INSERT INTO tab_documentos_digitalizados VALUES(1, 1, 'PC', NULL, True, 1);"
      "INSERT INTO tab_documentos_digitalizados VALUES(2, 1, 'PC', NULL, True, 2);"
      "INSERT INTO tab_documentos_digitalizados VALUES(2, 2, 'PC', NULL, False, 3);");
  // The unqualified doc_codigo both tables have is the first table's.
  ResultSet rs = run(
      "SELECT a.*, b.doc_titulo FROM tab_documentos_digitalizados a, tab_documentos b WHERE a.doc_codigo = "
      "b.doc_codigo AND doc_codigo <> 1 AND a.dod_digitalizar = True AND a.dod_arquivo is null AND a.dod_owner = 'PC'");
  // Of the three pages, doc_codigo <> 1 drops the first and dod_digitalizar = True drops the last,
  // which leaves page 1 of document 2, titled 'RG'.
  ASSERT_EQ(rs.rows.size(), 1u);
  EXPECT_EQ(rs.rows[0][rs.columnIndex("doc_titulo")], Value(std::string("RG")));
  // SQLite has no boolean storage of its own, so this kind has to come from the declared column
  // type.
  EXPECT_EQ(rs.columns[rs.columnIndex("dod_digitalizar")].kind, FieldKind::Boolean);

  // The alias is given without AS, and the result column must carry it as its name.
  rs = run("SELECT COUNT(*) ordem FROM tab_documentos_digitalizados WHERE dod_owner = 'PC'");
  EXPECT_EQ(rs.columns[0].name, "ordem");
  EXPECT_EQ(rs.rows[0][0], Value(std::int64_t{3}));
  EXPECT_EQ(rs.columns[0].kind, FieldKind::Integer);

  // The form with three arguments chooses between two values: the second when the first is NULL,
  // the third when it is not. All the files are NULL here, so the first row gives 0.
  rs = run("SELECT IFNULL(dod_arquivo, 0, 1) FROM tab_documentos_digitalizados ORDER BY dod_ordem");
  EXPECT_EQ(rs.rows[0][0], Value(std::int64_t{0}));
  run("UPDATE tab_documentos_digitalizados SET dod_arquivo = x'00' WHERE dod_ordem = 2");
  rs = run("SELECT IFNULL(dod_arquivo, 0, 1) x FROM tab_documentos_digitalizados ORDER BY dod_ordem");
  // Row 1 is the one with dod_ordem 2, which now holds a single zero byte. That is a value and not
  // NULL, so the third argument comes back.
  EXPECT_EQ(rs.rows[1][0], Value(std::int64_t{1}));
}

// The declared width is not enforced: 300 characters go into a VARCHAR(4) and come back whole.
TEST_F(EngineSql, LongTextIsNotCutToItsWidth) {
  run("CREATE TABLE t (a VARCHAR(4))");
  const std::string longText(300, 'x');
  run("INSERT INTO t VALUES('" + longText + "')");
  EXPECT_EQ(run("SELECT a FROM t").rows[0][0], Value(longText));
}

TEST_F(EngineSql, ErrorsCarryNumbers) {
  run("CREATE TABLE t (a INTEGER, PRIMARY KEY (a))");
  run("INSERT INTO t VALUES(1)");
  try {
    run("INSERT INTO t VALUES(1)");
    FAIL();
  } catch (const EngineError& e) {
    EXPECT_EQ(e.number(), kDuplicateKey);
    EXPECT_EQ(e.details().tableName, "t");
    // A collision on the primary key is reported under the index name PRIMARY, though the table
    // was created without naming an index.
    EXPECT_EQ(e.details().indexName, "PRIMARY");
    EXPECT_EQ(e.details().databaseFolder, dir.path().string());
    EXPECT_TRUE(std::string(e.what()).starts_with("Engine Error # 9729 ")) << e.what();
  }
  // SQLite gives its general error code, 1, both for text it cannot parse and for a table that
  // does not exist. The engine adds that code to kSqliteErrorBase, so the number alone does not
  // tell the two apart.
  EXPECT_EQ(errorOf("SELEC nada"), kSqliteErrorBase + 1);
  EXPECT_EQ(errorOf("SELECT * FROM nada"), kSqliteErrorBase + 1);
  EXPECT_THROW(session.execute("outra", "SELECT 1"), EngineError);
}

TEST_F(EngineSql, ParametersAndBlobs) {
  run("CREATE TABLE t (a BLOB, b VARCHAR(10), c FLOAT)");
  // The length is given because the data begins with a zero byte; built from the literal alone,
  // the string would be empty. The bytes also include one that is not valid UTF-8, so a blob
  // handled as text would not come back equal.
  const std::string bytes("\0\1\2\xff", 4);
  run("INSERT INTO t VALUES(?1, ?2, ?3)", {Value(Blob{bytes}), Value(std::string("ção")), Value(1.5)});
  const ResultSet rs = run("SELECT * FROM t");
  EXPECT_EQ(rs.rows[0][0], Value(Blob{bytes}));
  EXPECT_EQ(rs.rows[0][1], Value(std::string("ção")));
  EXPECT_EQ(rs.rows[0][2], Value(1.5));
  // Parameters go with a single statement: a text with two is refused when values are passed.
  EXPECT_THROW(run("SELECT ?1; SELECT ?1", {Value(std::int64_t{1})}), EngineError);
}

TEST_F(EngineSql, SeveralStatementsAreOneUnit) {
  run("CREATE TABLE t (a INTEGER, PRIMARY KEY (a))");
  run("INSERT INTO t VALUES(1)");
  // A failure part-way leaves none of the text's statements done.
  EXPECT_EQ(errorOf("INSERT INTO t VALUES(2); UPDATE t SET a = 10 WHERE a = 1; INSERT INTO t VALUES(2)"),
            kDuplicateKey);
  // Before the failure, 2 was inserted and 1 had become 10. Undoing only the last statement would
  // leave both, so a count of 0 shows that the whole text was undone.
  EXPECT_EQ(count("SELECT COUNT(*) FROM t WHERE a IN (2, 10)"), 0);
  // Here the failure comes after a change to the table's structure, which has to be undone
  // together with the insert: one row is left and there is no column b.
  EXPECT_EQ(errorOf("INSERT INTO t VALUES(3); ALTER TABLE t ADD b INTEGER; SELECT * FROM nada"), kSqliteErrorBase + 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM t"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM pragma_table_info('t') WHERE name = 'b'"), 0);
  // The clauses of one ALTER TABLE too.
  EXPECT_NE(errorOf("ALTER TABLE t ADD c INTEGER, DROP nada"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM pragma_table_info('t') WHERE name = 'c'"), 0);

  // Inside a transaction the caller opened, only the failed text is undone.
  run("BEGIN");
  // This insert belongs to the caller's transaction and must outlive the failed text that follows.
  run("INSERT INTO t VALUES(4)");
  EXPECT_EQ(errorOf("INSERT INTO t VALUES(5); INSERT INTO t VALUES(1)"), kDuplicateKey);
  // Works only if the failure left the caller's transaction open. The 5 is gone and the 4 is kept,
  // so the table holds 1 and 4.
  run("COMMIT");
  EXPECT_EQ(count("SELECT COUNT(*) FROM t"), 2);

  run("INSERT INTO t VALUES(6); INSERT INTO t VALUES(7)");
  EXPECT_EQ(count("SELECT COUNT(*) FROM t"), 4);
}

TEST_F(EngineSql, DeferredDurabilityEndsWithEveryCommitOnDiskAndFullSyncAgain) {
  // The session's database opened again, through a file layer that sees the journal's flushes.
  JournalWatch watch;
  // SetUp attached the database before the watch existed, so that connection does not go through
  // it. Attaching again opens one that does.
  session.attachDatabase("zaltor", dir.path().string());

  // Before anything was written there is no journal to flush: switching back is no error.
  session.deferDurability("zaltor", true);
  session.deferDurability("zaltor", false);
  // SQLite reports synchronous as a number: 2 is FULL, where each commit in write-ahead mode
  // flushes the journal, and 1 is NORMAL, where commits do not wait for a flush.
  EXPECT_EQ(count("PRAGMA synchronous"), 2);

  run("CREATE TABLE t (a INTEGER)");
  session.deferDurability("zaltor", true);
  EXPECT_EQ(count("PRAGMA synchronous"), 1);
  const int syncsBefore = watch.syncs(), writesBefore = watch.writes();
  // Each run is a commit of its own. Twenty small ones stay far below the 1000 journal pages at
  // which SQLite by default starts a checkpoint, which would flush the journal by itself.
  for (int i = 0; i < 20; ++i) run("INSERT INTO t VALUES(" + std::to_string(i) + ")");
  // Deferred: the commits went into the journal, and none waited for the disk.
  EXPECT_GT(watch.writes(), writesBefore);
  EXPECT_EQ(watch.syncs(), syncsBefore);
  EXPECT_FALSE(watch.syncedSinceLastWrite());
  session.deferDurability("zaltor", false);
  EXPECT_EQ(count("PRAGMA synchronous"), 2);
  // Switching back flushed the journal once, after the last of those commits.
  EXPECT_EQ(watch.syncs(), syncsBefore + 1);
  EXPECT_TRUE(watch.syncedSinceLastWrite());

  // Another session sees every row, and the file takes commits as before, each flushed.
  LocalSession other("sesOutra", dir.path().string());
  other.activate();
  other.attachDatabase("zaltor", dir.path().string());
  EXPECT_EQ(std::get<std::int64_t>(other.execute("zaltor", "SELECT COUNT(*) FROM t").rows.at(0).at(0)), 20);
  run("INSERT INTO t VALUES(20)");
  EXPECT_EQ(count("SELECT COUNT(*) FROM t"), 21);
  // This commit was made after the switch back, so it must have flushed the journal before run
  // returned.
  EXPECT_TRUE(watch.syncedSinceLastWrite());
}

TEST_F(EngineSql, SubSelectsKeepTheirOwnColumns) {
  run("CREATE TABLE tab_a (cod INTEGER, nome VARCHAR(10)); CREATE TABLE tab_b (cod INTEGER, valor INTEGER);"
      "CREATE TABLE tab_c (cod INTEGER, marca INTEGER);"
      "INSERT INTO tab_a VALUES(1, 'um'); INSERT INTO tab_a VALUES(2, 'dois');"
      "INSERT INTO tab_b VALUES(1, 10); INSERT INTO tab_b VALUES(2, 20);"
      "INSERT INTO tab_c VALUES(2, 1)");
  // The outer cod is the first table's; the sub-select's cod is tab_c's own.
  const ResultSet rs =
      run("SELECT nome, valor FROM tab_a, tab_b WHERE tab_a.cod = tab_b.cod AND cod IN (SELECT cod FROM tab_c WHERE "
          "marca = 1)");
  // Only cod 2 is in tab_c, so 'dois' is the one match. Had the inner cod been taken for tab_a's,
  // the sub-select would compare each outer row with itself and both rows would come back.
  ASSERT_EQ(rs.rows.size(), 1u);
  EXPECT_EQ(rs.rows[0][0], Value(std::string("dois")));
}

// A page of 'z' lacks the header of an SQLite file. Attaching has to find that out itself, without
// waiting for the first statement.
TEST(EngineSqlFile, NotADatabaseIsAnInvalidTableFile) {
  TempDir dir;
  writeFileBytes(dir.file("zaltor.1zt"), std::string(4096, 'z'));
  LocalSession session("sesFicheiroInvalido", dir.path().string());
  session.activate();
  try {
    session.attachDatabase("zaltor", dir.path().string());
    FAIL();
  } catch (const EngineError& e) {
    EXPECT_EQ(e.number(), kInvalidTableFile);
  }
}

TEST(EngineSqlFile, ASessionFollowsAFileThatTakesThePlaceOfItsDatabase) {
  TempDir dir;
  LocalSession session("sesSegue", dir.path().string());
  session.activate();
  session.attachDatabase("zaltor", dir.path().string());
  session.execute("zaltor", "CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1)");
  // Moves everything from the journal into the main file, because only the main file is renamed
  // below. Without this the table and its row could stay behind in the -wal file.
  session.execute("zaltor", "PRAGMA wal_checkpoint(TRUNCATE)");

  // Moved away: refused, and no empty file is made in its place meanwhile.
  std::filesystem::rename(dir.file("zaltor.1zt"), dir.file("guardado.1zt"));
  try {
    session.execute("zaltor", "INSERT INTO t VALUES (2)");
    // ADD_FAILURE records the failure and goes on, where FAIL would return, so the check for a
    // newly made empty file still runs.
    ADD_FAILURE() << "a statement reached a file that was moved away";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.number(), kFileError);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("zaltor.1zt")));

  // Another file in its place: the session works on that one.
  std::filesystem::copy_file(dir.file("guardado.1zt"), dir.file("novo"));
  // The copy is made under another name and then renamed, so the database's name never stands for
  // a half-copied file.
  std::filesystem::rename(dir.file("novo"), dir.file("zaltor.1zt"));
  session.execute("zaltor", "INSERT INTO t VALUES (3)");
  // The 1 came with the copy, the 2 was refused while the file was away, and the 3 went into the
  // new file.
  EXPECT_EQ(session.execute("zaltor", "SELECT group_concat(a) FROM t").rows[0][0], Value(std::string("1,3")));
}

// SQLite finds a journal by its database's name, and the last connection to close normally removes
// it. A connection still holding the replaced file could therefore remove the journal of the new
// one and lose the commits in it.
TEST(EngineSqlFile, AReplacedFilesOldConnectionLeavesTheNewFilesJournalAlone) {
  TempDir dir;
  const std::string folder = dir.path().string();
  LocalSession stale("sesAntiga", folder);
  stale.activate();
  stale.attachDatabase("zaltor", folder);
  stale.execute("zaltor", "CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1)");
  // Puts the table and row 1 into the main file, since the copy below is made from that file
  // alone.
  stale.execute("zaltor", "PRAGMA wal_checkpoint(TRUNCATE)");
  // The file and its side files go aside; a copy takes its place and is written to at once.
  for (const char* side : {"", "-wal", "-shm"})
    std::filesystem::rename(dir.file(std::string("zaltor.1zt") + side), dir.file(std::string("guardado") + side));
  std::filesystem::copy_file(dir.file("guardado"), dir.file("zaltor.1zt"));
  LocalSession station("sesEstacao", folder);
  station.activate();
  station.attachDatabase("zaltor", folder);
  station.execute("zaltor", "INSERT INTO t VALUES (2)");  // still in the new file's journal

  // Makes the stale session notice the change and move to the new file. It must see both the
  // copied row and the station's.
  EXPECT_EQ(stale.execute("zaltor", "SELECT count(*) FROM t").rows[0][0], Value(std::int64_t{2}));
  // A connection opened after the stale one has moved over reads what is really there: if the
  // journal had been removed, row 2 would be missing.
  LocalSession third("sesTerceira", folder);
  third.activate();
  third.attachDatabase("zaltor", folder);
  EXPECT_EQ(third.execute("zaltor", "SELECT count(*) FROM t").rows[0][0], Value(std::int64_t{2}));
}

// A database of 2000 numbered rows with one page overwritten; the count of rows.
int damagedDatabase(const TempDir& dir, int page) {
  {
    LocalSession s("sesDanificar", dir.path().string());
    s.activate();
    s.attachDatabase("zaltor", dir.path().string());
    s.execute("zaltor", "CREATE TABLE t (id INTEGER PRIMARY KEY, texto VARCHAR(200))");
    // The text is padded to 150 digits, so a page of 4096 bytes holds some 25 rows and the table
    // spreads over many pages. Overwriting one of them then damages only a small part of the rows.
    s.execute("zaltor",
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
              "INSERT INTO t SELECT i, printf('%0150d', i) FROM n");
  }  // closing the last connection writes everything into the file
  // Opened for reading and writing together, since output alone would cut the file to nothing.
  std::fstream f(dir.file("zaltor.1zt"), std::ios::in | std::ios::out | std::ios::binary);
  // SQLite numbers pages from 1, so page 3 starts at byte 8192. This relies on the page size being
  // 4096, SQLite's default.
  f.seekp(4096 * (page - 1));
  const std::string garbage(4096, '\x5A');
  f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
  return 2000;
}

TEST(EngineSalvage, CopiesEveryReadableRowAndNamesTheRestOnce) {
  TempDir dir;
  const int rows = damagedDatabase(dir, 3);  // the first page of rows
  const std::string before = readFileBytes(dir.file("zaltor.1zt"));
  const SalvageReport report = salvageDatabase(dir.file("zaltor.1zt"), dir.file("novo.1zt"));
  EXPECT_EQ(readFileBytes(dir.file("zaltor.1zt")), before);  // the damaged file is only read
  EXPECT_TRUE(report.catalogueRead);
  ASSERT_EQ(report.tables.size(), 1u);
  const SalvagedTable& t = report.tables[0];
  ASSERT_EQ(t.unreadable.size(), 1u);
  // No readable row comes before the damage, so the lost range has no known lower end and starts
  // at the smallest possible id.
  EXPECT_EQ(t.unreadable[0].first, std::numeric_limits<std::int64_t>::min());  // from the start
  // The ids run from 1 without gaps, so the last lost id is also the number of lost rows. If 1 to
  // 25 were lost, 1975 would be copied, and the two add up to 2000.
  EXPECT_EQ(t.rowsCopied + t.unreadable[0].second, rows);
  // One page holds far fewer than 100 of these rows, so a larger loss would mean that readable
  // pages were given up as well.
  EXPECT_GT(t.rowsCopied, rows - 100);

  LocalSession s("sesNovo", dir.path().string());
  s.activate();
  s.attachDatabase("novo", dir.path().string());
  // The copied rows keep their ids: the smallest is the one just after the lost range and the
  // largest is still 2000.
  EXPECT_EQ(s.execute("novo", "SELECT count(*), min(id), max(id) FROM t").rows[0],
            (Row{Value(t.rowsCopied), Value(t.unreadable[0].second + 1), Value(std::int64_t{rows})}));
  EXPECT_EQ(s.execute("novo", "PRAGMA integrity_check").rows[0][0], Value(std::string("ok")));
}

// Page 1 holds the file header and the list of tables, so without it no table can be named. The
// report says so, and the new file is still a database that opens, with nothing in it.
TEST(EngineSalvage, AFileWithoutItsListOfTablesGivesAnEmptyDatabase) {
  TempDir dir;
  damagedDatabase(dir, 1);
  const SalvageReport report = salvageDatabase(dir.file("zaltor.1zt"), dir.file("novo.1zt"));
  EXPECT_FALSE(report.catalogueRead);
  EXPECT_TRUE(report.tables.empty());
  LocalSession s("sesNovo", dir.path().string());
  s.activate();
  s.attachDatabase("novo", dir.path().string());
  EXPECT_EQ(s.execute("novo", "SELECT count(*) FROM sqlite_master").rows[0][0], Value(std::int64_t{0}));
}

}  // namespace
