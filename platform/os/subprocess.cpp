/*
 * Starts other programs with posix_spawnp, either collecting their output or leaving them to run
 * by themselves. Both ways prepare file actions that set descriptors 0 to 2 and close the rest,
 * attributes that reset the signals, and a null-ended pointer array. runCommand then reads a pipe
 * to its end and reaps the child, both under one deadline, and kills a child that overruns it.
 * startDetached leaves the reaping to a thread. findProgram walks along PATH by itself and starts
 * nothing.
 */
#include "platform/os/subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace os {
namespace {

// The pointers lead into the caller's strings, so argv must stay unchanged until the spawn call
// returns. {"ls", "-l"} gives three entries, the last a null.
std::vector<char*> argvPointers(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  out.reserve(argv.size() + 1);
  for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
 public:
  SpawnAttributes() { posix_spawnattr_init(&attr_); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attr_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t* get() { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

// The child starts with default signal handling whatever this process changed.
void resetSignals(posix_spawnattr_t* attr, short extraFlags) {
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(attr, &all);
  // Blocked signals are inherited across exec: without an empty mask, a signal blocked in the
  // calling thread would stay blocked in the program.
  posix_spawnattr_setsigmask(attr, &none);
  // The two sets above count only when their flags are given.
  posix_spawnattr_setflags(attr, static_cast<short>(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | extraFlags));
}

// The child keeps its standard input, output and error and nothing else of this process: a
// descriptor opened here without close-on-exec (a library's) is closed before the program runs.
void closeTheRest(posix_spawn_file_actions_t* actions) { posix_spawn_file_actions_addclosefrom_np(actions, 3); }

// More than any answer of the programs run here; the rest is read and dropped.
constexpr std::size_t kMaxOutput = 1 << 20;

int exitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

CommandResult runCommand(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
  CommandResult result;
  if (argv.empty()) return result;
  int fds[2];
  // Close-on-exec keeps the write end out of a program another thread starts meanwhile; a copy
  // held there would delay the end of file.
  if (::pipe2(fds, O_CLOEXEC) != 0) return result;

  FileActions actions;
  posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(actions.get(), fds[1], 1);
  posix_spawn_file_actions_addopen(actions.get(), 2, "/dev/null", O_WRONLY, 0);
  closeTheRest(actions.get());
  SpawnAttributes attr;
  resetSignals(attr.get(), 0);

  pid_t pid = 0;
  auto args = argvPointers(argv);
  // The parent's write end is closed next, whatever the outcome: while it stays open, reading
  // never comes to an end of file.
  const int rc = ::posix_spawnp(&pid, args[0], actions.get(), attr.get(), args.data(), environ);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return result;
  }
  result.started = true;

  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto remainingMs = [&] {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
  };

  char buffer[4096];
  for (;;) {
    pollfd p{fds[0], POLLIN, 0};
    const int left = remainingMs();
    const int ready = left > 0 ? ::poll(&p, 1, left) : 0;  // a child that keeps writing is cut off too
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      result.timedOut = true;
      break;
    }
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // The end of file needs every copy of the write end closed, so a grandchild that keeps one
    // holds the loop until the deadline.
    if (n <= 0) break;
    // Past the limit the bytes are still read, since a full pipe would block the child until it is
    // killed.
    if (result.output.size() < kMaxOutput) result.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);

  int status = 0;
  // A child can close its output and go on running, so the wait keeps to the same deadline.
  while (!result.timedOut) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      result.exitCode = exitCodeOf(status);
      return result;
    }
    if (done < 0 && errno != EINTR) return result;
    if (remainingMs() == 0) {
      result.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(pid, SIGKILL);
  // The killed child must still be reaped or it stays a zombie; exitCode remains -1.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return result;
}

bool startDetached(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  FileActions actions;
  posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(actions.get(), 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(actions.get(), 2, "/dev/null", O_WRONLY, 0);
  closeTheRest(actions.get());
  SpawnAttributes attr;
  resetSignals(attr.get(), POSIX_SPAWN_SETSID);

  pid_t pid = 0;
  auto args = argvPointers(argv);
  if (::posix_spawnp(&pid, args[0], actions.get(), attr.get(), args.data(), environ) != 0) return false;
  // The thread blocks until the child exits, so no zombie is left. It holds pid by value because
  // it outlives this call.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

std::string findProgram(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  if (!path) return name;
  const std::string folders = path;
  // With "/usr/bin::/opt" the colons are at 8 and 9, so the folders tried are "/usr/bin", "." and
  // "/opt".
  for (std::size_t start = 0;;) {
    const std::size_t end = folders.find(':', start);
    std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (folder.empty()) folder = ".";  // an empty entry is the current folder
    const std::string candidate = folder + "/" + name;
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (end == std::string::npos) return name;
    start = end + 1;
  }
}

}  // namespace os
