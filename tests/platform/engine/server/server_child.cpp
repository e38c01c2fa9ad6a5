// A database server in a process of its own, for tests that lower the process's limits: it
// starts the test server (server_fixture.h) on a free loopback port, then lowers one limit,
// prints "port <n>", serves until its standard input closes, and prints how many log lines
// said a connection found no thread and how many refusals were logged in all.
//
//   zaltor_engine_server_test_child threads <threads above those running> (as root only)
//   zaltor_engine_server_test_child files <descriptors above those open>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "tests/support/server_fixture.h"

namespace {

long runningThreads() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("Threads:", 0) == 0) return std::strtol(line.c_str() + 8, nullptr, 10);
  return 0;
}

// Threads of every process of that user.
long threadsOf(uid_t uid) {
  long total = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(e.path() / "status");
    std::string line;
    long threads = 0;
    bool ofUser = false;
    while (std::getline(in, line)) {
      if (line.rfind("Uid:", 0) == 0) ofUser = std::strtol(line.c_str() + 4, nullptr, 10) == static_cast<long>(uid);
      if (line.rfind("Threads:", 0) == 0) threads = std::strtol(line.c_str() + 8, nullptr, 10);
    }
    if (ofUser) total += threads;
  }
  return total;
}

long openDescriptors() {
  long n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string mode = argv[1];
  const long headroom = std::strtol(argv[2], nullptr, 10);
  engine::server::ServerOptions options;
  options.loginSeconds = 3;
  options.refusalLogLines = 1000000;  // every refusal counted below
  ServerFixture server(options);

  if (mode == "threads") {
    // Threads count against the user's process limit, across all of that user's processes, and
    // the limit binds every user but root. A child started by root serves as "nobody" (its
    // folder handed over first), with room for `headroom` threads more than that user runs now;
    // anywhere else the test cannot set such a limit and is skipped.
    if (::geteuid() != 0) {
      std::printf("skip: the process limit needs a child started by root\n");
      return 0;
    }
    constexpr uid_t kNobody = 65534;
    for (const auto& e : std::filesystem::recursive_directory_iterator(server.folder()))
      if (::chown(e.path().c_str(), kNobody, kNobody) != 0) return 3;
    if (::chown(server.folder().c_str(), kNobody, kNobody) != 0) return 3;
    const rlim_t threads = static_cast<rlim_t>(threadsOf(kNobody) + runningThreads() + headroom);
    const rlimit nproc{threads, threads};
    if (::setrlimit(RLIMIT_NPROC, &nproc) != 0) return 3;
    if (::setresgid(kNobody, kNobody, kNobody) != 0 || ::setresuid(kNobody, kNobody, kNobody) != 0) return 3;
    // Where the folders above the server's own are closed to other users (some bare build roots
    // close "/"), "nobody" cannot reach its databases and the test has nothing to show.
    if (::access(server.folder().c_str(), R_OK | W_OK | X_OK) != 0) {
      std::printf("skip: the user nobody cannot reach the server's folder\n");
      std::fflush(stdout);
      return 0;
    }
  } else if (mode == "files") {
    const rlim_t files = static_cast<rlim_t>(openDescriptors() + headroom);
    const rlimit nofile{files, files};
    if (::setrlimit(RLIMIT_NOFILE, &nofile) != 0) return 3;
  } else {
    return 2;
  }
  std::printf("port %d\n", server.port());
  std::fflush(stdout);

  char c;
  while (::read(0, &c, 1) > 0) {
  }
  server.stop();
  int noThread = 0;
  for (const auto& line : server.log())
    if (line.find("nenhuma thread") != std::string::npos) ++noThread;
  std::printf("nothread %d lines %zu\n", noThread, server.log().size());
  std::fflush(stdout);
  return 0;
}
