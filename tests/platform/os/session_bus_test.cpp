/*
 * Checks how the session bus address is chosen and when the process environment is changed. The
 * choice is tested as a function of given values, and the step that writes
 * DBUS_SESSION_BUS_ADDRESS is tested on the real environment, which the test saves first and puts
 * back at the end.
 */
#include "platform/os/session_bus.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(SessionBusTest, TheEnvironmentsAddressElseTheUsersBusAtItsStandardPlace) {
  struct Caso {
    const char* given;
    const char* runtime;
    std::string expected;
  };
  const Caso casos[] = {
      {"unix:path=/x/bus,guid=1", "/run/user/1000", "unix:path=/x/bus,guid=1"},
      {nullptr, "/run/user/1000", "unix:path=/run/user/1000/bus"},
      {"", "/run/user/1000", "unix:path=/run/user/1000/bus"},
      {nullptr, nullptr, "unix:path=/run/user/1234/bus"},
      {nullptr, "", "unix:path=/run/user/1234/bus"},
      // Bytes an address cannot hold as they are.
      {nullptr, "/tmp/pasta com espaço;x=1", "unix:path=/tmp/pasta%20com%20espa%C3%A7o%3Bx%3D1/bus"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.expected);
    // The user id 1234 enters only when the runtime folder is null or empty, giving
    // /run/user/1234/bus.
    EXPECT_EQ(os::sessionBusAddress(c.given, c.runtime, 1234), c.expected);
  }
}

TEST(SessionBusTest, OnlyAnEnvironmentWithoutAnAddressGetsOne) {
  const char* anterior = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Copied because setenv and unsetenv may invalidate the pointer from getenv.
  const std::string guardado = anterior ? anterior : "";
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string runtimeGuardado = runtime ? runtime : "";

  ::setenv("XDG_RUNTIME_DIR", "/tmp/runtime-teste", 1);
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  os::useStandardSessionBus();
  EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "unix:path=/tmp/runtime-teste/bus");

  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:abstract=/tmp/dbus-x", 1);
  os::useStandardSessionBus();
  EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "unix:abstract=/tmp/dbus-x");

  // The old pointer serves only as a sign that the variable was set, so one that was unset is
  // removed and not left empty.
  if (anterior) ::setenv("DBUS_SESSION_BUS_ADDRESS", guardado.c_str(), 1);
  else ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  if (runtime) ::setenv("XDG_RUNTIME_DIR", runtimeGuardado.c_str(), 1);
  else ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
