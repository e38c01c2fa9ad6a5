#pragma once
// An in-memory service manager for tests: services move between states as commands arrive and
// as time passes (each pause is one step), and every call is recorded. Calls may come from any
// thread, as they do to the real one.
#include <functional>
#include <map>
#include <mutex>

#include "foundation/untServiceManeger.h"
#include "platform/os/service_manager.h"

namespace os {

class FakeServiceManager : public ServiceManager {
 public:
  // Every call as text: "state NAME", "start NAME", "stop NAME", "run PROGRAM ARGS...",
  // "pause MS".
  std::vector<std::string> calls;

  // How the simulated services behave.
  int pausesToStart = 1;  // start pending -> running after this many pauses; -1 never
  int pausesToStop = 1;   // stop pending -> stopped after this many pauses; -1 never
  // What running the service program does: "-Install" registers `installedService` in state
  // stopped, "-Uninstall" removes it. False: the program registers nothing (yet).
  bool programRegisters = true;
  std::string installedService = "serZaltorQZ";
  // Called after every pause, for scripted changes (another tool removing the service, ...).
  std::function<void(FakeServiceManager&)> onPause;

  void setState(const std::string& service, int state) {
    std::lock_guard lock(mutex_);
    services_[service] = {state, 0};
  }
  void remove(const std::string& service) {
    std::lock_guard lock(mutex_);
    services_.erase(service);
  }
  std::chrono::milliseconds totalPaused() const { return paused_; }
  int count(const std::string& call) const;

  int state(const std::string& service) override;
  bool start(const std::string& service) override;
  bool stop(const std::string& service) override;
  bool runServiceProgram(const std::string& program, const std::vector<std::string>& arguments) override;
  void pause(std::chrono::milliseconds duration) override;

 private:
  struct Service {
    int state = kServiceStopped;
    int pausesInState = 0;
  };
  mutable std::recursive_mutex mutex_;
  std::map<std::string, Service> services_;
  std::chrono::milliseconds paused_{0};
};

}  // namespace os
