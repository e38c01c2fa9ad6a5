/*
 * Attaches a database to a named local session and detaches it at the latest on destruction, using
 * the session name noted at connect time even if sessionName has changed since.
 */
#include "platform/engine/database.h"

#include "platform/engine/engine_error.h"
#include "platform/engine/local_session.h"

namespace engine {

Database::~Database() { disconnect(); }

void Database::connect() {
  if (connected_) return;
  auto* local = dynamic_cast<LocalSession*>(findSession(sessionName));
  if (!local) throw EngineError(kSessionNotFound, "No active local session named '" + sessionName + "'");
  local->attachDatabase(databaseName, directory);
  // Set after the attach, so a throw leaves the object unconnected.
  connected_ = true;
  attachedTo_ = sessionName;
}

void Database::disconnect() {
  if (!connected_) return;
  connected_ = false;
  if (auto* local = dynamic_cast<LocalSession*>(findSession(attachedTo_))) local->detachDatabase(databaseName);
}

}  // namespace engine
