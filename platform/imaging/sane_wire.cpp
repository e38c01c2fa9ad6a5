/*
 * Frames the messages that cross the helper's stream socket and takes them apart again. Outgoing
 * fields gather in a Writer and leave through Send as a length and the message, while SendData
 * builds the same bytes around a block it does not copy; both pass their parts to SendParts.
 * Receive reads the length, checks it, then reads the body, both through ReadAll, and a Reader
 * takes the fields out one after the other. Fields carry no type, so both ends must keep to the
 * same order for each kind.
 */
#include "platform/imaging/sane_wire.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace imaging::sane_wire {
namespace {

// Well above any message of the helper (a page's data goes in blocks of 1 MiB): a size beyond it
// is refused before memory is taken for it.
constexpr std::uint32_t kLargestMessage = 16u << 20;

// Reads exactly `size` bytes before the deadline (none: no deadline).
Received ReadAll(int fd, char* data, std::size_t size, int limitMs, std::chrono::steady_clock::time_point deadline) {
  std::size_t done = 0;
  while (done < size) {
    // The time left is worked out anew on each pass, so neither a signal nor data trickling in
    // byte by byte extends the deadline.
    if (limitMs >= 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) return Received::TimedOut;
      pollfd p{fd, POLLIN, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(left));
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return Received::Failed;
      if (ready == 0) return Received::TimedOut;
    }
    const ssize_t n = ::read(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Received::Failed;
    // The stream's end gives Closed even when part of the bytes had already arrived.
    if (n == 0) return Received::Closed;
    done += static_cast<std::size_t>(n);
  }
  return Received::Message;
}

// Writes the parts one after the other as one stream, however the socket splits the writes.
bool SendParts(int fd, iovec* parts, int count) {
  while (count > 0) {
    msghdr header{};
    header.msg_iov = parts;
    header.msg_iovlen = static_cast<std::size_t>(count);
    ssize_t n = ::sendmsg(fd, &header, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // Drops the parts that went out whole, then moves into the one cut short. With parts of 4 and
    // 10 bytes and 6 written, the first is dropped and the second resumes 2 bytes in with 8 left.
    while (count > 0 && static_cast<std::size_t>(n) >= parts->iov_len) {
      n -= static_cast<ssize_t>(parts->iov_len);
      ++parts;
      --count;
    }
    if (count > 0) {
      parts->iov_base = static_cast<char*>(parts->iov_base) + n;
      parts->iov_len -= static_cast<std::size_t>(n);
    }
  }
  return true;
}

}  // namespace

Writer& Writer::Int(std::int32_t value) {
  bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
  return *this;
}

Writer& Writer::Text(const std::string& text) {
  Int(static_cast<std::int32_t>(text.size()));
  bytes_ += text;
  return *this;
}

std::int32_t Reader::Int() {
  std::int32_t value = 0;
  // In a non-empty message position_ never passes the end, so the subtraction cannot wrap. Once
  // ok_ is false each later read fails too, so a caller may read several fields and ask Ok() once.
  if (!ok_ || message_.size() - position_ < sizeof value) {
    ok_ = false;
    return 0;
  }
  std::memcpy(&value, message_.data() + position_, sizeof value);
  position_ += sizeof value;
  return value;
}

void Reader::AppendText(std::string& out) {
  const std::int32_t size = Int();
  if (!ok_ || size < 0 || message_.size() - position_ < static_cast<std::size_t>(size)) {
    ok_ = false;
    return;
  }
  out.append(message_, position_, static_cast<std::size_t>(size));
  position_ += static_cast<std::size_t>(size);
}

std::string Reader::Text() {
  const std::int32_t size = Int();
  // A negative length must be refused before the cast, which would turn -1 into an enormous size.
  if (!ok_ || size < 0 || message_.size() - position_ < static_cast<std::size_t>(size)) {
    ok_ = false;
    return {};
  }
  std::string text = message_.substr(position_, static_cast<std::size_t>(size));
  position_ += static_cast<std::size_t>(size);
  return text;
}

bool Send(int fd, const std::string& message) {
  std::uint32_t size = static_cast<std::uint32_t>(message.size());
  iovec parts[] = {{&size, sizeof size}, {const_cast<char*>(message.data()), message.size()}};
  return SendParts(fd, parts, 2);
}

bool SendData(int fd, const void* data, std::size_t size) {
  // The kind byte and the length field take 5 bytes of the 16,777,216 allowed, which leaves
  // 16,777,211 for the block; Receive refuses anything larger.
  if (size > kLargestMessage - 1 - sizeof(std::int32_t)) return false;
  // The message's size, its kind and the block's length, as Writer(kData).Text() lays them out.
  char head[4 + 1 + 4];
  const auto messageSize = static_cast<std::uint32_t>(1 + sizeof(std::int32_t) + size);
  const auto length = static_cast<std::int32_t>(size);
  std::memcpy(head, &messageSize, 4);
  head[4] = kData;
  std::memcpy(head + 5, &length, 4);
  iovec parts[] = {{head, sizeof head}, {const_cast<void*>(data), size}};
  return SendParts(fd, parts, 2);
}

Received Receive(int fd, std::string& message, int limitMs) {
  // One deadline covers both reads, so a slow length leaves less time for the body.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs < 0 ? 0 : limitMs);
  std::uint32_t size = 0;
  Received r = ReadAll(fd, reinterpret_cast<char*>(&size), sizeof size, limitMs, deadline);
  if (r != Received::Message) return r;
  // The kind byte counts in the size, so a valid message has at least one byte, which Reader
  // relies on when it starts at position 1.
  if (size == 0 || size > kLargestMessage) return Received::Failed;
  message.assign(size, '\0');
  return ReadAll(fd, message.data(), size, limitMs, deadline);
}

}  // namespace imaging::sane_wire
