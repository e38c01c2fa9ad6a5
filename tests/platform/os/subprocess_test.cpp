// Running programs without a shell, bounded in time.
#include "platform/os/subprocess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/temp_dir.h"

using namespace std::chrono_literals;
using os::runCommand;
using os::startDetached;

TEST(Subprocess, ArgumentsArriveUnsplitAndOutputAndCodeComeBack) {
  // The "sh" after the script becomes $0, so "$@" holds just "a b", "$HOME" and "*". printf
  // repeats its format for each argument, giving "a b|$HOME|*|"; an argument split on its space
  // would show as "a|b|".
  const auto r = runCommand({"sh", "-c", "printf '%s|' \"$@\"; exit 3", "sh", "a b", "$HOME", "*"}, 5s);
  EXPECT_TRUE(r.started);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.output, "a b|$HOME|*|");
}

TEST(Subprocess, MissingProgramsDoNotStart) {
  EXPECT_FALSE(runCommand({"/nonexistent/program"}, 1s).started);
  EXPECT_FALSE(runCommand({}, 1s).started);
  EXPECT_FALSE(startDetached({"/nonexistent/program"}));
}

TEST(Subprocess, SlowAndEndlesslyWritingProgramsAreCutOff) {
  for (const auto& argv : {std::vector<std::string>{"sleep", "10"}, std::vector<std::string>{"yes"}}) {
    const auto begin = std::chrono::steady_clock::now();
    const auto r = runCommand(argv, 300ms);
    EXPECT_TRUE(r.timedOut) << argv[0];
    EXPECT_EQ(r.exitCode, -1) << argv[0];
    // "yes" never stops writing, so the output kept must have a ceiling as well: 1,048,576 + 4,096
    // bytes at most.
    EXPECT_LE(r.output.size(), (1u << 20) + 4096) << argv[0];
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 3s) << argv[0];
  }
}

TEST(Subprocess, DetachedProgramRunsOnItsOwn) {
  TempDir dir;
  const std::string mark = dir.file("feito");
  ASSERT_TRUE(startDetached({"sh", "-c", "echo ok > \"$1\"", "sh", mark}));
  // startDetached hands back nothing to wait on, so the file is polled for, up to 500 times 10 ms,
  // and the loop ends as soon as it appears.
  for (int i = 0; i < 500 && !std::filesystem::exists(mark); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(std::filesystem::exists(mark));
}

TEST(Subprocess, FindProgramTakesTheFirstExecutableFileAlongPath) {
  TempDir dir;
  // PATH will list /nonexistent, c, a and b in that order, so the search must pass a missing
  // folder, a directory and a non-executable file before it reaches b.
  std::filesystem::create_directories(dir.file("a"));
  std::filesystem::create_directories(dir.file("b"));
  std::filesystem::create_directories(dir.file("c/ferramenta"));  // a folder of that name
  writeFileBytes(dir.file("a/ferramenta"), "#!/bin/sh\n");         // not executable
  writeFileBytes(dir.file("b/ferramenta"), "#!/bin/sh\nexit 7\n");
  std::filesystem::permissions(dir.file("b/ferramenta"), std::filesystem::perms::owner_all);
  const char* anterior = std::getenv("PATH");
  // Copied because the setenv below may invalidate the pointer getenv returned.
  const std::string guardado = anterior ? anterior : "";
  ::setenv("PATH", ("/nonexistent:" + dir.file("c") + ":" + dir.file("a") + ":" + dir.file("b")).c_str(), 1);

  EXPECT_EQ(os::findProgram("ferramenta"), dir.file("b/ferramenta"));
  EXPECT_EQ(runCommand({os::findProgram("ferramenta")}, 5s).exitCode, 7);
  // A name found nowhere comes back unchanged, and so do one with a slash and an empty one.
  EXPECT_EQ(os::findProgram("inexistente"), "inexistente");
  EXPECT_EQ(os::findProgram("./ferramenta"), "./ferramenta");
  EXPECT_EQ(os::findProgram(""), "");
  ::setenv("PATH", guardado.c_str(), 1);
}
