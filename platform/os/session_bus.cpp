/*
 * Works out the D-Bus session address and puts it in the environment when none is set there, so
 * that programs started later inherit it.
 */
#include "platform/os/session_bus.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace os {
namespace {

// A value of a bus address: bytes other than these are written as %XX.
std::string escapeAddressValue(const std::string& value) {
  std::string out;
  // Unsigned, so a byte from 0x80 up prints as two hex digits: 0xC3 becomes %C3.
  for (unsigned char c : value) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '/' || c == '.' || c == '*';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace

std::string sessionBusAddress(const char* given, const char* runtimeDir, uid_t uid) {
  if (given && *given) return given;
  const std::string folder =
      runtimeDir && *runtimeDir ? std::string(runtimeDir) : "/run/user/" + std::to_string(uid);
  // User 1000 without a runtime folder gets unix:path=/run/user/1000/bus. Only the path is
  // escaped; the ':' and '=' of the prefix must stay as they are.
  return "unix:path=" + escapeAddressValue(folder + "/bus");
}

// Changes the environment of the whole process, so call it before other threads read it. A
// variable that is set but empty is overwritten.
void useStandardSessionBus() {
  const char* given = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (given && *given) return;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", sessionBusAddress(nullptr, std::getenv("XDG_RUNTIME_DIR"), ::getuid()).c_str(),
           1);
}

}  // namespace os
