#pragma once
// The server's users, databases and rights, kept in its configuration file ("zaltor.scf").
// Passwords are kept only as salted PBKDF2 hashes. The file is read on every question and
// replaced whole on every change, so it is always the truth.
#include <string>
#include <vector>

namespace engine {

struct ServerUser {
  std::string name;
  std::string description;
  bool administrator = false;
  int maxConnections = 0;
};

struct ServerDatabase {
  std::string name;
  std::string description;
  std::string folder;
};

// Every right on a database.
inline constexpr unsigned kAllRights = 2047;
// The user a new configuration starts with; it has no password that could ever match.
inline constexpr const char* kBuiltInUser = "Admin";

// This class keeps them in the file; whoever makes an engine may hand it another kind of
// configuration with the same promises (ServerConfigurationFactory, engine.h).
class ServerConfiguration {
 public:
  explicit ServerConfiguration(std::string path) : path_(std::move(path)) {}
  virtual ~ServerConfiguration() = default;
  ServerConfiguration(const ServerConfiguration&) = delete;
  ServerConfiguration& operator=(const ServerConfiguration&) = delete;
  const std::string& path() const { return path_; }

  // All of these throw EngineError(kConfigurationError) when the file cannot be read or written.
  virtual std::vector<ServerUser> users() const;
  virtual void addUser(const std::string& name, const std::string& password, const std::string& description,
                       bool administrator, int maxConnections);
  virtual void removeUser(const std::string& name);
  virtual bool verifyPassword(const std::string& name, const std::string& password) const;
  // Works out the stored form of a password ahead of the addUser that will need it (the
  // derivation is slow on purpose); that addUser, and any later one with the same password in
  // this process, then stores it at once. Throws EngineError.
  static void prepareHash(const std::string& password);

  virtual std::vector<ServerDatabase> databases() const;
  virtual void addDatabase(const std::string& name, const std::string& description, const std::string& folder);
  virtual void setRights(const std::string& database, const std::string& user, unsigned rights);
  virtual unsigned rights(const std::string& database, const std::string& user) const;

 private:
  struct StoredUser {
    ServerUser user;
    std::string hash;
  };
  struct Rights {
    std::string database;
    std::string user;
    unsigned mask = 0;
  };
  struct Data {
    std::vector<StoredUser> users;
    std::vector<ServerDatabase> databases;
    std::vector<Rights> rights;
  };
  Data load() const;
  void save(const Data& data) const;

  std::string path_;
};

}  // namespace engine
