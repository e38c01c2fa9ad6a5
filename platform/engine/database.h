#pragma once
// A database object: a name, its folder and the local session it lives in. Connecting opens
// (creating) the database file, so a folder that cannot hold one fails here.
#include <string>

namespace engine {

class Database {
 public:
  Database() = default;
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  std::string databaseName;
  std::string directory;
  std::string sessionName;

  // Throws EngineError when the session is not an active local session or the file cannot be
  // opened as a database.
  void connect();
  void disconnect();
  bool connected() const { return connected_; }

 private:
  bool connected_ = false;
  std::string attachedTo_;
};

}  // namespace engine
