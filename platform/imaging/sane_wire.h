#pragma once
// The messages between the scanner layer and its SANE helper process, over one stream socket:
// four bytes of length, then the message: a kind byte and its fields. Numbers are 32-bit in host
// order (both ends run on the same machine); texts and byte blocks carry their length first.
#include <cstdint>
#include <string>

namespace imaging::sane_wire {

// Requests of the scanner layer; each answer carries the same kind, except a page read, answered
// by its frames (the size the device announced, the data blocks, then the frame's parameters) and
// then one kPageEnd.
enum Kind : char {
  kList = 'L',        // -> count, then name, vendor, model of each device
  kOpen = 'O',        // name -> status
  kPixelType = 'P',   // type -> accepted, threshold here (grey that the layer makes black and white)
  kResolution = 'R',  // dpi -> the resolution the device reports
  kFeeder = 'F',      // duplex -> has a feeder, duplex on
  kReadPage = 'S',    // -> (kFrameSize kData... kFrame)..., kPageEnd
  kFrameSize = 'b',   // before a frame's data: the bytes the device announced for it, -1 when unknown
  kData = 'd',        // a block of the current frame's data, sent as the device delivers it
  kFrame = 'f',       // the end of a frame: format, last frame, bytes per line, pixels per line, depth
  kPageEnd = 'e',     // status, resolution
  kClose = 'C',       // -> (answered once the device is closed)
};

class Writer {
 public:
  explicit Writer(Kind kind) { bytes_.push_back(static_cast<char>(kind)); }
  Writer& Int(std::int32_t value);
  Writer& Text(const std::string& text);
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

class Reader {
 public:
  explicit Reader(const std::string& message) : message_(message) {}
  char MessageKind() const { return message_.empty() ? '\0' : message_[0]; }
  std::int32_t Int();
  std::string Text();
  // The next text appended to `out`, without a copy of its own (a page's data blocks).
  void AppendText(std::string& out);
  // False once a field ran past the end of the message.
  bool Ok() const { return ok_; }

 private:
  const std::string& message_;
  std::size_t position_ = 1;
  bool ok_ = true;
};

// Writes the whole message; false when the other end is gone. Never raises SIGPIPE.
bool Send(int fd, const std::string& message);
// Writes a kData message of that block straight from where it lies (a page's data is never
// copied into a message first). Blocks go in messages of at most 16 MiB: larger ones fail.
bool SendData(int fd, const void* data, std::size_t size);

enum class Received { Message, Closed, TimedOut, Failed };
// Reads one message. A limit below zero waits as long as it takes; otherwise the whole message
// must arrive within the limit. A message announced larger than 16 MiB fails.
Received Receive(int fd, std::string& message, int limitMs);

}  // namespace imaging::sane_wire
