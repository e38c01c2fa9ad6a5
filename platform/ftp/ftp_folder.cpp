/*
 * Reads the served folder and changes it so that a file shows under its own name once its bytes
 * are complete. New bytes go to a hidden partial file in the target's folder, are flushed, and a
 * rename puts them in place; uploads and moves between file systems share this path through
 * createPartial() and writeAll(). Listings skip the partial names. Failures travel as a return
 * value plus a text built from errno, so errno has to survive the clean-up calls in between.
 */
#include "platform/ftp/ftp_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/ftp/ftp_commands.h"

namespace ftp {

namespace {

// An empty folder stays empty, which makes the joined path relative to the working directory: "in"
// gives "in/", "in/" stays as it is.
std::string withSlash(const std::string& folder) {
  return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

bool isPartial(const std::string& name) { return name.rfind(kPartialPrefix, 0) == 0; }

std::string systemError(const std::string& what, const std::string& path, int code) {
  return what + " " + path + " (" + std::strerror(code) + ")";
}

// Keeps the slash: "/in/a.txt" gives "/in/", a bare "a.txt" gives "./". moveFile() needs the
// target's own folder because rename works within one file system.
std::string folderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// Creates a new partial file in the folder; -1 with `error` set on failure.
int createPartial(const std::string& folder, std::string& path, std::string& error) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 16; ++attempt) {
    // Sixteen hex digits for the 64 random bits, and the closing NUL.
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
    path = withSlash(folder) + kPartialPrefix + suffix;
    // O_EXCL makes the call fail on a name already taken instead of opening another upload's file;
    // that case alone draws a new name, up to 16 times.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) {
      error = systemError("não foi possível criar", path, errno);
      return -1;
    }
  }
  error = "não foi possível criar um arquivo parcial em " + folder;
  return -1;
}

bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    // write may take fewer bytes than asked: with 65536 to go and 4096 written, the next round
    // sends the other 61440.
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Copies the file's bytes to fd; false with errno kept on failure.
bool copyInto(const std::string& from, int fd) {
  const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) return false;
  char buffer[65536];
  bool ok = true;
  for (;;) {
    const ssize_t got = ::read(source, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    if (!writeAll(fd, buffer, static_cast<std::size_t>(got))) {
      ok = false;
      break;
    }
  }
  // close may change errno, and the callers still need it for their message and for the ENOENT
  // test in open().
  const int saved = errno;
  ::close(source);
  errno = saved;
  return ok;
}

}  // namespace

std::vector<Entry> listEntries(const std::string& folder, std::string& error) {
  std::vector<Entry> entries;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) {
    error = systemError("não foi possível ler", folder, errno);
    return entries;
  }
  while (const dirent* item = ::readdir(dir)) {
    const std::string name = item->d_name;
    if (name == "." || name == ".." || isPartial(name)) continue;
    struct stat info {};
    // Links are followed, so a link shows the kind and size of its target; a dangling link or an
    // entry gone since readdir is skipped.
    if (::fstatat(::dirfd(dir), item->d_name, &info, 0) != 0) continue;
    entries.push_back({name, S_ISDIR(info.st_mode), static_cast<std::uint64_t>(info.st_size), info.st_mtime});
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries;
}

std::vector<std::string> completeFiles(const std::string& folder) {
  std::string error;
  std::vector<std::string> names;
  for (const Entry& entry : listEntries(folder, error)) {
    // Entry only tells folders from the rest, so a second stat drops pipes, sockets and devices.
    struct stat info {};
    if (!entry.folder && ::stat((withSlash(folder) + entry.name).c_str(), &info) == 0 && S_ISREG(info.st_mode))
      names.push_back(entry.name);
  }
  return names;
}

void removePartialUploads(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> leftovers;
  while (const dirent* item = ::readdir(dir)) {
    if (isPartial(item->d_name)) leftovers.push_back(withSlash(folder) + item->d_name);
  }
  ::closedir(dir);
  for (const std::string& path : leftovers) ::unlink(path.c_str());
}

bool moveFile(const std::string& from, const std::string& to, std::string& error) {
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  // EXDEV means the paths lie on different file systems, where a copy can still do the job; other
  // errors are final.
  if (errno != EXDEV) {
    error = systemError("não foi possível mover", from + " para " + to, errno);
    return false;
  }
  std::string partial;
  const int fd = createPartial(folderOf(to), partial, error);
  if (fd < 0) return false;
  bool ok = copyInto(from, fd) && ::fsync(fd) == 0;
  int code = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    code = errno;
  }
  if (ok && ::rename(partial.c_str(), to.c_str()) != 0) {
    ok = false;
    code = errno;
  }
  if (!ok) {
    ::unlink(partial.c_str());
    error = systemError("não foi possível copiar", from + " para " + to, code);
    return false;
  }
  if (::unlink(from.c_str()) != 0) {
    error = systemError("copiado, mas não foi possível remover", from, errno);
    return false;
  }
  return true;
}

PartialUpload::~PartialUpload() { discard(); }

void PartialUpload::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!partialPath_.empty()) ::unlink(partialPath_.c_str());
  partialPath_.clear();
}

bool PartialUpload::open(const std::string& folder, const std::string& name, bool append, std::string& error) {
  discard();
  finalPath_ = withSlash(folder) + name;
  fd_ = createPartial(folder, partialPath_, error);
  if (fd_ < 0) {
    // createPartial() leaves the last name it tried here, which may belong to another upload; a
    // later discard() would delete that file.
    partialPath_.clear();
    return false;
  }
  // Appending to a file that does not exist yet is a plain upload: ENOENT leaves the partial file
  // empty.
  if (append && !copyInto(finalPath_, fd_) && errno != ENOENT) {
    error = systemError("não foi possível acrescentar a", finalPath_, errno);
    discard();
    return false;
  }
  return true;
}

bool PartialUpload::write(const char* data, std::size_t size, std::string& error) {
  if (fd_ >= 0 && writeAll(fd_, data, size)) return true;
  error = systemError("não foi possível gravar", finalPath_, errno);
  return false;
}

bool PartialUpload::commit(std::string& error) {
  if (fd_ < 0) {
    error = "nenhum envio aberto";
    return false;
  }
  // The bytes are flushed before the rename, so that the final name does not appear ahead of its
  // content.
  const bool flushed = ::fsync(fd_) == 0;
  int code = errno;
  const bool closed = ::close(fd_) == 0;
  if (!closed) code = errno;
  // The descriptor is given up even when close failed; otherwise discard() would close the same
  // number again.
  fd_ = -1;
  if (!flushed || !closed || ::rename(partialPath_.c_str(), finalPath_.c_str()) != 0) {
    error = systemError("não foi possível concluir", finalPath_, flushed && closed ? errno : code);
    discard();
    return false;
  }
  // The partial name is gone after the rename; an empty path keeps the destructor from unlinking
  // it.
  partialPath_.clear();
  return true;
}

}  // namespace ftp
