// The dialect's text work, case by case.
#include "platform/engine/dialect.h"

#include <gtest/gtest.h>

#include "platform/engine/engine_error.h"

using namespace engine;
using namespace engine::dialect;

// A semicolon ends a statement only outside quotes and comments, and comments and empty pieces are
// dropped. The text here has six semicolons but gives two statements, because the ones in 'a;b',
// in "-- x;y" and in the block comment do not count.
TEST(EngineDialect, SplitsStatementsOutsideLiteralsAndComments) {
  const auto parts = splitStatements("INSERT INTO t VALUES('a;b'); -- x;y\n DELETE FROM t ;; /* ; */ ");
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0], "INSERT INTO t VALUES('a;b')");
  EXPECT_EQ(parts[1], "DELETE FROM t");
  EXPECT_TRUE(splitStatements(" ; ;").empty());
  // The doubled quote is part of the literal, so the semicolon after it is still inside.
  EXPECT_EQ(splitStatements("SELECT 'it''s;' FROM t").size(), 1u);
}

TEST(EngineDialect, TranslatesStatements) {
  // Storage options (COMPRESS, DESCRIPTION, CHARCASE, LOCALE CODE) are removed, MEMO becomes TEXT
  // and GRAPHIC becomes BLOB. AUTOINC becomes INTEGER PRIMARY KEY AUTOINCREMENT on the column
  // itself, so a separate PRIMARY KEY clause for that column has to go, as a table can have only
  // one. Names such as "description" and "compress" stay when they are columns.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"CREATE TABLE IF NOT EXISTS tab_regra_tela (reg_codigo INTEGER, tel_codigo INTEGER, "
       "PRIMARY KEY (reg_codigo,tel_codigo) COMPRESS NONE)",
       "CREATE TABLE IF NOT EXISTS tab_regra_tela (reg_codigo INTEGER, tel_codigo INTEGER, "
       "PRIMARY KEY (reg_codigo,tel_codigo))"},
      {"CREATE TABLE IF NOT EXISTS tab_pacotes (pac_id AUTOINC NOT NULL, pac_owner VARCHAR(100), "
       "PRIMARY KEY (pac_id) COMPRESS NONE)",
       "CREATE TABLE IF NOT EXISTS tab_pacotes (pac_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
       "pac_owner VARCHAR(100))"},
      {"CREATE TABLE t (a MEMO, b BOOLEAN, c TIMESTAMP, d BLOB, e GRAPHIC)",
       "CREATE TABLE t (a TEXT, b BOOLEAN, c TIMESTAMP, d BLOB, e BLOB)"},
      {"CREATE TABLE t (a INTEGER DESCRIPTION 'x' CHARCASE UPPER, PRIMARY KEY (a)) LOCALE CODE 0",
       "CREATE TABLE t (a INTEGER, PRIMARY KEY (a))"},
      {"CREATE TABLE t (id AUTOINC)", "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT)"},
      {"CREATE TABLE t (description VARCHAR(10), compress INTEGER)",
       "CREATE TABLE t (description VARCHAR(10), compress INTEGER)"},
      {"CREATE INDEX IF NOT EXISTS ix_par_reg ON tab_regra(par_codigo) COMPRESS FULL",
       "CREATE INDEX IF NOT EXISTS ix_par_reg ON tab_regra(par_codigo)"},
      {"SELECT IFNULL(pac_protocolo,0,1) FROM tab_pacotes",
       "SELECT (CASE WHEN (pac_protocolo) IS NULL THEN (0) ELSE (1) END) FROM tab_pacotes"},
      {"SELECT ifnull(a, IFNULL(b,'x,y',c), f(d,e)) x FROM t",
       "SELECT (CASE WHEN (a) IS NULL THEN ((CASE WHEN (b) IS NULL THEN ('x,y') ELSE (c) END)) ELSE (f(d,e)) END) x "
       "FROM t"},
      {"SELECT IFNULL(a, 0) FROM t", "SELECT IFNULL(a, 0) FROM t"},
      {"SELECT 'IFNULL(a,b,c)' FROM t", "SELECT 'IFNULL(a,b,c)' FROM t"},
      {"UPDATE t SET a = True WHERE b = False", "UPDATE t SET a = True WHERE b = False"},
      {"SELECT COUNT(*) ordem FROM tab_x a, tab_y b", "SELECT COUNT(*) ordem FROM tab_x a, tab_y b"},
  };
  // IFNULL with three arguments gives the second when the first is null and the third otherwise,
  // hence the CASE; with two it is left alone. Arguments are split only at their own level, so the
  // comma in 'x,y' and the one in f(d,e) do not separate, and an inner IFNULL is translated too.
  for (const auto& c : cases) {
    const Statement st = translateStatement(c.in);
    EXPECT_EQ(st.kind, Statement::Kind::Plain) << c.in;
    EXPECT_EQ(st.sql, c.out) << c.in;
  }
}

TEST(EngineDialect, RefusesAutoincThatIsNotTheKey) {
  // The translated column is itself the primary key. That leaves no room for a key on another
  // column, a key of two columns or a second AUTOINC, and such a column cannot be added to an
  // existing table.
  for (const char* sql : {"CREATE TABLE t (a AUTOINC, b INTEGER, PRIMARY KEY (b))",
                          "CREATE TABLE t (a AUTOINC, b INTEGER, PRIMARY KEY (a, b))",
                          "CREATE TABLE t (a AUTOINC, b AUTOINC)", "ALTER TABLE t ADD c AUTOINC"}) {
    try {
      translateStatement(sql);
      // Reached only when nothing was thrown; it records the failure and lets the remaining
      // statements run.
      ADD_FAILURE() << sql;
    } catch (const EngineError& e) {
      EXPECT_EQ(e.number(), kUnsupportedStatement) << sql;
    }
  }
}

TEST(EngineDialect, ReadsAlterAndEmptyForms) {
  // Statements that need more than a change of text come back in parts instead of as SQL: the
  // table, and one clause for each change.
  Statement st = translateStatement("ALTER TABLE tab_grupos ADD IF NOT EXISTS gru_tipo_conexao VARCHAR(50)");
  ASSERT_EQ(st.kind, Statement::Kind::AlterTable);
  EXPECT_EQ(st.table, "tab_grupos");
  // ifExists speaks of the table; the condition on the column is kept in the clause's
  // onlyIfNeeded.
  EXPECT_FALSE(st.ifExists);
  ASSERT_EQ(st.clauses.size(), 1u);
  EXPECT_EQ(st.clauses[0].kind, AlterClause::Kind::Add);
  EXPECT_TRUE(st.clauses[0].onlyIfNeeded);
  EXPECT_EQ(st.clauses[0].column, "gru_tipo_conexao");
  // For an added column the definition starts with its name, while a redefined one further down
  // holds only the type.
  EXPECT_EQ(st.clauses[0].definition, "gru_tipo_conexao VARCHAR(50)");

  // One statement can hold several changes. Each keeps its own condition, and types and storage
  // options are translated inside it as in CREATE TABLE.
  st = translateStatement("ALTER TABLE t ADD a MEMO DESCRIPTION 'x', ADD IF NOT EXISTS b BOOLEAN, DROP IF EXISTS c");
  ASSERT_EQ(st.clauses.size(), 3u);
  EXPECT_EQ(st.clauses[0].definition, "a TEXT");
  EXPECT_FALSE(st.clauses[0].onlyIfNeeded);
  EXPECT_EQ(st.clauses[1].definition, "b BOOLEAN");
  EXPECT_EQ(st.clauses[2].kind, AlterClause::Kind::Drop);
  EXPECT_TRUE(st.clauses[2].onlyIfNeeded);

  st = translateStatement("ALTER TABLE tab_pacotes REDEFINE pac_codigo_auxiliar VARCHAR(250)");
  ASSERT_EQ(st.clauses.size(), 1u);
  EXPECT_EQ(st.clauses[0].kind, AlterClause::Kind::Redefine);
  EXPECT_EQ(st.clauses[0].definition, "VARCHAR(250)");

  st = translateStatement("ALTER TABLE IF EXISTS tab_reserva LAST AUTOINC 1");
  EXPECT_TRUE(st.ifExists);
  ASSERT_EQ(st.clauses.size(), 1u);
  EXPECT_EQ(st.clauses[0].kind, AlterClause::Kind::LastAutoinc);
  // The number after LAST AUTOINC is kept as a value, not as text.
  EXPECT_EQ(st.clauses[0].value, 1);

  st = translateStatement("EMPTY TABLE IF EXISTS tab_documentos_digitalizados");
  EXPECT_EQ(st.kind, Statement::Kind::EmptyTable);
  EXPECT_TRUE(st.ifExists);
  EXPECT_EQ(st.table, "tab_documentos_digitalizados");

  // RENAME needs no special handling and passes through as plain SQL.
  st = translateStatement("ALTER TABLE t RENAME TO u");
  EXPECT_EQ(st.kind, Statement::Kind::Plain);
  EXPECT_EQ(st.sql, "ALTER TABLE t RENAME TO u");
}

TEST(EngineDialect, RedefinesAColumnInAStoredDefinition) {
  const std::string create =
      "CREATE TABLE \"tab_acessos\" (ace_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, pac_id INTEGER NOT NULL, "
      "ace_acesso VARCHAR(100) NOT NULL, ace_imei VARCHAR(100))";
  // The column is found whatever the letter case, and NULLABLE removes only its NOT NULL: the type
  // VARCHAR(100) and the other columns stay exactly as they were.
  auto changed = redefineColumn(create, "ACE_ACESSO", "NULLABLE");
  ASSERT_TRUE(changed);
  EXPECT_EQ(*changed,
            "CREATE TABLE \"tab_acessos\" (ace_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, pac_id INTEGER NOT NULL, "
            "ace_acesso VARCHAR(100), ace_imei VARCHAR(100))");
  // An empty result means that the definition already fits, so a caller can skip the change.
  EXPECT_FALSE(redefineColumn(*changed, "ace_acesso", "NULLABLE"));  // already so: nothing to do

  changed = redefineColumn(create, "ace_imei", "MEMO NOT NULL");
  ASSERT_TRUE(changed);
  EXPECT_NE(changed->find("ace_imei TEXT NOT NULL"), std::string::npos) << *changed;
  // Types are compared without regard to letter case, so this is no change either.
  EXPECT_FALSE(redefineColumn(create, "pac_id", "integer not null"));
  // A missing column throws, which keeps it apart from the empty result for nothing to do.
  EXPECT_THROW(redefineColumn(create, "missing", "INTEGER"), EngineError);
}

TEST(EngineDialect, FindsFromItemsAndQualifiesColumns) {
  const std::string sql =
      "SELECT a.*, b.doc_titulo FROM tab_documentos_digitalizados a, tab_documentos AS b "
      "WHERE a.doc_codigo = b.doc_codigo AND doc_codigo <> 1 ORDER BY doc_codigo";
  // The alias is found with or without AS.
  const auto items = fromItems(sql);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].table, "tab_documentos_digitalizados");
  EXPECT_EQ(items[0].alias, "a");
  EXPECT_EQ(items[1].table, "tab_documentos");
  EXPECT_EQ(items[1].alias, "b");
  // Only bare uses of the column get the prefix. "a.doc_codigo" and "b.doc_codigo" already have
  // one and stay, while the uses in the last condition and in ORDER BY are changed.
  EXPECT_EQ(qualifyColumn(sql, "doc_codigo", "\"a\""),
            "SELECT a.*, b.doc_titulo FROM tab_documentos_digitalizados a, tab_documentos AS b "
            "WHERE a.doc_codigo = b.doc_codigo AND \"a\".doc_codigo <> 1 ORDER BY \"a\".doc_codigo");

  const auto joined = fromItems("SELECT * FROM x LEFT JOIN y ON x.k = y.k WHERE 1");
  ASSERT_EQ(joined.size(), 2u);
  EXPECT_EQ(joined[1].table, "y");
  // ON follows the table name directly and must not be taken for its alias.
  EXPECT_TRUE(joined[1].alias.empty());
  // The FROM inside the parentheses belongs to the sub-select, so only tab_x counts.
  EXPECT_EQ(fromItems("SELECT (SELECT 1 FROM z) FROM tab_x").size(), 1u);
  // The name after AS is a new label for the result, not a use of the column, so it keeps its
  // form.
  EXPECT_EQ(qualifyColumn("SELECT COUNT(x) AS x FROM t", "x", "t"), "SELECT COUNT(t.x) AS x FROM t");

  // A sub-select has its own FROM list: its columns are left alone, wherever it stands.
  struct Case {
    const char* in;
    const char* out;
  } subSelects[] = {
      {"SELECT x FROM a, b WHERE x IN (SELECT x FROM c WHERE y = x)",
       "SELECT a.x FROM a, b WHERE a.x IN (SELECT x FROM c WHERE y = x)"},
      {"SELECT x, (SELECT MAX(x) FROM c) m FROM a, b WHERE EXISTS ( select 1 FROM d WHERE d.k = x) AND x > 0",
       "SELECT a.x, (SELECT MAX(x) FROM c) m FROM a, b WHERE EXISTS ( select 1 FROM d WHERE d.k = x) AND a.x > 0"},
      {"SELECT x FROM a, (SELECT x FROM c) b WHERE (x + 1) > 2",
       "SELECT a.x FROM a, (SELECT x FROM c) b WHERE (a.x + 1) > 2"},
  };
  // After a sub-select closes, qualifying goes on: the second row ends in "a.x > 0". A sub-select
  // is recognised in small letters and after a space as well, but parentheses alone do not make
  // one, so (x + 1) becomes (a.x + 1).
  for (const auto& c : subSelects) EXPECT_EQ(qualifyColumn(c.in, "x", "a"), c.out) << c.in;
}

TEST(EngineDialect, ColumnsNamedLikeStorageOptionsSurvive) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"CREATE INDEX ix_d ON t (description DESC) COMPRESS FULL", "CREATE INDEX ix_d ON t (description DESC)"},
      {"CREATE UNIQUE INDEX ix_c ON t (compress ASC, charcase DESC)",
       "CREATE UNIQUE INDEX ix_c ON t (compress ASC, charcase DESC)"},
      {"CREATE VIEW v AS SELECT description FROM t WHERE compress NOT NULL",
       "CREATE VIEW v AS SELECT description FROM t WHERE compress NOT NULL"},
      {"CREATE TABLE t (description VARCHAR(10) DESCRIPTION 'texto', compress INTEGER CHECK (compress IS NOT NULL), "
       "charcase VARCHAR(5) CHARCASE UPPER, PRIMARY KEY (description) COMPRESS NONE)",
       "CREATE TABLE t (description VARCHAR(10), compress INTEGER CHECK (compress IS NOT NULL), charcase VARCHAR(5), "
       "PRIMARY KEY (description))"},
  };
  // The same word can be a column and an option in one definition: in "description VARCHAR(10)
  // DESCRIPTION 'texto'" the first is the name and stays, the second is the option and goes with
  // its text. Uses inside index lists, CHECK conditions and views are columns too.
  for (const auto& c : cases) EXPECT_EQ(translateStatement(c.in).sql, c.out) << c.in;
  const Statement st =
      translateStatement("ALTER TABLE t ADD charcase INTEGER CHECK (charcase IN (1, 2)) DESCRIPTION 'x'");
  ASSERT_EQ(st.clauses.size(), 1u);
  // The same holds for a column added by ALTER TABLE: only the trailing DESCRIPTION and its text
  // are removed.
  EXPECT_EQ(st.clauses[0].definition, "charcase INTEGER CHECK (charcase IN (1, 2))");
}

TEST(EngineDialect, QuotesNames) {
  // A quote inside a name is doubled, and unquoteName undoes this.
  EXPECT_EQ(quoteName("a\"b"), "\"a\"\"b\"");
  EXPECT_EQ(unquoteName("\"a\"\"b\""), "a\"b");
  EXPECT_EQ(unquoteName("[x y]"), "x y");
  // Names are compared without their quotes and without regard to letter case.
  EXPECT_TRUE(sameName("\"Tab\"", "TAB"));
}
