// A server engine: its folder lock, its configuration file and what it starts for clients.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "platform/engine/derivation_cache.h"
#include "platform/engine/engine.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/local_session.h"
#include "platform/engine/session.h"
#include "tests/support/temp_dir.h"

using namespace engine;

namespace {

// Settings for a server whose configuration file is zaltor.scf in dir. Two engines given the same
// dir compete for one folder, and the tests look for the lock as zaltor.lck beside that file.
EngineSettings serverSettings(const TempDir& dir) {
  EngineSettings s;
  s.type = EngineType::Server;
  s.serverConfigurationFile = dir.file("zaltor.scf");
  return s;
}

// The lock is tried from inside the process and from a forked one, because the two can behave
// differently: a lock the system keeps per process, for instance, would not stop a second engine
// in the same process.
TEST(EngineServer, OneFolderHasOneServer) {
  TempDir dir;
  Engine first, second;
  first.setSettings(serverSettings(dir));
  second.setSettings(serverSettings(dir));
  first.activate();
  EXPECT_TRUE(std::filesystem::exists(dir.file("zaltor.lck")));
  try {
    second.activate();
    FAIL();
  } catch (const EngineError& e) {
    EXPECT_EQ(e.number(), kFolderInUse);
  }
  EXPECT_FALSE(second.active());
  // An active engine refuses new settings, even ones equal to those it already has.
  EXPECT_THROW(first.setSettings(serverSettings(dir)), EngineError);

  // Another process cannot serve the folder either.
  const pid_t child = fork();
  // The child reports through its exit code: 3 when refused with kFolderInUse, 0 when it got the
  // folder, 1 for another engine error. It leaves by _exit so that no destructor runs on its
  // copies of the parent's engines and the test runner does not go on in two processes.
  if (child == 0) {
    Engine other;
    other.setSettings(serverSettings(dir));
    try {
      other.activate();
      _exit(0);
    } catch (const EngineError& e) {
      _exit(e.number() == kFolderInUse ? 3 : 1);
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // WIFEXITED is checked first, so a child ended by a signal fails the test too; the raw status is
  // printed to tell the cases apart.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;

  first.deactivate();
  EXPECT_FALSE(std::filesystem::exists(dir.file("zaltor.lck")));
  // The refused attempt left this engine usable: the same object, with its settings unchanged,
  // takes the folder once it is free.
  second.activate();
  EXPECT_TRUE(second.active());
}

// Two folders, one user and one password must give files equal byte for byte, salt included. Each
// engine is gone before the next one starts, so whatever is reused has to outlive the engine that
// first worked it out.
TEST(EngineServer, AServerStartedAgainStoresItsUserWithTheHashWorkedOutTheFirstTime) {
  TempDir first, second;
  std::string stored[2];
  for (int i = 0; i < 2; ++i) {
    TempDir& dir = i == 0 ? first : second;
    Engine engine;
    engine.setSettings(serverSettings(dir));
    engine.activate();
    engine.serverConfiguration().addUser("zaltor", "senha-das-duas", "", true, 100);
    EXPECT_TRUE(engine.serverConfiguration().verifyPassword("zaltor", "senha-das-duas"));
    EXPECT_FALSE(engine.serverConfiguration().verifyPassword("zaltor", "senha-da-outra"));
    // Read while the engine is still active, so addUser must already have written the file by the
    // time it returns.
    stored[i] = readFileBytes(dir.file("zaltor.scf"));
  }
  EXPECT_NE(stored[0].find("pbkdf2-sha256$"), std::string::npos);
  EXPECT_EQ(stored[0], stored[1]);

  // Another password gets a hash (and a salt) of its own.
  Engine other;
  TempDir third;
  other.setSettings(serverSettings(third));
  other.activate();
  other.serverConfiguration().addUser("zaltor", "outra-senha", "", true, 100);
  EXPECT_NE(readFileBytes(third.file("zaltor.scf")), stored[0]);
}

// The first derivation is held open with two promises, which lets a second caller arrive while it
// is running.
TEST(DerivationCache, DerivesOncePerPasswordEvenForCallersThatComeMeanwhileAndKeepsNoFailure) {
  DerivationCache cache;
  std::atomic<int> derivations{0};
  std::promise<void> started, release;
  // A second run of this function would also fail, since started can be set only once.
  auto slow = [&] {
    ++derivations;
    started.set_value();
    release.get_future().wait();
    return std::string("chave-a");
  };
  std::thread first([&] { EXPECT_EQ(cache.get("a", slow), "chave-a"); });
  started.get_future().wait();
  std::string meanwhile;
  // This caller brings a function with a different answer, so a second derivation would show
  // twice: in the text it gets and in the count.
  std::thread second([&] {
    meanwhile = cache.get("a", [&] {
      ++derivations;
      return std::string("outra");
    });
  });
  // Gives the second thread time to reach the cache while the first is still held. Should it come
  // later, it finds the finished value and the checks hold as well, so a slow machine cannot fail
  // the test.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  release.set_value();
  first.join();
  second.join();
  EXPECT_EQ(meanwhile, "chave-a");
  EXPECT_EQ(derivations, 1);
  // The function passed here must not run: "a" is already kept. The next line shows that another
  // key is derived on its own.
  EXPECT_EQ(cache.get("a", [] { return std::string("nunca"); }), "chave-a");
  EXPECT_EQ(cache.get("b", [] { return std::string("chave-b"); }), "chave-b");

  // The exception reaches the caller and nothing is kept for "c", so the next call runs its own
  // function.
  EXPECT_THROW(cache.get("c", []() -> std::string { throw EngineError(kConfigurationError, "falhou"); }), EngineError);
  EXPECT_EQ(cache.get("c", [] { return std::string("chave-c"); }), "chave-c");
}

// The settings differ from a server's only in type, so the missing lock and the refused
// configuration come from that alone.
TEST(EngineServer, ClientEngineHoldsNothing) {
  TempDir dir;
  Engine client;
  EngineSettings s = serverSettings(dir);
  s.type = EngineType::Client;
  client.setSettings(s);
  client.activate();
  EXPECT_FALSE(std::filesystem::exists(dir.file("zaltor.lck")));
  EXPECT_THROW(client.serverConfiguration(), EngineError);
}

TEST(EngineServer, ConfigurationKeepsUsersDatabasesAndRights) {
  TempDir dir;
  Engine engine;
  engine.setSettings(serverSettings(dir));
  engine.activate();
  ServerConfiguration& config = engine.serverConfiguration();
  auto users = config.users();
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].name, kBuiltInUser);
  EXPECT_FALSE(config.verifyPassword(kBuiltInUser, ""));

  config.addUser("zaltor", "s3nha-secreta", "", true, 100);
  config.removeUser(kBuiltInUser);
  config.addDatabase("zaltor", "", dir.path().string());
  // Names are matched without regard to case: rights set here under "ZALTOR" are read back below
  // as "zaltor", and adding "Zaltor" is refused as a duplicate.
  config.setRights("zaltor", "ZALTOR", kAllRights);
  EXPECT_THROW(config.addUser("Zaltor", "x", "", false, 1), EngineError);
  EXPECT_THROW(config.setRights("outra", "zaltor", 1), EngineError);

  // The refused addUser changed nothing: there is still one user, with 100 connections rather than
  // 1.
  users = config.users();
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].name, "zaltor");
  EXPECT_TRUE(users[0].administrator);
  EXPECT_EQ(users[0].maxConnections, 100);
  EXPECT_TRUE(config.verifyPassword("zaltor", "s3nha-secreta"));
  // The password without its last letter fails, so a matching beginning is not enough.
  EXPECT_FALSE(config.verifyPassword("zaltor", "s3nha-secret"));
  EXPECT_EQ(config.rights("zaltor", "zaltor"), kAllRights);
  EXPECT_EQ(engine.serverDatabaseFolder("ZALTOR"), dir.path().string());
  // A name that was not added gives an empty result here, not an exception.
  EXPECT_FALSE(engine.serverDatabaseFolder("outra"));

  const std::string stored = readFileBytes(dir.file("zaltor.scf"));
  EXPECT_EQ(stored.find("s3nha-secreta"), std::string::npos);
  EXPECT_NE(stored.find("pbkdf2-sha256$"), std::string::npos);
  EXPECT_EQ(std::filesystem::status(dir.file("zaltor.scf")).permissions() & std::filesystem::perms::others_all,
            std::filesystem::perms::none);

  // A new engine on the folder reads the same configuration.
  engine.deactivate();
  Engine again;
  again.setSettings(serverSettings(dir));
  again.activate();
  EXPECT_TRUE(again.serverConfiguration().verifyPassword("zaltor", "s3nha-secreta"));
}

TEST(EngineServer, UnreadableConfigurationIsAnError) {
  TempDir dir;
  // Makes zaltor.scf itself a directory, so it exists but cannot be read as a file. Activation
  // stands outside the try block and has to succeed; the error belongs to the use of the
  // configuration.
  std::filesystem::create_directories(dir.file("zaltor.scf/x"));
  Engine engine;
  engine.setSettings(serverSettings(dir));
  engine.activate();
  try {
    engine.serverConfiguration().users();
    FAIL();
  } catch (const EngineError& e) {
    EXPECT_EQ(e.number(), kConfigurationError);
  }
}

TEST(EngineServer, StartsAndStopsItsListener) {
  struct Listener : ServerListener {
    // The count goes up with each listener built and down with each destroyed, so it tells how
    // many exist now.
    explicit Listener(int& live) : live(live) { ++live; }
    ~Listener() override { --live; }
    int& live;
  };
  int live = 0;
  setServerListenerFactory([&](Engine&) { return std::make_unique<Listener>(live); });
  TempDir dir;
  {
    Engine engine;
    engine.setSettings(serverSettings(dir));
    engine.activate();
    EXPECT_EQ(live, 1);
    engine.deactivate();
    EXPECT_EQ(live, 0);
    engine.activate();
  }
  // The engine went out of scope while active, so its destructor has to stop the listener as
  // deactivate does.
  EXPECT_EQ(live, 0);
  // A listener that cannot start leaves the folder free.
  setServerListenerFactory(
      [](Engine&) -> std::unique_ptr<ServerListener> { throw EngineError(kSqliteErrorBase + 1, "port in use"); });
  Engine failing;
  failing.setSettings(serverSettings(dir));
  EXPECT_THROW(failing.activate(), EngineError);
  EXPECT_FALSE(std::filesystem::exists(dir.file("zaltor.lck")));
  // The factory is shared by the whole process. Left in place, the throwing one would stop the
  // servers that later tests activate.
  setServerListenerFactory(nullptr);
}

// Uniqueness is checked on activation, not on construction: b is built with a's name in other
// letters and is refused only while a is active.
TEST(EngineSessions, NamesAreUniqueAmongActiveSessions) {
  TempDir dir;
  LocalSession a("sesUnica", dir.path().string());
  LocalSession b("SESUNICA", dir.path().string());
  a.activate();
  EXPECT_EQ(findSession("sesunica"), &a);
  EXPECT_THROW(b.activate(), EngineError);
  a.deactivate();
  EXPECT_EQ(findSession("sesUnica"), nullptr);
  b.activate();
  EXPECT_EQ(findSession("sesUnica"), &b);
  try {
    createRemoteSession(RemoteSettings{});
    FAIL();
  } catch (const EngineError& e) {
    EXPECT_EQ(e.number(), kRemoteUnavailable);
  }
}

// The third argument is asked for the folder of a database that was not attached. A folder opens
// the database there, and nullopt becomes kDatabaseNotFound.
TEST(EngineSessions, ResolvesDatabasesItWasNotGiven) {
  TempDir dir;
  LocalSession s("sesResolvida", dir.path().string(), [&](const std::string& name) -> std::optional<std::string> {
    if (name == "zaltor") return dir.path().string();
    return std::nullopt;
  });
  s.activate();
  s.execute("zaltor", "CREATE TABLE t (a INTEGER)");
  EXPECT_TRUE(std::filesystem::exists(dir.file("zaltor.1zt")));
  try {
    s.execute("outra", "SELECT 1");
    FAIL();
  } catch (const EngineError& e) {
    EXPECT_EQ(e.number(), kDatabaseNotFound);
  }
  s.deactivate();
  // Deactivation closes the session even to a name it has already resolved.
  EXPECT_THROW(s.execute("zaltor", "SELECT 1"), EngineError);
}

}  // namespace
