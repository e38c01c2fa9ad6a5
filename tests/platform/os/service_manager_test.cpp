// The systemd side of the service manager: state mapping and the systemctl calls, against a
// stand-in systemctl script (no user systemd runs here).
#include "platform/os/service_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "tests/support/temp_dir.h"

using namespace os;

// The load state counts as well as the active state: not-found gives -1 although the unit reads as
// inactive, while masked and inactive gives 1. The freezer state separates the active units into
// 4, 5, 6 and 7. An active state outside the known ones gives -1.
TEST(SystemdState, MapsUnitStatesToServiceStates) {
  struct Case {
    const char* load;
    const char* active;
    const char* freezer;
    int expected;
  };
  const Case cases[] = {
      {"not-found", "inactive", "running", -1}, {"", "", "", -1},
      {"loaded", "inactive", "running", 1},     {"loaded", "failed", "running", 1},
      {"loaded", "activating", "running", 2},   {"loaded", "deactivating", "running", 3},
      {"loaded", "active", "running", 4},       {"loaded", "reloading", "running", 4},
      {"loaded", "active", "thawing", 5},       {"loaded", "active", "freezing", 6},
      {"loaded", "active", "frozen", 7},        {"masked", "inactive", "", 1},
      {"loaded", "something-new", "", -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(mapSystemdState(c.load, c.active, c.freezer), c.expected)
        << c.load << "/" << c.active << "/" << c.freezer;
}

namespace {

// A systemctl that records its arguments and answers from files next to it.
class FakeSystemctl {
 public:
  // The script finds its folder from $0, so the files written there by reply and delay steer the
  // next run. Each run appends its arguments as one line to calls before it sleeps or answers, so
  // even a run that is cut off later is recorded; without a code file it exits with 0.
  FakeSystemctl() {
    writeFileBytes(path(),
                   "#!/bin/sh\n"
                   "d=$(dirname \"$0\")\n"
                   "echo \"$*\" >> \"$d/calls\"\n"
                   "[ -f \"$d/delay\" ] && sleep \"$(cat \"$d/delay\")\"\n"
                   "[ -f \"$d/reply\" ] && cat \"$d/reply\"\n"
                   "exit $(cat \"$d/code\" 2>/dev/null || echo 0)\n");
    ::chmod(path().c_str(), 0755);
  }
  std::string path() const { return dir_.file("systemctl"); }
  // Both files stay until the next reply, so one reply serves several calls.
  void reply(const std::string& text, int code = 0) {
    writeFileBytes(dir_.file("reply"), text);
    writeFileBytes(dir_.file("code"), std::to_string(code));
  }
  void delay(const std::string& seconds) { writeFileBytes(dir_.file("delay"), seconds); }
  // No calls file means that the script never ran, which reads as an empty string.
  std::string calls() const {
    try {
      return readFileBytes(dir_.file("calls"));
    } catch (const std::exception&) {
      return {};
    }
  }

 private:
  TempDir dir_;
};

}  // namespace

TEST(SystemdUser, AsksSystemctlOfTheUserAndReadsTheState) {
  FakeSystemctl systemctl;
  SystemdUserServiceManager manager(systemctl.path());

  systemctl.reply("LoadState=loaded\nActiveState=active\nFreezerState=running\n");
  EXPECT_EQ(manager.state("serZaltorQZ"), 4);
  systemctl.reply("LoadState=not-found\nActiveState=inactive\nFreezerState=running\n");
  EXPECT_EQ(manager.state("serZaltorQZ"), -1);
  // Exit code 1 with a text that holds no state lines ends in -1, the same result as for a unit
  // that is not found.
  systemctl.reply("Failed to connect to bus\n", 1);
  EXPECT_EQ(manager.state("serZaltorQZ"), -1);
  EXPECT_EQ(systemctl.calls(),
            "--user --no-pager show --property=LoadState,ActiveState,FreezerState serZaltorQZ.service\n"
            "--user --no-pager show --property=LoadState,ActiveState,FreezerState serZaltorQZ.service\n"
            "--user --no-pager show --property=LoadState,ActiveState,FreezerState serZaltorQZ.service\n");
}

TEST(SystemdUser, StartAndStopDoNotWaitForTheUnit) {
  FakeSystemctl systemctl;
  SystemdUserServiceManager manager(systemctl.path());
  systemctl.reply("");
  EXPECT_TRUE(manager.start("serZaltorQZ"));
  EXPECT_TRUE(manager.stop("serZaltorQZ"));
  // The result follows the exit code: 0 gave true for start and stop, 5 gives false.
  systemctl.reply("", 5);
  EXPECT_FALSE(manager.start("serZaltorQZ"));
  EXPECT_EQ(systemctl.calls(),
            "--user --no-block start serZaltorQZ.service\n"
            "--user --no-block stop serZaltorQZ.service\n"
            "--user --no-block start serZaltorQZ.service\n");
}

// The names are refused before anything is run, so the record stays empty. A name such as --all
// would otherwise begin with dashes like an option.
TEST(SystemdUser, OddNamesNeverReachSystemctl) {
  FakeSystemctl systemctl;
  SystemdUserServiceManager manager(systemctl.path());
  for (const std::string name : {"", "--all", "ser Zaltor", "a;b", "x/y"}) {
    EXPECT_EQ(manager.state(name), -1) << name;
    EXPECT_FALSE(manager.start(name)) << name;
  }
  EXPECT_EQ(systemctl.calls(), "");
}

TEST(SystemdUser, AHangingSystemctlIsCutOff) {
  FakeSystemctl systemctl;
  systemctl.reply("LoadState=loaded\nActiveState=active\n");
  systemctl.delay("5");
  // The limit of 300 ms is far below the script's sleep of 5 s, and the bound of 3 s at the end
  // shows that the call returns without waiting the sleep out.
  SystemdUserServiceManager manager(systemctl.path(), std::chrono::milliseconds(300));
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(manager.state("serZaltorQZ"), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(3));
}

TEST(SystemdUser, MissingSystemctlMeansUnknown) {
  SystemdUserServiceManager manager("/nonexistent/systemctl");
  EXPECT_EQ(manager.state("serZaltorQZ"), -1);
  EXPECT_FALSE(manager.stop("serZaltorQZ"));
}
