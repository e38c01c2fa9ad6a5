#pragma once
// The lock a serving engine holds on its folder's lock file, so that two processes never serve
// one folder. The lock goes with the process: a crashed server leaves no stale lock behind.
#include <string>

namespace engine {

class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Creates the file when needed and takes the lock. Throws EngineError(kFolderInUse) when
  // another holder has it, another EngineError when the file cannot be opened.
  void acquire(const std::string& path);
  // Deletes the file while still holding it, then lets go.
  void release();
  bool held() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace engine
