#pragma once
// Files read and written as streams, like the standard file streams, but whose descriptor is
// closed in every program this one starts (opened with O_CLOEXEC). The standard streams leave
// theirs open there: a program that another thread starts meanwhile would keep the file open for
// as long as it runs.
#include <fcntl.h>
#include <unistd.h>

#include <ext/stdio_filebuf.h>
#include <filesystem>
#include <istream>
#include <memory>
#include <ostream>

namespace os {

namespace detail {

using FileBuffer = __gnu_cxx::stdio_filebuf<char>;

inline std::unique_ptr<FileBuffer> openFileBuffer(const std::filesystem::path& path, int flags,
                                                  std::ios_base::openmode mode) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  auto buffer = std::make_unique<FileBuffer>(fd, mode);
  if (!buffer->is_open()) {
    ::close(fd);
    return nullptr;
  }
  return buffer;
}

}  // namespace detail

// A file opened for reading; the stream fails at once (errno says why) when it cannot be opened.
class InputFile : public std::istream {
 public:
  explicit InputFile(const std::filesystem::path& path)
      : std::istream(nullptr), buffer_(detail::openFileBuffer(path, O_RDONLY, std::ios::in | std::ios::binary)) {
    if (buffer_)
      rdbuf(buffer_.get());
    else
      setstate(std::ios::failbit);
  }
  void close() {
    if (!buffer_ || !buffer_->close()) setstate(std::ios::failbit);
  }

 private:
  std::unique_ptr<detail::FileBuffer> buffer_;
};

// A file created, or emptied when it exists, for writing.
class OutputFile : public std::ostream {
 public:
  explicit OutputFile(const std::filesystem::path& path)
      : std::ostream(nullptr),
        buffer_(detail::openFileBuffer(path, O_WRONLY | O_CREAT | O_TRUNC, std::ios::out | std::ios::binary)) {
    if (buffer_)
      rdbuf(buffer_.get());
    else
      setstate(std::ios::failbit);
  }
  // Writes what is still buffered and closes the file; the stream fails when either goes wrong.
  void close() {
    if (!buffer_ || !buffer_->close()) setstate(std::ios::failbit);
  }

 private:
  std::unique_ptr<detail::FileBuffer> buffer_;
};

}  // namespace os
