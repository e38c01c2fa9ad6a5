#pragma once
// One TLS connection over a non-blocking socket, carrying frames. Every wait has a deadline and
// may also be cut short by a cancel descriptor (readable = stop), so no call can hang.
#include <openssl/ssl.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/engine/server/look_skips.h"

namespace engine::server {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

inline Deadline deadlineIn(std::chrono::milliseconds span) { return Clock::now() + span; }

class ChannelError : public std::runtime_error {
 public:
  enum class Kind {
    Timeout,    // the deadline passed
    Closed,     // the peer closed the connection
    Cancelled,  // the cancel descriptor fired
    Failed,     // a socket or TLS failure (a wrong key ends here)
    Garbled,    // a frame longer than allowed
  };
  ChannelError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// The TLS layer goes on reading the socket as long as bytes keep coming, until it has a whole
// record. The channel's socket method looks at this before each of those reads: past `deadline`,
// or once the cancel descriptor is due a look (`lookAt`), it answers as if the socket had nothing,
// so that the call comes back to the channel's wait, which checks both.
struct TlsReadWindow {
  Deadline deadline = Deadline::max();
  Clock::time_point lookAt = Clock::time_point::max();
};

class TlsChannel {
 public:
  // Takes over the connected socket (made non-blocking here); the channel gets its own SSL
  // object from ctx. cancelFd may be -1.
  TlsChannel(int fd, SSL_CTX* ctx, bool serverSide, int cancelFd = -1);
  ~TlsChannel();
  TlsChannel(const TlsChannel&) = delete;
  TlsChannel& operator=(const TlsChannel&) = delete;

  // Throws ChannelError.
  void handshake(Deadline deadline);
  // The same steps without waiting, for a caller that waits on the socket itself: true once the
  // handshake is done, false while the peer has to send (or the socket take) more first;
  // wantWrite then tells which. Throws ChannelError.
  bool handshakeStep(bool& wantWrite);
  // One frame if it is there whole, without waiting; the bytes of a frame still arriving are
  // kept for the next call. Throws ChannelError (Garbled beyond maxSize, Closed, Failed).
  std::optional<std::string> tryReadFrame(std::size_t maxSize, bool& wantWrite);
  void writeFrame(std::string_view payload, Deadline deadline);
  // Reads one frame; a frame announcing more than maxSize bytes (or none) is Garbled.
  std::string readFrame(std::size_t maxSize, Deadline deadline);
  // The same in steps: the length a frame announces, then its payload. The payload's buffer
  // grows with the bytes that arrive, so an announcement alone costs nothing.
  std::uint32_t readFrameLength(Deadline deadline);
  std::string readPayload(std::uint32_t length, Deadline deadline);
  // Reads and drops that many payload bytes (a frame refused for its size).
  void discard(std::uint64_t length, Deadline deadline);
  // True when received bytes already wait inside the TLS layer (the socket may look idle).
  bool hasBufferedBytes() const;
  // Waits until the socket has bytes to read, unless some already wait inside the TLS layer. A
  // reader that has just sent a request calls it first: the answer is rarely there yet, and a
  // read that finds nothing costs a system call on every request. Once reads wait inside the
  // socket (waitInsideReads) the read itself waits, and this returns at once. Throws ChannelError.
  void awaitReadable(Deadline deadline);
  // How long awaitReadable looks for an answer before the read waits for it, once reads wait
  // inside the socket.
  static constexpr std::chrono::microseconds kBriefLook{50};
  // From now on a read that finds nothing waits inside the socket, at most `limit` for each piece,
  // instead of a wait on the socket and then the read: one system call less for every message
  // awaited. A piece that does not come within `limit` ends the read as before (Timeout once its
  // deadline has passed). However the bytes come, even one at a time just inside `limit`, a read
  // ends by its deadline, and the cancel descriptor is seen at the latest after `limit`. Writes
  // still never wait inside the socket.
  void waitInsideReads(std::chrono::milliseconds limit);
  // Once reads wait inside the socket: waits at most their limit for the peer's next bytes and
  // takes them into the TLS layer; true once a message's bytes wait there, false when none came.
  // Throws ChannelError (Closed when the peer has gone, Failed).
  bool awaitBytesWithinLimit();
  int socket() const { return fd_; }
  // Sends the TLS close notice (best effort, briefly) and closes the socket.
  void close();

  // Raw bytes inside the TLS stream, without framing (for tests that send garbage).
  void writeRaw(std::string_view bytes, Deadline deadline);

  // The peer's address as text ("127.0.0.1").
  const std::string& peerAddress() const { return peer_; }
  // True once any byte arrived from the peer (a bare port probe sends none).
  bool receivedAnything() const { return receivedAnything_; }

 private:
  void readExact(char* out, std::size_t n, Deadline deadline);
  // Reads what is there, at least one byte and at most n.
  std::size_t readSome(char* out, std::size_t n, Deadline deadline);
  template <typename Call>
  void completeSslCall(const char* what, Deadline deadline, Call call);
  void waitFor(short events, Deadline deadline);
  [[noreturn]] void failWith(int sslResult, const char* what);

  // Sets the window for the TLS call about to run.
  void openReadWindow(Deadline deadline);

  int fd_;
  int cancelFd_;
  SSL* ssl_ = nullptr;
  TlsReadWindow window_;
  std::chrono::milliseconds readLimit_{0};
  std::string peer_;
  bool receivedAnything_ = false;
  std::string partial_;  // the part of a frame tryReadFrame has received
  bool readsWaitInside_ = false;
  // Polls the socket for at most kBriefLook, until it has bytes, unless lookSkips_ skips the look.
  void lookBriefly();
  LookSkips lookSkips_;
};

// A TCP connection to host:port (name or address, IPv4 or IPv6) made before the deadline.
// Throws ChannelError (Timeout or Failed, with the reason).
int connectTcp(const std::string& host, int port, Deadline deadline);

}  // namespace engine::server
