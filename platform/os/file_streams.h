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

// A file opened with `Flags` as a stream of type Stream; the stream fails at once (errno says
// why) when the file cannot be opened.
template <typename Stream, int Flags, std::ios_base::openmode Mode>
class FileStream : public Stream {
 public:
  explicit FileStream(const std::filesystem::path& path) : Stream(nullptr) {
    const int fd = ::open(path.c_str(), Flags | O_CLOEXEC, 0666);
    if (fd >= 0) {
      buffer_ = std::make_unique<Buffer>(fd, Mode);
      if (!buffer_->is_open()) {
        ::close(fd);
        buffer_.reset();
      }
    }
    if (buffer_)
      this->rdbuf(buffer_.get());
    else
      this->setstate(std::ios::failbit);
  }
  // Writes what is still buffered and closes the file; the stream fails when either goes wrong.
  void close() {
    if (!buffer_ || !buffer_->close()) this->setstate(std::ios::failbit);
  }

 private:
  using Buffer = __gnu_cxx::stdio_filebuf<char>;
  std::unique_ptr<Buffer> buffer_;
};

// A file opened for reading.
using InputFile = FileStream<std::istream, O_RDONLY, std::ios::in | std::ios::binary>;
// A file created, or emptied when it exists, for writing.
using OutputFile = FileStream<std::ostream, O_WRONLY | O_CREAT | O_TRUNC, std::ios::out | std::ios::binary>;

}  // namespace os
