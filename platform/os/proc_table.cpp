/*
 * Walks the numeric folders of /proc to list processes with their program files, or to find a
 * descriptor that has a given file open for writing. Nothing is cached, and processes may end or
 * close files during a walk, so an entry that can no longer be read is skipped and does not fail
 * the whole call.
 */
#include "platform/os/proc_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/os/file_streams.h"

namespace os {
namespace {

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Keeps process and descriptor numbers and drops names such as ".", ".." and "self"; an empty name
// is no number.
bool isNumber(const char* name) {
  if (*name == '\0') return false;
  for (const char* c = name; *c; ++c)
    if (*c < '0' || *c > '9') return false;
  return true;
}

std::string readLink(const std::string& path) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return {};
    // readlink cuts a long target without an error, so a result that fills the buffer may be
    // incomplete: 256 bytes in a buffer of 256 are read again with 512.
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// Access mode of descriptor fd of process pid, from the "flags:" line of its fdinfo (octal).
int accessModeOf(const std::string& pidDir, const char* fd) {
  InputFile in(pidDir + "/fdinfo/" + fd);
  std::string line;
  while (std::getline(in, line)) {
    // For example "flags: 0100002" is read as octal, and masking with O_ACCMODE leaves 2, which is
    // O_RDWR. When the file cannot be opened the loop never runs and the answer is -1, which
    // counts as no writer.
    if (line.rfind("flags:", 0) == 0) return static_cast<int>(std::strtol(line.c_str() + 6, nullptr, 8)) & O_ACCMODE;
  }
  return -1;
}

}  // namespace

std::vector<ProcessEntry> listProcesses() {
  std::vector<ProcessEntry> out;
  DirHandle proc(::opendir("/proc"));
  if (!proc) return out;
  while (dirent* e = ::readdir(proc.get())) {
    if (!isNumber(e->d_name)) continue;
    const std::string dir = std::string("/proc/") + e->d_name;
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) continue;
    std::string exe = readLink(dir + "/exe");
    if (exe.empty()) continue;
    constexpr std::string_view kDeleted = " (deleted)";
    if (exe.ends_with(kDeleted)) exe.resize(exe.size() - kDeleted.size());
    out.push_back({static_cast<pid_t>(std::atol(e->d_name)), st.st_uid, std::move(exe)});
  }
  return out;
}

bool isOpenForWriting(const std::string& path) {
  struct stat target {};
  if (::stat(path.c_str(), &target) != 0) return false;
  DirHandle proc(::opendir("/proc"));
  if (!proc) return false;
  while (dirent* p = ::readdir(proc.get())) {
    if (!isNumber(p->d_name)) continue;
    const std::string pidDir = std::string("/proc/") + p->d_name;
    DirHandle fds(::opendir((pidDir + "/fd").c_str()));
    if (!fds) continue;
    while (dirent* f = ::readdir(fds.get())) {
      if (!isNumber(f->d_name)) continue;
      struct stat st {};
      if (::stat((pidDir + "/fd/" + f->d_name).c_str(), &st) != 0) continue;
      // Device and inode together identify the file, so hard links and other paths to it match
      // too.
      if (st.st_dev != target.st_dev || st.st_ino != target.st_ino) continue;
      const int mode = accessModeOf(pidDir, f->d_name);
      if (mode == O_WRONLY || mode == O_RDWR) return true;
    }
  }
  return false;
}

}  // namespace os
