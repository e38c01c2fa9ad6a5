// What a logged-in remote client may touch: only the databases it has rights on, each
// statement checked against the rights for its kind, and never another file.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/engine/access_rules.h"
#include "platform/engine/server/remote_errors.h"
#include "tests/platform/engine/server/raw_client.h"
#include "tests/support/temp_dir.h"

using namespace engine;

namespace {

int errorOf(Session& session, const std::string& sql, std::string* text = nullptr) {
  try {
    session.execute(ServerFixture::kDatabase, sql);
  } catch (const EngineError& e) {
    if (text) *text = e.text();
    return e.number();
  }
  return 0;
}

TEST(ServerAccess, NoStatementReachesAnotherFile) {
  ServerFixture server;
  TempDir other;
  // A second database of the server, on which the client's user has no rights.
  auto& config = server.engine().serverConfiguration();
  config.addUser("outro", "senha-outro", "", false, 10);
  config.addDatabase("outra", "", other.path().string());
  config.setRights("outra", "outro", kAllRights);
  LocalSession owner("sesDono", other.path().string());
  owner.activate();
  owner.attachDatabase("outra", other.path().string());
  owner.execute("outra", "CREATE TABLE tab_segredo (x INTEGER)");
  const std::string otherFile = databaseFilePath(other.path().string(), "outra");
  const std::string copy = other.file("copia.1zt");

  auto client = createRemoteSession(server.remote("sesArquivos"));
  client->activate();
  struct Case {
    const char* what;
    std::string sql;
  };
  const Case cases[] = {
      {"attaching the second database's file", "ATTACH '" + otherFile + "' AS o"},
      {"attaching a new file", "ATTACH '" + other.file("nova.1zt") + "' AS n"},
      {"attaching through a file URI", "ATTACH 'file:" + otherFile + "?mode=rw' AS o"},
      {"copying the database into a file", "VACUUM INTO '" + copy + "'"},
      {"detaching", "DETACH main"},
      {"pointing temporary files elsewhere", "PRAGMA temp_store_directory = '" + other.path().string() + "'"},
      {"loading an extension", "SELECT load_extension('/nonexistent/ext')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text;
    EXPECT_EQ(errorOf(*client, c.sql, &text), kAccessDenied) << text;
    EXPECT_NE(text.find("not allowed"), std::string::npos) << text;
  }
  EXPECT_FALSE(std::filesystem::exists(copy));
  EXPECT_FALSE(std::filesystem::exists(other.file("nova.1zt")));
  // The second database by its name: the user has no rights there.
  try {
    client->execute("outra", "SELECT * FROM tab_segredo");
    ADD_FAILURE() << "no error";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.number(), kDatabaseNotFound);
  }
  // Its own database, compacting included, still works; a name in other letter case is the
  // same database, not a new file.
  client->execute(ServerFixture::kDatabase, "CREATE TABLE tab_a (x INTEGER)");
  client->execute(ServerFixture::kDatabase, "VACUUM");
  EXPECT_EQ(client->execute("ZALTOR", "SELECT count(*) FROM tab_a").rows[0][0], Value(std::int64_t{0}));
  EXPECT_FALSE(std::filesystem::exists(databaseFilePath(server.folder(), "ZALTOR")));
}

TEST(ServerAccess, RightsAreCheckedForEachKindOfStatement) {
  ServerFixture server;
  server.local().execute(ServerFixture::kDatabase,
                         "CREATE TABLE tab_r (x INTEGER PRIMARY KEY AUTOINCREMENT, y INTEGER)");
  server.local().execute(ServerFixture::kDatabase, "INSERT INTO tab_r (y) VALUES (1)");
  server.local().execute(ServerFixture::kDatabase, "CREATE INDEX idx_r_y ON tab_r (y)");
  server.local().execute(ServerFixture::kDatabase, "CREATE TABLE tab_sem_indice (a INTEGER)");
  auto& config = server.engine().serverConfiguration();
  config.addUser("leitor", "senha-l", "", false, 10);
  config.setRights(ServerFixture::kDatabase, "leitor", kRightRead);
  config.addUser("digitador", "senha-d", "", false, 10);
  config.setRights(ServerFixture::kDatabase, "digitador", kRightRead | kRightInsert);
  config.addUser("zelador", "senha-z", "", false, 10);
  config.setRights(ServerFixture::kDatabase, "zelador", kRightRead | kRightMaintain);

  auto leitor = createRemoteSession(remoteSettings(server.port(), "sesLeitor", "leitor", "senha-l"));
  leitor->activate();
  auto digitador = createRemoteSession(remoteSettings(server.port(), "sesDigitador", "digitador", "senha-d"));
  digitador->activate();
  auto zelador = createRemoteSession(remoteSettings(server.port(), "sesZelador", "zelador", "senha-z"));
  zelador->activate();
  struct Case {
    Session* session;
    const char* sql;
    bool allowed;
  };
  const Case cases[] = {
      {leitor.get(), "SELECT y FROM tab_r", true},
      {leitor.get(), "INSERT INTO tab_r (y) VALUES (2)", false},
      {leitor.get(), "UPDATE tab_r SET y = 3", false},
      {leitor.get(), "DELETE FROM tab_r", false},
      {leitor.get(), "CREATE TABLE tab_n (a INTEGER)", false},
      {leitor.get(), "DROP TABLE tab_r", false},
      {leitor.get(), "ALTER TABLE tab_r ADD COLUMN z INTEGER", false},
      {leitor.get(), "VACUUM", false},
      // Upkeep needs the maintain right, also where it finds nothing to rebuild.
      {leitor.get(), "REINDEX", false},
      {leitor.get(), "REINDEX tab_r", false},
      {leitor.get(), "REINDEX tab_sem_indice", false},
      {leitor.get(), "REINDEX NOCASE", false},
      {leitor.get(), "/* upkeep */ -- now\n  reindex tab_sem_indice", false},
      {leitor.get(), "ANALYZE tab_sem_indice", false},
      {zelador.get(), "REINDEX", true},
      {zelador.get(), "REINDEX tab_sem_indice", true},
      {digitador.get(), "INSERT INTO tab_r (y) VALUES (2)", true},
      {digitador.get(), "SELECT count(*) FROM tab_r", true},
      {digitador.get(), "UPDATE tab_r SET y = 3", false},
      {digitador.get(), "DELETE FROM tab_r", false},
      {digitador.get(), "DROP TABLE tab_r", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    std::string text;
    const int error = errorOf(*c.session, c.sql, &text);
    if (c.allowed) {
      EXPECT_EQ(error, 0) << text;
    } else {
      EXPECT_EQ(error, kAccessDenied) << text;
      EXPECT_NE(text.find("no right"), std::string::npos) << text;
    }
  }
  EXPECT_EQ(server.local().execute(ServerFixture::kDatabase, "SELECT count(*), max(y) FROM tab_r").rows[0],
            (Row{Value(std::int64_t{2}), Value(std::int64_t{2})}));
}

}  // namespace
