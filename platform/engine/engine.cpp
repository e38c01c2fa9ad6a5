/*
 * Moves an engine between inactive and active. For a server, activation takes the folder lock,
 * builds the configuration and then starts the listener, and deactivation undoes these in reverse;
 * a client only flips the active flag. Settings are frozen while active, so the lock path and
 * engine type stay fixed. The listener factory is process-wide and guarded by a mutex.
 */
#include "platform/engine/engine.h"

#include <filesystem>
#include <mutex>

#include "platform/engine/engine_error.h"
#include "platform/engine/name_case.h"

namespace engine {

namespace {

std::mutex gFactoryMutex;
ServerListenerFactory gListenerFactory;

}  // namespace

void setServerListenerFactory(ServerListenerFactory factory) {
  std::lock_guard lock(gFactoryMutex);
  gListenerFactory = std::move(factory);
}

Engine::Engine()
    : Engine([](const std::string& file) { return std::make_unique<ServerConfiguration>(file); }) {}

Engine::Engine(ServerConfigurationFactory makeConfiguration) : makeConfiguration_(std::move(makeConfiguration)) {}

Engine::~Engine() { deactivate(); }

void Engine::setSettings(EngineSettings settings) {
  if (active_) throw EngineError(kNotActive, "The engine's settings cannot change while it is active");
  settings_ = std::move(settings);
}

std::string Engine::lockFilePath() const {
  // With "/srv/data/server.cfg" and the default lock name this gives "/srv/data/zaltor.lck".
  return (std::filesystem::path(settings_.serverConfigurationFile).parent_path() / settings_.lockFileName).string();
}

void Engine::activate() {
  if (active_) return;
  if (isServer()) {
    if (settings_.serverConfigurationFile.empty())
      throw EngineError(kConfigurationError, "A server engine needs its configuration file");
    lock_.acquire(lockFilePath());
    try {
      configuration_ = makeConfiguration_(settings_.serverConfigurationFile);
      ServerListenerFactory factory;
      {
        // The factory is copied under the mutex but called after it is released, so it may itself
        // call setServerListenerFactory without deadlocking.
        std::lock_guard lock(gFactoryMutex);
        factory = gListenerFactory;
      }
      if (factory) listener_ = factory(*this);
    } catch (...) {
      // active_ is still false here, so deactivate() would return early; the undoing has to happen
      // in place.
      configuration_.reset();
      lock_.release();
      throw;
    }
  }
  active_ = true;
}

void Engine::deactivate() {
  if (!active_) return;
  active_ = false;
  // The listener was given this engine, so it goes while the configuration object still exists.
  listener_.reset();
  configuration_.reset();
  lock_.release();
}

ServerConfiguration& Engine::serverConfiguration() {
  if (!active_ || !configuration_) throw EngineError(kNotActive, "The engine is not an active server");
  return *configuration_;
}

std::optional<std::string> Engine::serverDatabaseFolder(const std::string& database) {
  for (const auto& d : serverConfiguration().databases())
    if (upperAscii(d.name) == upperAscii(database)) return d.folder;
  return std::nullopt;
}

}  // namespace engine
