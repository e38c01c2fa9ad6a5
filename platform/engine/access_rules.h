#pragma once
// What a restricted connection (a remote client's) may do on one database: the rights a user
// holds there, checked for every table and every action of a statement as SQLite compiles it,
// and no other file ever: no attaching or detaching databases, no copy into a file, no pragma
// that names a folder, no loading of extensions.
#include <string>
#include <string_view>

namespace engine {

// The rights on a database, one bit each; kAllRights (server_configuration.h) is all of them.
enum Right : unsigned {
  kRightRead = 1,
  kRightInsert = 2,
  kRightUpdate = 4,
  kRightDelete = 8,
  kRightCreate = 16,
  kRightAlter = 32,
  kRightDrop = 64,
  kRightRename = 128,
  kRightMaintain = 256,
  kRightBackup = 512,
  kRightRestore = 1024,
};

struct AccessDecision {
  bool allowed = true;
  std::string reason;  // why not, for the error the client gets
};

// The decision for one authorizer call (SQLite's action code and its four texts, any of them
// null) under the rights mask.
AccessDecision decideAccess(unsigned rights, int action, const char* text1, const char* text2, const char* database);

// The decision for one whole statement (its text, as compiled) under the rights mask, taken
// before it runs. The upkeep statements REINDEX and ANALYZE need the maintain right even where
// they find nothing to work on: SQLite asks the check above only for each index or table they
// touch, so without this a user without the right could still run them.
AccessDecision decideStatement(unsigned rights, std::string_view sql);

}  // namespace engine
