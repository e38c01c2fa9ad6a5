/*
 * Controls services by running systemctl --user and turning its answers into the ServiceState
 * numbers. A service name is checked and completed to a unit name before it reaches a command
 * line, and each systemctl call is given the manager's timeout. Starting and stopping only queue a
 * job, so a caller learns the outcome by asking state() again, with pause() between two looks.
 */
#include "platform/os/service_manager.h"

#include <sstream>
#include <thread>

#include "platform/os/subprocess.h"

namespace os {
namespace {

// "backup" becomes "backup.service", while a name with a dot, such as "backup.timer", is taken as
// a full unit name.
std::string unitName(const std::string& service) {
  return service.find('.') == std::string::npos ? service + ".service" : service;
}

}  // namespace

int mapSystemdState(std::string_view loadState, std::string_view activeState, std::string_view freezerState) {
  if (loadState.empty() || loadState == "not-found") return kServiceUnknown;
  // The freezer state goes before the active state, because a frozen unit still reports "active"
  // and would otherwise count as running. An empty or other freezer state falls through to the
  // checks below.
  if (freezerState == "frozen") return kServicePaused;
  if (freezerState == "freezing") return kServicePausePending;
  if (freezerState == "thawing") return kServiceContinuePending;
  if (activeState == "active" || activeState == "reloading") return kServiceRunning;
  if (activeState == "activating") return kServiceStartPending;
  if (activeState == "deactivating") return kServiceStopPending;
  if (activeState == "inactive" || activeState == "failed") return kServiceStopped;
  return kServiceUnknown;
}

bool isValidServiceName(std::string_view service) {
  // systemctl would read a leading '-' as an option. The character set also keeps out spaces,
  // slashes and the wildcards systemctl would expand to several units.
  if (service.empty() || service.front() == '-') return false;
  for (char c : service) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '.' || c == '@' || c == '-';
    if (!ok) return false;
  }
  return true;
}

SystemdUserServiceManager::SystemdUserServiceManager(std::string systemctl, std::chrono::milliseconds commandTimeout)
    : systemctl_(findProgram(systemctl)), timeout_(commandTimeout) {}

int SystemdUserServiceManager::state(const std::string& service) {
  if (!isValidServiceName(service)) return kServiceUnknown;
  const CommandResult r = runCommand(
      {systemctl_, "--user", "--no-pager", "show", "--property=LoadState,ActiveState,FreezerState", unitName(service)},
      timeout_);
  if (r.exitCode != 0) return kServiceUnknown;
  std::string load, active, freezer, line;
  std::istringstream lines(r.output);
  // Values are matched by key, since systemctl does not promise the order they were asked in; a
  // property that is absent stays empty.
  while (std::getline(lines, line)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "LoadState")
      load = value;
    else if (key == "ActiveState")
      active = value;
    else if (key == "FreezerState")
      freezer = value;
  }
  return mapSystemdState(load, active, freezer);
}

// True means that systemctl accepted the job, not that the service has started or stopped; an
// invalid name gives false without running anything.
bool SystemdUserServiceManager::control(const char* verb, const std::string& service) {
  if (!isValidServiceName(service)) return false;
  return runCommand({systemctl_, "--user", "--no-block", verb, unitName(service)}, timeout_).exitCode == 0;
}

bool SystemdUserServiceManager::start(const std::string& service) { return control("start", service); }
bool SystemdUserServiceManager::stop(const std::string& service) { return control("stop", service); }

// Starts the program directly, without systemctl, so neither the name check nor the command
// timeout applies here.
bool SystemdUserServiceManager::runServiceProgram(const std::string& program,
                                                  const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return startDetached(argv);
}

void SystemdUserServiceManager::pause(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace os
