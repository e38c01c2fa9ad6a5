#pragma once
// The service manager the watchdog service is registered with. On Linux it is systemd, as the
// user's own service manager (systemctl --user), so the program never needs root.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// Service states in the numbering callers compare with.
enum ServiceState : int {
  kServiceUnknown = -1,  // no such service, or the service manager cannot be reached
  kServiceStopped = 1,
  kServiceStartPending = 2,
  kServiceStopPending = 3,
  kServiceRunning = 4,
  kServiceContinuePending = 5,
  kServicePausePending = 6,
  kServicePaused = 7,
};

class ServiceManager {
 public:
  virtual ~ServiceManager() = default;
  // The state of a service of this computer.
  virtual int state(const std::string& service) = 0;
  // Ask the service manager to start or stop a service; both return without waiting for it.
  virtual bool start(const std::string& service) = 0;
  virtual bool stop(const std::string& service) = 0;
  // Runs the service program with its switches (register or remove itself) without waiting.
  virtual bool runServiceProgram(const std::string& program, const std::vector<std::string>& arguments) = 0;
  // The pause between two looks at a service's state.
  virtual void pause(std::chrono::milliseconds duration) = 0;
};

// systemd's unit states as one of the numbers above: a unit systemd does not know is -1; frozen
// units stand for paused ones.
int mapSystemdState(std::string_view loadState, std::string_view activeState, std::string_view freezerState);

// A service name systemctl may be given: letters, digits and "_.@-", not starting with "-".
bool isValidServiceName(std::string_view service);

// The real one: systemctl --user (looked for along PATH once, when the manager is made), each
// call bounded in time.
class SystemdUserServiceManager : public ServiceManager {
 public:
  explicit SystemdUserServiceManager(std::string systemctl = "systemctl",
                                     std::chrono::milliseconds commandTimeout = std::chrono::seconds(10));
  int state(const std::string& service) override;
  bool start(const std::string& service) override;
  bool stop(const std::string& service) override;
  bool runServiceProgram(const std::string& program, const std::vector<std::string>& arguments) override;
  void pause(std::chrono::milliseconds duration) override;

 private:
  bool control(const char* verb, const std::string& service);
  std::string systemctl_;
  std::chrono::milliseconds timeout_;
};

}  // namespace os
