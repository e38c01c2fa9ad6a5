/*
 * Simulates services as a small state machine kept in a map. start() and stop() only begin a
 * change, and pause() completes it by counting pauses instead of waiting, so tests take no real
 * time. Each command is recorded under the lock before it takes effect.
 */
#include "tests/support/os/fake_service_manager.h"

#include <algorithm>

namespace os {

int FakeServiceManager::count(const std::string& call) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

int FakeServiceManager::state(const std::string& service) {
  std::lock_guard lock(mutex_);
  calls.push_back("state " + service);
  const auto it = services_.find(service);
  return it == services_.end() ? kServiceUnknown : it->second.state;
}

bool FakeServiceManager::start(const std::string& service) {
  std::lock_guard lock(mutex_);
  calls.push_back("start " + service);
  const auto it = services_.find(service);
  if (it == services_.end()) return false;
  // Only a stopped service moves; in another state the call changes nothing and still returns
  // true.
  if (it->second.state == kServiceStopped)
    it->second = {pausesToStart == 0 ? kServiceRunning : kServiceStartPending, 0};
  return true;
}

bool FakeServiceManager::stop(const std::string& service) {
  std::lock_guard lock(mutex_);
  calls.push_back("stop " + service);
  const auto it = services_.find(service);
  if (it == services_.end()) return false;
  if (it->second.state == kServiceRunning || it->second.state == kServiceStartPending)
    it->second = {pausesToStop == 0 ? kServiceStopped : kServiceStopPending, 0};
  return true;
}

bool FakeServiceManager::runServiceProgram(const std::string& program, const std::vector<std::string>& arguments) {
  std::lock_guard lock(mutex_);
  std::string call = "run " + program;
  for (const auto& a : arguments) call += " " + a;
  calls.push_back(call);
  if (programRegisters) {
    // setState() and remove() lock the mutex again, which works because it is recursive.
    if (std::find(arguments.begin(), arguments.end(), "-Install") != arguments.end())
      setState(installedService, kServiceStopped);
    if (std::find(arguments.begin(), arguments.end(), "-Uninstall") != arguments.end()) remove(installedService);
  }
  return true;
}

void FakeServiceManager::pause(std::chrono::milliseconds duration) {
  std::lock_guard lock(mutex_);
  calls.push_back("pause " + std::to_string(duration.count()));
  paused_ += duration;
  for (auto& [name, s] : services_) {
    // With pausesToStart at 2, the first pause counts 1 and the service stays pending; the second
    // reaches 2 and it runs, its counter back at 0.
    ++s.pausesInState;
    if (s.state == kServiceStartPending && pausesToStart >= 0 && s.pausesInState >= pausesToStart)
      s = {kServiceRunning, 0};
    if (s.state == kServiceStopPending && pausesToStop >= 0 && s.pausesInState >= pausesToStop)
      s = {kServiceStopped, 0};
  }
  // Runs after this pause's changes with the lock still held, so the callback may call back from
  // this thread while others wait.
  if (onPause) onPause(*this);
}

}  // namespace os
