#include "platform/engine/server/tls_channel.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/engine/server/wire_protocol.h"

namespace engine::server {

namespace {

int remainingMs(Deadline deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return left > 60000 ? 60000 : static_cast<int>(left);
}

void setNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

std::string addressText(const sockaddr* sa) {
  char buf[INET6_ADDRSTRLEN] = {0};
  if (sa->sa_family == AF_INET) {
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, buf, sizeof buf);
  } else if (sa->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
    if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr))
      ::inet_ntop(AF_INET, &in6->sin6_addr.s6_addr[12], buf, sizeof buf);
    else
      ::inet_ntop(AF_INET6, &in6->sin6_addr, buf, sizeof buf);
  }
  return buf;
}

std::string peerOf(int fd) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return "?";
  return addressText(reinterpret_cast<sockaddr*>(&ss));
}

std::string lastSslError() {
  const unsigned long code = ERR_peek_last_error();
  if (code == 0) return {};
  char buf[256];
  ERR_error_string_n(code, buf, sizeof buf);
  return buf;
}

// A write to a socket the peer has closed would raise SIGPIPE, which ends the process. The TLS
// layer writes through this socket method, which sends with MSG_NOSIGNAL: the write fails with
// EPIPE instead, and no signal reaches any part of the program. It never waits inside the socket
// either (MSG_DONTWAIT), also when reads do: a write that finds no room waits on the socket until
// its deadline. Its reads keep to the channel's read window (receiveWithinWindow). It is the
// standard socket method in every other respect.
int sendWithoutSignal(BIO* bio, const char* data, int length) {
  int fd = -1;
  BIO_get_fd(bio, &fd);
  errno = 0;
  ssize_t n;
  do n = ::send(fd, data, static_cast<std::size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT);
  while (n < 0 && errno == EINTR);
  BIO_clear_retry_flags(bio);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) BIO_set_retry_write(bio);
  return static_cast<int>(n);
}

int putsWithoutSignal(BIO* bio, const char* text) {
  return sendWithoutSignal(bio, text, static_cast<int>(std::strlen(text)));
}

// Reads the socket as the standard method does, unless the channel's read window (the BIO's
// application data) has closed: then it answers "nothing yet", and the TLS call returns to the
// channel's wait instead of reading on for as long as a peer keeps sending.
int receiveWithinWindow(BIO* bio, char* out, int length) {
  static const auto baseRead = BIO_meth_get_read(BIO_s_socket());
  if (const auto* window = static_cast<const TlsReadWindow*>(BIO_get_app_data(bio))) {
    const auto now = Clock::now();
    if (now >= window->deadline || now >= window->lookAt) {
      BIO_clear_retry_flags(bio);
      BIO_set_retry_read(bio);
      errno = EAGAIN;
      return -1;
    }
  }
  return baseRead(bio, out, length);
}

const BIO_METHOD* socketWithoutSignal() {
  static BIO_METHOD* method = [] {
    const BIO_METHOD* base = BIO_s_socket();
    BIO_METHOD* m =
        BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR, "socket without SIGPIPE");
    if (!m) return m;
    BIO_meth_set_write(m, sendWithoutSignal);
    BIO_meth_set_puts(m, putsWithoutSignal);
    BIO_meth_set_read(m, receiveWithinWindow);
    BIO_meth_set_ctrl(m, BIO_meth_get_ctrl(base));
    BIO_meth_set_create(m, BIO_meth_get_create(base));
    BIO_meth_set_destroy(m, BIO_meth_get_destroy(base));
    return m;
  }();
  return method;
}

}  // namespace

TlsChannel::TlsChannel(int fd, SSL_CTX* ctx, bool serverSide, int cancelFd) : fd_(fd), cancelFd_(cancelFd) {
  setNonBlocking(fd_);
  const int one = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  peer_ = peerOf(fd_);
  ssl_ = SSL_new(ctx);
  BIO* bio = ssl_ && socketWithoutSignal() ? BIO_new(socketWithoutSignal()) : nullptr;
  if (bio) {
    BIO_set_fd(bio, fd_, BIO_NOCLOSE);
    BIO_set_app_data(bio, &window_);
    SSL_set_bio(ssl_, bio, bio);
  }
  if (!ssl_ || !bio) {
    if (ssl_) SSL_free(ssl_);
    ssl_ = nullptr;
    ::close(fd_);
    fd_ = -1;
    throw ChannelError(ChannelError::Kind::Failed, "cannot create the TLS connection");
  }
  if (serverSide)
    SSL_set_accept_state(ssl_);
  else
    SSL_set_connect_state(ssl_);
}

TlsChannel::~TlsChannel() {
  if (ssl_) SSL_free(ssl_);
  if (fd_ >= 0) ::close(fd_);
}

void TlsChannel::waitFor(short events, Deadline deadline) {
  for (;;) {
    pollfd fds[2] = {{fd_, events, 0}, {cancelFd_, POLLIN, 0}};
    const int count = cancelFd_ >= 0 ? 2 : 1;
    const int ms = remainingMs(deadline);
    if (ms == 0 && Clock::now() >= deadline) throw ChannelError(ChannelError::Kind::Timeout, "timed out");
    const int rc = ::poll(fds, static_cast<nfds_t>(count), ms);
    if (rc < 0) {
      if (errno == EINTR) continue;
      throw ChannelError(ChannelError::Kind::Failed, std::string("poll: ") + std::strerror(errno));
    }
    if (count == 2 && (fds[1].revents & POLLIN)) throw ChannelError(ChannelError::Kind::Cancelled, "cancelled");
    if (rc > 0 && fds[0].revents) return;  // readable, writable, or an error SSL will report
    if (Clock::now() >= deadline) throw ChannelError(ChannelError::Kind::Timeout, "timed out");
  }
}

void TlsChannel::failWith(int sslResult, const char* what) {
  const int err = SSL_get_error(ssl_, sslResult);
  if (err == SSL_ERROR_ZERO_RETURN) throw ChannelError(ChannelError::Kind::Closed, "connection closed by the peer");
  if (err == SSL_ERROR_SYSCALL) {
    const int e = errno;
    const std::string ssl = lastSslError();
    if (sslResult == 0 || e == 0 || e == ECONNRESET || e == EPIPE)
      throw ChannelError(ChannelError::Kind::Closed, "connection closed by the peer");
    throw ChannelError(ChannelError::Kind::Failed,
                       std::string(what) + ": " + std::strerror(e) + (ssl.empty() ? "" : " " + ssl));
  }
  const std::string ssl = lastSslError();
  throw ChannelError(ChannelError::Kind::Failed, std::string(what) + ": " + (ssl.empty() ? "TLS failure" : ssl));
}

void TlsChannel::openReadWindow(Deadline deadline) {
  window_.deadline = deadline;
  // A read waiting inside the socket sees no cancel descriptor: it is looked at between reads,
  // every read limit.
  window_.lookAt = readsWaitInside_ && cancelFd_ >= 0 ? Clock::now() + readLimit_ : Clock::time_point::max();
}

// Repeats one TLS call until it completes, waiting for the socket whenever the TLS layer wants to
// read or write first (either can happen in any call); any other outcome fails the channel. The
// wait ends the call at its deadline or at a cancel, also when the call's reads were cut short by
// the read window.
template <typename Call>
void TlsChannel::completeSslCall(const char* what, Deadline deadline, Call call) {
  openReadWindow(deadline);
  for (;;) {
    ERR_clear_error();
    errno = 0;
    const int rc = call();
    if (rc == 1) return;
    const int err = SSL_get_error(ssl_, rc);
    if (err == SSL_ERROR_WANT_READ)
      waitFor(POLLIN, deadline);
    else if (err == SSL_ERROR_WANT_WRITE)
      waitFor(POLLOUT, deadline);
    else
      failWith(rc, what);
    openReadWindow(deadline);
  }
}

void TlsChannel::handshake(Deadline deadline) {
  if (SSL_is_server(ssl_)) {
    // A port probe connects and closes without a byte: that is no failed handshake.
    for (;;) {
      char peek;
      const ssize_t n = ::recv(fd_, &peek, 1, MSG_PEEK);
      if (n > 0) break;
      if (n == 0) throw ChannelError(ChannelError::Kind::Closed, "closed before the handshake");
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK)
        throw ChannelError(ChannelError::Kind::Closed,
                           std::string("closed before the handshake: ") + std::strerror(errno));
      waitFor(POLLIN, deadline);
    }
  }
  receivedAnything_ = true;
  completeSslCall("TLS handshake failed", deadline, [this] { return SSL_do_handshake(ssl_); });
}

bool TlsChannel::handshakeStep(bool& wantWrite) {
  wantWrite = false;
  openReadWindow(Deadline::max());
  if (SSL_is_server(ssl_) && !receivedAnything_) {
    char peek;
    ssize_t n;
    do n = ::recv(fd_, &peek, 1, MSG_PEEK);
    while (n < 0 && errno == EINTR);
    if (n == 0) throw ChannelError(ChannelError::Kind::Closed, "closed before the handshake");
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
      throw ChannelError(ChannelError::Kind::Closed,
                         std::string("closed before the handshake: ") + std::strerror(errno));
    }
    receivedAnything_ = true;
  }
  ERR_clear_error();
  errno = 0;
  const int rc = SSL_do_handshake(ssl_);
  if (rc == 1) return true;
  const int err = SSL_get_error(ssl_, rc);
  if (err == SSL_ERROR_WANT_READ) return false;
  if (err == SSL_ERROR_WANT_WRITE) {
    wantWrite = true;
    return false;
  }
  failWith(rc, "TLS handshake failed");
}

std::optional<std::string> TlsChannel::tryReadFrame(std::size_t maxSize, bool& wantWrite) {
  wantWrite = false;
  openReadWindow(Deadline::max());
  for (;;) {
    std::size_t want = 4;
    if (partial_.size() >= 4) {
      const std::uint32_t length = wire::frameLength(reinterpret_cast<const unsigned char*>(partial_.data()));
      if (length == 0 || length > maxSize)
        throw ChannelError(ChannelError::Kind::Garbled, "frame of " + std::to_string(length) + " bytes refused");
      want = 4 + static_cast<std::size_t>(length);
      if (partial_.size() == want) {
        std::string payload = partial_.substr(4);
        partial_.clear();
        return payload;
      }
    }
    char buf[4096];
    const std::size_t n = std::min(sizeof buf, want - partial_.size());
    std::size_t got = 0;
    ERR_clear_error();
    errno = 0;
    const int rc = SSL_read_ex(ssl_, buf, n, &got);
    if (rc == 1) {
      partial_.append(buf, got);
      continue;
    }
    const int err = SSL_get_error(ssl_, rc);
    if (err == SSL_ERROR_WANT_READ) return std::nullopt;
    if (err == SSL_ERROR_WANT_WRITE) {
      wantWrite = true;
      return std::nullopt;
    }
    failWith(rc, "receiving failed");
  }
}

void TlsChannel::writeRaw(std::string_view bytes, Deadline deadline) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::size_t written = 0;
    completeSslCall("sending failed", deadline,
                    [&] { return SSL_write_ex(ssl_, bytes.data() + done, bytes.size() - done, &written); });
    done += written;
  }
}

void TlsChannel::writeFrame(std::string_view payload, Deadline deadline) {
  std::string frame = wire::frameHeader(payload.size());
  frame.append(payload);
  writeRaw(frame, deadline);
}

void TlsChannel::readExact(char* out, std::size_t n, Deadline deadline) {
  std::size_t done = 0;
  while (done < n) done += readSome(out + done, n - done, deadline);
}

std::size_t TlsChannel::readSome(char* out, std::size_t n, Deadline deadline) {
  std::size_t got = 0;
  completeSslCall("receiving failed", deadline, [&] { return SSL_read_ex(ssl_, out, n, &got); });
  return got;
}

std::uint32_t TlsChannel::readFrameLength(Deadline deadline) {
  unsigned char header[4];
  readExact(reinterpret_cast<char*>(header), sizeof header, deadline);
  return wire::frameLength(header);
}

std::string TlsChannel::readPayload(std::uint32_t length, Deadline deadline) {
  // Grown step by step as the bytes come: a peer that announces a huge frame and sends little
  // costs only what it sent.
  constexpr std::size_t kChunk = 256 * 1024;
  std::string payload;
  while (payload.size() < length) {
    const std::size_t want = std::min<std::size_t>(kChunk, length - payload.size());
    const std::size_t at = payload.size();
    payload.resize(at + want);
    payload.resize(at + readSome(payload.data() + at, want, deadline));
  }
  return payload;
}

void TlsChannel::discard(std::uint64_t length, Deadline deadline) {
  char sink[16 * 1024];
  while (length > 0)
    length -= readSome(sink, static_cast<std::size_t>(std::min<std::uint64_t>(sizeof sink, length)), deadline);
}

std::string TlsChannel::readFrame(std::size_t maxSize, Deadline deadline) {
  const std::uint32_t length = readFrameLength(deadline);
  if (length == 0 || length > maxSize)
    throw ChannelError(ChannelError::Kind::Garbled, "frame of " + std::to_string(length) + " bytes refused");
  return readPayload(length, deadline);
}

bool TlsChannel::hasBufferedBytes() const { return ssl_ && SSL_has_pending(ssl_) == 1; }

void TlsChannel::awaitReadable(Deadline deadline) {
  if (hasBufferedBytes()) return;
  if (!readsWaitInside_) {
    waitFor(POLLIN, deadline);
    return;
  }
  lookBriefly();
}

void TlsChannel::lookBriefly() {
  // A short answer from a peer nearby, or its next request, comes within tens of microseconds.
  // Looking for it that long costs less than putting the thread to sleep in the read and waking it
  // again, which on an idle machine takes longer than the answer itself. On a busy machine the
  // peer often has no processor that soon: a look that finds nothing makes the next ones wait in
  // the read at once for a while, so that looking never takes the processor the peer needs. A lone
  // miss on an idle machine (the peer woke late once, or had a longer request) skips only the next
  // look: skipping a long run after it made every read of the run, on both sides, wait for a
  // wake-up. Misses in a row, as on a busy machine, skip ever longer runs.
  if (lookSkips_.skipThisLook()) return;
  const auto until = std::chrono::steady_clock::now() + kBriefLook;
  pollfd p{fd_, POLLIN, 0};
  while (::poll(&p, 1, 0) == 0) {
    if (std::chrono::steady_clock::now() >= until) {
      lookSkips_.lookFoundNothing();
      return;
    }
  }
  lookSkips_.lookFoundBytes();
}

void TlsChannel::waitInsideReads(std::chrono::milliseconds limit) {
  if (fd_ < 0 || limit.count() <= 0) return;
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(limit.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((limit.count() % 1000) * 1000);
  if (::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return;
  const int flags = ::fcntl(fd_, F_GETFL, 0);
  if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) return;
  readsWaitInside_ = true;
  readLimit_ = limit;
}

bool TlsChannel::awaitBytesWithinLimit() {
  if (hasBufferedBytes()) return true;
  lookBriefly();
  // A peek decrypts what comes and leaves it for the read that follows. It waits at most the
  // limit in all, also for a peer that sends its message a byte at a time: what came by then
  // stays in the TLS layer for the read with the message's own deadline.
  openReadWindow(readsWaitInside_ ? Clock::now() + readLimit_ : Deadline::max());
  char first;
  std::size_t got = 0;
  ERR_clear_error();
  errno = 0;
  const int rc = SSL_peek_ex(ssl_, &first, 1, &got);
  if (rc == 1) return true;
  const int err = SSL_get_error(ssl_, rc);
  if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) return hasBufferedBytes();
  failWith(rc, "receiving failed");
}

void TlsChannel::close() {
  if (fd_ < 0) return;
  if (ssl_ && SSL_is_init_finished(ssl_)) {
    ERR_clear_error();
    SSL_shutdown(ssl_);  // one non-blocking try: the notice goes out when the socket has room
  }
  ::shutdown(fd_, SHUT_RDWR);
  ::close(fd_);
  fd_ = -1;
}

int connectTcp(const std::string& host, int port, Deadline deadline) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const std::string service = std::to_string(port);
  const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
  if (rc != 0 || !list)
    throw ChannelError(ChannelError::Kind::Failed, "cannot resolve '" + host + "': " + ::gai_strerror(rc));
  std::string lastError = "no address";
  for (addrinfo* ai = list; ai; ai = ai->ai_next) {
    const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
    if (fd < 0) {
      lastError = std::strerror(errno);
      continue;
    }
    if (::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) {
      ::freeaddrinfo(list);
      return fd;
    }
    if (errno != EINPROGRESS) {
      lastError = std::strerror(errno);
      ::close(fd);
      continue;
    }
    pollfd pfd{fd, POLLOUT, 0};
    int ready;
    do ready = ::poll(&pfd, 1, remainingMs(deadline));
    while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
      ::close(fd);
      ::freeaddrinfo(list);
      throw ChannelError(ChannelError::Kind::Timeout, "connecting to " + host + ":" + service + " timed out");
    }
    int soError = 0;
    socklen_t len = sizeof soError;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
    if (soError == 0) {
      ::freeaddrinfo(list);
      return fd;
    }
    lastError = std::strerror(soError);
    ::close(fd);
  }
  ::freeaddrinfo(list);
  throw ChannelError(ChannelError::Kind::Failed, "cannot connect to " + host + ":" + service + ": " + lastError);
}

}  // namespace engine::server
