#include "platform/engine/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/engine/engine_error.h"

namespace engine {

FolderLock::~FolderLock() { release(); }

void FolderLock::acquire(const std::string& path) {
  if (held()) return;
  // The holder deletes the file before letting go; a lock won on a file that was deleted
  // meanwhile is worth nothing, so try again on the new file.
  for (int attempt = 0; attempt < 10; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
      throw EngineError(kWriteError,
                        "Error writing to the table or backup file '" + path + "' (" + std::strerror(errno) + ")");
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      ::close(fd);
      if (err == EWOULDBLOCK)
        throw EngineError(kFolderInUse, "The database folder of '" + path + "' is already served by another process");
      throw EngineError(kWriteError, "Cannot lock '" + path + "' (" + std::strerror(err) + ")");
    }
    struct stat held {
    }, current{};
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &current) == 0 && held.st_ino == current.st_ino &&
        held.st_dev == current.st_dev) {
      fd_ = fd;
      path_ = path;
      return;
    }
    ::close(fd);
  }
  throw EngineError(kFolderInUse, "The lock file '" + path + "' keeps changing");
}

void FolderLock::release() {
  if (!held()) return;
  ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
  path_.clear();
}

}  // namespace engine
