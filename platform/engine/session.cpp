/*
 * Keeps a process-wide table of active sessions by upper-cased name and sends SQL either to the
 * in-memory store or to the session's own doExecute(). activate() claims the name before
 * doActivate() runs, and deactivate() gives it up before doDeactivate(). One mutex guards the
 * table and the remote factory; it is released before those virtual calls and before the factory
 * is called.
 */
#include "platform/engine/session.h"

#include <map>
#include <mutex>

#include "platform/engine/engine_error.h"
#include "platform/engine/memory_store.h"
#include "platform/engine/name_case.h"

namespace engine {

namespace {

struct Registry {
  std::mutex mutex;
  // The pointers do not own their sessions; deactivate() or the destructor takes them out.
  std::map<std::string, Session*> active;
  RemoteSessionFactory remoteFactory;
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

bool isMemoryDatabase(const std::string& name) { return upperAscii(name) == "MEMORY"; }

Session::Session(std::string name) : name_(std::move(name)) {}

Session::~Session() {
  // The derived part is already gone here, so doDeactivate() cannot be called; only the name is
  // freed.
  if (!active_) return;
  std::lock_guard lock(registry().mutex);
  auto& active = registry().active;
  if (auto it = active.find(upperAscii(name_)); it != active.end() && it->second == this) active.erase(it);
}

void Session::activate() {
  if (active_) return;
  {
    std::lock_guard lock(registry().mutex);
    auto& active = registry().active;
    if (auto it = active.find(upperAscii(name_)); it != active.end() && it->second != this)
      throw EngineError(kNotActive, "A session named '" + name_ + "' is already active");
    // Claimed first, so two threads cannot both open under one name. Until active_ is set,
    // execute() still refuses.
    active[upperAscii(name_)] = this;
  }
  try {
    doActivate();
  } catch (...) {
    // A failed activation frees the name for another try.
    std::lock_guard lock(registry().mutex);
    registry().active.erase(upperAscii(name_));
    throw;
  }
  active_ = true;
}

void Session::deactivate() {
  if (!active_) return;
  active_ = false;
  {
    std::lock_guard lock(registry().mutex);
    auto& active = registry().active;
    if (auto it = active.find(upperAscii(name_)); it != active.end() && it->second == this) active.erase(it);
  }
  doDeactivate();
}

ResultSet Session::execute(const std::string& database, const std::string& sql, const std::vector<Value>& params) {
  if (!active_) throw EngineError(kNotActive, "The session '" + name_ + "' is not active");
  if (isMemoryDatabase(database)) return MemoryStore::instance().execute(sql, params);
  return doExecute(database, sql, params);
}

Session* findSession(const std::string& name) {
  std::lock_guard lock(registry().mutex);
  auto& active = registry().active;
  auto it = active.find(upperAscii(name));
  return it == active.end() ? nullptr : it->second;
}

Session& activeSession(const std::string& name) {
  Session* s = findSession(name);
  if (!s) throw EngineError(kSessionNotFound, "The session '" + name + "' does not exist or is not active");
  return *s;
}

void setRemoteSessionFactory(RemoteSessionFactory factory) {
  std::lock_guard lock(registry().mutex);
  registry().remoteFactory = std::move(factory);
}

std::unique_ptr<Session> createRemoteSession(const RemoteSettings& settings) {
  RemoteSessionFactory factory;
  {
    // Copied under the lock and called outside it: a factory that used the registry would
    // otherwise block on the non-recursive mutex.
    std::lock_guard lock(registry().mutex);
    factory = registry().remoteFactory;
  }
  if (!factory) throw EngineError(kRemoteUnavailable, "Remote sessions are not available in this program");
  return factory(settings);
}

}  // namespace engine
