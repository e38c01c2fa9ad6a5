/*
 * Runs an FTP server with one accepting thread and one thread per control connection. The acceptor
 * takes a client, checks the login throttle, makes room among the open connections and starts a
 * Session, which reads command lines, answers them and opens a data connection for each transfer.
 * Both sides meet in a Slot: its atomic stage decides who wins when a connection is pushed out
 * while it starts a command, and its eventfd interrupts the session's waits. All sockets are
 * non-blocking, so waiting happens in poll, where a stop can end it. Server::stop() ends the
 * acceptor first, then the sessions, then closes the descriptors.
 */
#include "platform/ftp/ftp_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <list>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/ftp/connection_room.h"
#include "platform/ftp/ftp_commands.h"
#include "platform/ftp/ftp_folder.h"
#include "platform/login_guard/login_throttle.h"
#include "platform/login_guard/refusal_log.h"

namespace ftp {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::size_t kMaxLine = 4096;
constexpr std::size_t kChunk = 65536;

enum class Wait { Ready, TimedOut, Stopped, Failed };

// Resets the variable, so closing twice does nothing; several paths rely on that, such as
// openData() followed by the Session destructor.
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Waits until fd is ready for `events`, the server stops (its stop pipe turns readable) or the
// time runs out.
Wait waitFor(int fd, short events, int stopFd, milliseconds timeout) {
  // A fixed end point keeps signals from stretching the wait: with 5000 ms, an interruption after
  // 2000 ms leaves about 3000 ms for the next poll. A timeout of zero still polls once.
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    const int n = ::poll(fds, 2, static_cast<int>(std::clamp<long long>(left, 0, INT_MAX)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Wait::Failed;
    }
    // The stop is tested before fd, so a client that keeps sending cannot hide it.
    if (fds[1].revents != 0) return Wait::Stopped;
    if (n == 0) return Wait::TimedOut;
    if (fds[0].revents & POLLNVAL) return Wait::Failed;
    return Wait::Ready;  // readiness, an error or a hang-up: the next call tells which
  }
}

// Sends everything, waiting at most `timeout` for each bit of progress.
bool sendAll(int fd, const char* data, std::size_t size, int stopFd, milliseconds timeout) {
  while (size > 0) {
    // Sending comes before any waiting, so a short last reply still goes out after the stop
    // descriptor turned readable, as long as the socket has room. MSG_NOSIGNAL turns a closed peer
    // into an error instead of a SIGPIPE that would end the process.
    const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
    if (sent >= 0) {
      data += sent;
      size -= static_cast<std::size_t>(sent);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    // The full timeout starts anew at each wait, so a slow but moving client is not cut off by the
    // total duration.
    if (waitFor(fd, POLLOUT, stopFd, timeout) != Wait::Ready) return false;
  }
  return true;
}

std::string addressText(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = "?";
  ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return text;
}

// A name from the network in a log line.
std::string quoted(const std::string& name) { return "\"" + logText(name) + "\""; }

// What every connection of one server shares: the slow-down of addresses whose logins failed and
// the log, rate-limited because most of what it says is caused from the network.
struct Guard {
  // The callback is copied into the log's function, and an empty one is skipped there, so a server
  // without onEvent still runs.
  explicit Guard(const ServerSettings& settings)
      : throttle(settings.failedLoginsBeforeDelay, settings.failedLoginDelay, settings.maxFailedLoginDelay),
        refusals(
            [onEvent = settings.onEvent](const std::string& line) {
              if (onEvent) onEvent(line);
            },
            settings.refusalLogInterval, settings.refusalLogLines) {}
  login_guard::LoginThrottle throttle;
  login_guard::RefusalLog refusals;

  // Every line the server logs: cleaned once more as a whole, whatever it quotes.
  void log(const std::string& line) { refusals.refused(logText(line, 1000)); }
};

// One control connection as the accepting thread sees it. The accepting thread pushes a
// connection out only from kWaitingLogin or kIdle, and the connection leaves those stages only by
// a compare-and-swap too, so a connection in a command is never pushed out.
struct Slot {
  // A connection starts in kWaitingLogin, goes to kBusy with a correct password, and then
  // alternates between kIdle and kBusy, one round per command. kPushedOut is final. Commands
  // before the first login leave the stage at kWaitingLogin, so such a connection can be pushed
  // out even while it handles USER.
  enum Stage { kWaitingLogin, kIdle, kBusy, kPushedOut };
  std::thread thread;
  // Set by the connection's thread as its last act, after its Session has closed the sockets; the
  // join that follows is therefore short.
  std::atomic<bool> done{false};
  std::atomic<int> stage{kWaitingLogin};
  std::string address;
  // When it was accepted (waiting) or its last command ended (idle), in the clock's ticks.
  std::atomic<Clock::rep> since{0};
  // Closed by whoever joined the thread, after the join: the session polls this number until it
  // ends.
  int wake = -1;  // readable once the connection must end (pushed out, or the server stops)

  Clock::time_point sinceTime() const { return Clock::time_point(Clock::duration(since.load())); }
  void touch() { since = Clock::now().time_since_epoch().count(); }

  // An eventfd takes an 8-byte count. Nothing reads it back, so the descriptor stays readable and
  // each later wait of the session ends at once.
  void end() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(wake, &one, sizeof one);
  }
};

// One control connection, from the greeting to QUIT, a time-out, being pushed out or the
// server's stop.
class Session {
 public:
  // Takes over the control socket and closes it in the destructor. Settings, guard and slot are
  // references into Server::State, so the thread has to be joined before that state changes or
  // goes away.
  Session(int control, const sockaddr_in& peer, const sockaddr_in& local, const ServerSettings& settings, Guard& guard,
          Slot& slot)
      : control_(control),
        peer_(peer),
        local_(local),
        settings_(settings),
        guard_(guard),
        slot_(slot),
        stopFd_(slot.wake),
        loginDeadline_(Clock::now() + settings.loginTimeout) {}
  ~Session() {
    closeFd(passive_);
    closeFd(control_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Each round reads one line, claims the connection, handles the command and releases it. Leaving
  // the function ends the connection, and the thread with it.
  void run() {
    if (!reply("220 Service ready.")) return;
    for (;;) {
      std::string line;
      switch (readLine(line)) {
        case Read::Line: {
          // The acceptor took the slot between the arrival of the line and this point; the command
          // is dropped and the client gets the push-out reply instead.
          if (!beginCommand()) {
            pushedOut();
            return;
          }
          const bool goOn = handle(parseCommand(line));
          endCommand();
          if (!goOn) return;
          break;
        }
        case Read::TimedOut:
          // The stage is asked and not loggedIn_, because a second USER clears loggedIn_ while the
          // connection keeps its idle time-out.
          if (slot_.stage != Slot::kWaitingLogin) {
            reply("421 Idle time-out, closing the connection.");
          } else {
            guard_.log("conexão de " + addressText(peer_) + " encerrada: não fez login no prazo");
            reply("421 Login time-out, closing the connection.");
          }
          return;
        case Read::TooLong:
          reply("500 Command line too long.");
          return;
        case Read::Closed:
          // Closed also stands for a hang-up, an error and the server's stop; of these, a push-out
          // alone is answered.
          if (slot_.stage == Slot::kPushedOut) pushedOut();
          return;
      }
    }
  }

 private:
  enum class Read { Line, TimedOut, TooLong, Closed };

  // A logged-in connection is busy from here to endCommand(); false when it was pushed out first.
  bool beginCommand() {
    // A failed exchange writes the real stage into `stage`. kWaitingLogin passes, since login()
    // does its own exchange; kPushedOut gives false.
    int stage = Slot::kIdle;
    return slot_.stage.compare_exchange_strong(stage, Slot::kBusy) || stage == Slot::kWaitingLogin;
  }
  void endCommand() {
    // A connection still waiting for its login keeps the time it was accepted, so sending commands
    // does not make it look newer to the acceptor.
    if (slot_.stage != Slot::kBusy) return;
    // The time is written before the stage: an acceptor that sees kIdle then reads the end of this
    // command and not of an earlier one.
    slot_.touch();
    slot_.stage = Slot::kIdle;
  }
  void pushedOut() {
    reply(everLoggedIn_ ? "421 Too many connections, closing the connection."
                        : "421 Too many connections waiting to log in, closing the connection.");
  }

  // False when the client does not take the text; handlers pass that on through handle(), and
  // run() ends the connection.
  bool reply(const std::string& text) {
    const std::string line = text + "\r\n";
    return sendAll(control_, line.data(), line.size(), stopFd_, settings_.idleTimeout);
  }

  // What a logged-in connection reports (failed transfers, refused names), with its address.
  void event(const std::string& text) const { guard_.log(text + " (" + addressText(peer_) + ")"); }

  // Takes one line from buffer_ and receives more while no line feed is there. Commands sent
  // together are served one by one: "NOOP\r\nSYST\r\n" gives "NOOP" now and "SYST" at the next
  // call, without a wait. A bare line feed ends a line too.
  Read readLine(std::string& line) {
    for (;;) {
      const auto end = buffer_.find('\n');
      if (end != std::string::npos) {
        line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line.size() > kMaxLine ? Read::TooLong : Read::Line;
      }
      // Checked before each receive, which bounds the memory a client can fill: at most 4096 bytes
      // held plus one chunk of 4096.
      if (buffer_.size() > kMaxLine) return Read::TooLong;
      // Before the first login only what is left of its deadline; afterwards the idle time-out.
      milliseconds timeout = settings_.idleTimeout;
      if (slot_.stage == Slot::kWaitingLogin)
        timeout = std::min(timeout, std::max(milliseconds(0),
                                             std::chrono::duration_cast<milliseconds>(loginDeadline_ - Clock::now())));
      const Wait wait = waitFor(control_, POLLIN, stopFd_, timeout);
      if (wait == Wait::TimedOut) return Read::TimedOut;
      if (wait != Wait::Ready) return Read::Closed;
      char chunk[4096];
      const ssize_t got = ::recv(control_, chunk, sizeof chunk, 0);
      if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      if (got <= 0) return Read::Closed;
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
  }

  // False ends the connection.
  bool handle(const Command& command) {
    // The order matters: the verbs above the loggedIn_ test work without a login, and a verb
    // placed below it needs one. The result is false when the connection should end.
    const std::string& verb = command.verb;
    const std::string& argument = command.argument;
    if (verb == "QUIT") {
      reply("221 Goodbye.");
      return false;
    }
    if (verb == "NOOP") return reply("200 OK.");
    if (verb == "SYST") return reply("215 " + settings_.systemType);
    if (verb == "USER") {
      // A new USER drops the current login until the next correct PASS. The reply is the same for
      // any name, so it does not tell which names exist.
      user_ = argument;
      userGiven_ = true;
      loggedIn_ = false;
      return reply("331 Password required.");
    }
    if (verb == "PASS") return login(argument);
    if (!loggedIn_) return reply("530 Please log in with USER and PASS.");
    if (verb == "PWD" || verb == "XPWD") return reply("257 " + quotedPath(folder_) + " is the current folder.");
    if (verb == "CWD") {
      // No check against the disk: the text feeds the PWD reply, while the file commands build
      // their paths from settings_.folder.
      folder_ = changedFolder(folder_, argument);
      return reply("250 Folder changed.");
    }
    if (verb == "CDUP") {
      folder_ = parentFolder(folder_);
      return reply("250 Folder changed.");
    }
    if (verb == "TYPE") return reply(isSupportedType(argument) ? "200 Type set." : "504 Type not supported.");
    if (verb == "MODE") return reply(isSupportedMode(argument) ? "200 Mode set." : "504 Mode not supported.");
    if (verb == "STRU")
      return reply(isSupportedStructure(argument) ? "200 Structure set." : "504 Structure not supported.");
    if (verb == "PASV" || verb == "EPSV") return passive(verb == "EPSV", argument);
    if (verb == "PORT" || verb == "EPRT") return active(verb == "EPRT", argument);
    if (verb == "LIST" || verb == "NLST") return listing(verb == "NLST");
    if (verb == "RETR") return retrieve(argument);
    if (verb == "STOR" || verb == "APPE") return store(argument, verb == "APPE");
    if (verb == "DELE") return remove(argument);
    if (verb == "SIZE") return size(argument);
    return reply("502 Command not implemented.");
  }

  // False ends the connection: a login of an address that is being slowed down is not even
  // checked, and a failure that starts a slow-down ends the connection too.
  bool login(const std::string& password) {
    if (!userGiven_) return reply("503 Send USER first.");
    // Used up by each PASS, right or wrong, so a further attempt needs its own USER.
    userGiven_ = false;
    const std::string address = addressText(peer_);
    // Asked again here although the acceptor asked too: the address may have been blocked after
    // this connection was accepted.
    if (guard_.throttle.blocked(address)) {
      guard_.log("login de " + address + " recusado: muitos logins errados, tente mais tarde");
      reply("421 Too many failed logins, try again later.");
      return false;
    }
    if (accountMatches(user_, password, settings_.user, settings_.password)) {
      // Busy until this command ends; a connection already logged in is busy already.
      int stage = Slot::kWaitingLogin;
      // Claims the slot before the login counts. A renewed login finds kBusy already and goes on;
      // what remains is kPushedOut, where the acceptor was faster and even a correct password
      // comes too late.
      if (!slot_.stage.compare_exchange_strong(stage, Slot::kBusy) && stage != Slot::kBusy) {
        pushedOut();
        return false;
      }
      guard_.throttle.succeeded(address);
      loggedIn_ = everLoggedIn_ = true;
      return reply("230 Logged in.");
    }
    // A zero delay means that the address has failures left before it is slowed down; the
    // connection then stays open for another try.
    const auto delay = guard_.throttle.failed(address);
    std::string line = "login recusado para o usuário " + quoted(user_) + " (" + address + ")";
    if (delay.count() > 0) line += "; novos logins de lá serão recusados por " + std::to_string(delay.count()) + " ms";
    guard_.log(line);
    return reply("530 Login incorrect.") && delay.count() == 0;
  }

  // Opens a listening socket for the next transfer and tells the client its port. EPSV takes no
  // argument or "1" for IPv4; "EPSV ALL" opens nothing but bars PASV, PORT and EPRT for the rest
  // of the connection.
  bool passive(bool extended, const std::string& argument) {
    if (extended) {
      const std::string protocol = upperAscii(argument);
      if (protocol == "ALL") {
        extendedOnly_ = true;
        return reply("200 EPSV ALL accepted.");
      }
      if (!protocol.empty() && protocol != "1") return reply("522 Network protocol not supported, use (1).");
    } else if (extendedOnly_) {
      return reply("503 Only EPSV after EPSV ALL.");
    }
    // The former choice goes first, so the last of PASV, EPSV, PORT and EPRT decides, and a
    // failure here leaves none.
    closeFd(passive_);
    activeTarget_.reset();
    // Listens on the address the client reached with its control connection. Port 0 lets the
    // system choose, and getsockname writes the chosen port back into `address` for the reply.
    sockaddr_in address = local_;
    address.sin_port = 0;
    socklen_t length = sizeof address;
    passive_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (passive_ < 0 || ::bind(passive_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(passive_, 1) != 0 || ::getsockname(passive_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      closeFd(passive_);
      return reply("425 Cannot open a passive connection.");
    }
    return reply(extended ? extendedPassiveReply(ntohs(address.sin_port)) : passiveReply(address));
  }

  // Remembers where to connect; the connection itself is made by openData() once a transfer
  // starts. The old choice is dropped before the new one is checked, so after a refused PORT a
  // transfer gets 425.
  bool active(bool extended, const std::string& argument) {
    if (extendedOnly_) return reply("503 Only EPSV after EPSV ALL.");
    closeFd(passive_);
    activeTarget_.reset();
    const auto target = extended ? parseEprtArgument(argument) : parsePortArgument(argument);
    if (!target) return reply(extended ? "522 Network protocol not supported, use (1)." : "501 Malformed address.");
    if (!isAllowedActiveTarget(*target, peer_)) {
      event("conexão de dados para " + addressText(*target) + ":" + std::to_string(ntohs(target->sin_port)) +
            " recusada");
      return reply("500 Illegal PORT command.");
    }
    activeTarget_ = target;
    return reply("200 PORT command successful.");
  }

  bool dataChosen() const { return passive_ >= 0 || activeTarget_.has_value(); }

  // The data connection chosen by the last PASV, EPSV, PORT or EPRT; used once.
  int openData() {
    // Answers a connected non-blocking socket that the caller closes, or -1 on a time-out, a stop
    // or a failed connect.
    int data = -1;
    if (passive_ >= 0) {
      // One deadline covers all rounds, so connections from strangers, which are closed and
      // skipped, do not extend the wait.
      const auto deadline = Clock::now() + settings_.idleTimeout;
      while (data < 0) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || waitFor(passive_, POLLIN, stopFd_, left) != Wait::Ready) break;
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const int accepted =
            ::accept4(passive_, reinterpret_cast<sockaddr*>(&from), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
        // The client may have gone between poll and accept; the loop waits again with the time
        // left.
        if (accepted < 0) continue;
        // The ports are left out of the comparison because the client's data connection comes from
        // another port than its control connection.
        if (from.sin_addr.s_addr != peer_.sin_addr.s_addr) {
          // Only the client of this control connection may take its data.
          event("conexão de dados de " + addressText(from) + " recusada");
          ::close(accepted);
          continue;
        }
        data = accepted;
      }
      // Closed whether or not somebody came: the next transfer has to choose its data connection
      // again.
      closeFd(passive_);
    } else if (activeTarget_) {
      const sockaddr_in target = *activeTarget_;
      activeTarget_.reset();
      data = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      // A non-blocking connect usually reports EINPROGRESS. The socket then turns writable on
      // success and on failure alike, so SO_ERROR has to tell which it was.
      if (data >= 0 && ::connect(data, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        bool connected = false;
        if (errno == EINPROGRESS && waitFor(data, POLLOUT, stopFd_, settings_.idleTimeout) == Wait::Ready) {
          int problem = 0;
          socklen_t length = sizeof problem;
          connected = ::getsockopt(data, SOL_SOCKET, SO_ERROR, &problem, &length) == 0 && problem == 0;
        }
        if (!connected) closeFd(data);
      }
    }
    return data;
  }

  // 150, the data connection, the transfer, then 226 or the failure's reply. The transfer answers
  // an empty text when it worked, else its reply.
  template <typename Transfer>
  bool withData(Transfer transfer) {
    // A failed transfer does not end the control connection: the result is false only when a reply
    // cannot be sent. The transfer leaves `data` open, since it is shut down and closed here
    // before the final reply.
    if (!reply("150 Opening data connection.")) return false;
    int data = openData();
    if (data < 0) return reply("425 Cannot open data connection.");
    const std::string failure = transfer(data);
    ::shutdown(data, SHUT_WR);
    closeFd(data);
    return reply(failure.empty() ? "226 Transfer complete." : failure);
  }

  bool sendData(int data, const std::string& text) {
    return sendAll(data, text.data(), text.size(), stopFd_, settings_.idleTimeout);
  }

  bool refusedName(const std::string& name) {
    event("nome de arquivo recusado: " + quoted(name));
    return reply("553 File name not allowed.");
  }

  // Expects a name that passed isPlainName(); its callers test that first. The slash rule matches
  // the one PartialUpload::open() uses, so both name the same file.
  std::string pathOf(const std::string& name) const {
    return settings_.folder.empty() || settings_.folder.back() == '/' ? settings_.folder + name
                                                                      : settings_.folder + "/" + name;
  }

  bool listing(bool namesOnly) {
    if (!dataChosen()) return reply("425 Use PORT, EPRT, PASV or EPSV first.");
    std::string error;
    // The whole text is built before the 150 reply, so an unreadable folder is answered with 450
    // and the chosen data connection stays available.
    const std::vector<Entry> entries = listEntries(settings_.folder, error);
    if (!error.empty()) return reply("450 Folder unavailable.");
    const std::time_t now = std::time(nullptr);
    std::string text;
    for (const Entry& entry : entries)
      text += (namesOnly ? entry.name : listLine(entry.name, entry.folder, entry.size, entry.modified, now)) + "\r\n";
    return withData([&](int data) {
      return sendData(data, text) ? std::string() : std::string("426 Connection closed; transfer aborted.");
    });
  }

  bool retrieve(const std::string& name) {
    if (!isPlainName(name)) return refusedName(name);
    if (!dataChosen()) return reply("425 Use PORT, EPRT, PASV or EPSV first.");
    // The file is opened before the data connection, so a missing one gets 550 without a 150
    // first.
    const int file = ::open(pathOf(name).c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    // The check looks at the opened descriptor and not at the path again, so the file that was
    // checked is the one that is sent, even if the name is replaced meanwhile.
    if (file < 0 || ::fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
      if (file >= 0) ::close(file);
      return reply("550 File not available.");
    }
    const bool kept = withData([&](int data) {
      char chunk[kChunk];
      for (;;) {
        const ssize_t got = ::read(file, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::string("451 Cannot read the file.");
        if (got == 0) return std::string();
        if (!sendAll(data, chunk, static_cast<std::size_t>(got), stopFd_, settings_.idleTimeout))
          return std::string("426 Connection closed; transfer aborted.");
      }
    });
    ::close(file);
    // `file` is closed on each outcome, also when withData() never ran the transfer.
    return kept;
  }

  // Receives into a PartialUpload and gives the file its name once the client has closed the data
  // connection. If the data connection cannot be opened, the transfer does not run and the
  // destructor of `upload` removes the partial file.
  bool store(const std::string& name, bool append) {
    if (!isPlainName(name)) return refusedName(name);
    if (!dataChosen()) return reply("425 Use PORT, EPRT, PASV or EPSV first.");
    PartialUpload upload;
    std::string error;
    if (!upload.open(settings_.folder, name, append, error)) {
      event("envio de " + quoted(name) + " falhou: " + error);
      return reply("451 Cannot store the file.");
    }
    return withData([&](int data) {
      std::string failure;
      std::uint64_t received = 0;
      char chunk[kChunk];
      for (;;) {
        const Wait wait = waitFor(data, POLLIN, stopFd_, settings_.idleTimeout);
        if (wait != Wait::Ready) {
          failure = "426 Connection closed; transfer aborted.";
          break;
        }
        const ssize_t got = ::recv(data, chunk, sizeof chunk, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (got < 0) {
          failure = "426 Connection closed; transfer aborted.";
          break;
        }
        // In stream mode the end of the connection is the end of the file, so this is the one
        // place that commits. Time-out, stop and receive errors leave the loop without a commit,
        // and an existing file of that name stays as it was.
        if (got == 0) {
          if (!upload.commit(error)) failure = "451 Cannot store the file.";
          break;
        }
        if (!upload.write(chunk, static_cast<std::size_t>(got), error)) {
          failure = "451 Cannot store the file.";
          break;
        }
        received += static_cast<std::uint64_t>(got);
      }
      // A failed upload leaves nothing behind once the client hears of the failure.
      upload.discard();
      // `error` is filled by the file operations alone; when it is empty the network side broke
      // off, and the log says so.
      if (!failure.empty()) {
        event("envio de " + quoted(name) + " falhou: " + (error.empty() ? "transferência interrompida" : error));
      } else if (settings_.onStored) {
        struct stat info {};
        // The size on disk is preferred because it includes what an append started from: 500 bytes
        // added to 1000 report 1500, while `received` holds 500. The count serves when the file
        // can no longer be found. The callback runs on this connection's thread, before the 226
        // reply.
        const std::string line = settings_.onStored(
            name, ::stat(pathOf(name).c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : received);
        if (!line.empty()) event(line);
      }
      return failure;
    });
  }

  bool remove(const std::string& name) {
    if (!isPlainName(name)) return refusedName(name);
    struct stat info {};
    // lstat looks at the entry itself, so a symbolic link is deleted as a link, even one to a
    // folder; real folders are refused.
    if (::lstat(pathOf(name).c_str(), &info) != 0 || S_ISDIR(info.st_mode) || ::unlink(pathOf(name).c_str()) != 0)
      return reply("550 File not available.");
    return reply("250 File deleted.");
  }

  bool size(const std::string& name) {
    if (!isPlainName(name)) return refusedName(name);
    struct stat info {};
    // Follows links and takes regular files alone, as retrieve() does, so the number fits what
    // RETR would send.
    if (::stat(pathOf(name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return reply("550 File not available.");
    return reply("213 " + std::to_string(info.st_size));
  }

  int control_;
  const sockaddr_in peer_;
  const sockaddr_in local_;
  const ServerSettings& settings_;
  Guard& guard_;
  Slot& slot_;
  // The slot's eventfd, not the pipe the acceptor polls; a push-out and the server's stop both
  // arrive through it.
  const int stopFd_;
  const Clock::time_point loginDeadline_;
  // Bytes received but not yet handed out as lines.
  std::string buffer_;
  std::string user_;
  bool userGiven_ = false;
  bool loggedIn_ = false;
  // Stays true after another USER; it selects the wording when the connection is pushed out.
  bool everLoggedIn_ = false;
  bool extendedOnly_ = false;
  std::string folder_ = "/";
  // At most one of passive_ and activeTarget_ is set, because passive() and active() clear both
  // before choosing.
  int passive_ = -1;
  std::optional<sockaddr_in> activeTarget_;
};

}  // namespace

// Lives on the heap behind Server, so the threads can keep references to it while they run.
struct Server::State {
  ServerSettings settings;
  std::unique_ptr<Guard> guard;
  int listenFd = -1;
  // stop() writes to the second end; the acceptor polls the first.
  int stopPipe[2] = {-1, -1};
  std::uint16_t port = 0;
  std::atomic<bool> running{false};
  std::thread acceptor;
  // A list keeps its elements in place when others are added or erased, which the Slot references
  // held by running threads need.
  std::list<Slot> sessions;  // touched by the acceptor thread, and by stop() once it has ended

  // Serves a start() that failed half-way as well as stop(); descriptors still at -1 are skipped.
  void closeAll() {
    closeFd(listenFd);
    closeFd(stopPipe[0]);
    closeFd(stopPipe[1]);
  }

  // Joins before closing `wake` and erasing: the thread uses the slot up to its last statement,
  // and destroying a joinable std::thread would end the process.
  void reapFinished() {
    for (auto it = sessions.begin(); it != sessions.end();) {
      if (!it->done) {
        ++it;
        continue;
      }
      it->thread.join();
      closeFd(it->wake);
      it = sessions.erase(it);
    }
  }

  // One attempt without waiting, so a client that does not read cannot hold up the accepting
  // thread; the reply may get lost.
  static void refuse(int fd, const char* reply) {
    [[maybe_unused]] const ssize_t ignored = ::send(fd, reply, std::strlen(reply), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
  }

  // Room for one more connection from `address`: at a limit a connection gives way (see
  // makeRoom), and what is pushed out is logged. False when the newcomer is refused.
  bool makeRoomFor(const std::string& address) {
    // Limits configured as zero or less count as 1.
    const RoomLimits limits{std::max(1, settings.maxConnections), std::max(1, settings.maxPendingLogins),
                            std::max(1, settings.maxPendingLoginsPerAddress)};
    // A connection that logs in or starts a command meanwhile no longer gives way: choose again.
    for (int attempt = 0; attempt < 4; ++attempt) {
      // Filled in step with `occupants`, so the index makeRoom() answers finds the slot again.
      std::vector<Slot*> slots;
      std::vector<Occupant> occupants;
      for (Slot& slot : sessions) {
        const int stage = slot.stage;
        // Finished and pushed-out connections free their place at once, although their threads may
        // still be saying goodbye.
        if (slot.done || stage == Slot::kPushedOut) continue;
        slots.push_back(&slot);
        occupants.push_back({slot.address,
                             stage == Slot::kWaitingLogin ? Occupant::kWaiting
                             : stage == Slot::kIdle       ? Occupant::kIdle
                                                          : Occupant::kBusy,
                             slot.sinceTime()});
      }
      const Room room = makeRoom(occupants, address, limits);
      if (!room.admit) return false;
      if (!room.pushOut) return true;
      Slot& victim = *slots[*room.pushOut];
      // The stage as the snapshot saw it; the exchange succeeds only if nothing has changed since,
      // and otherwise the next round takes a new snapshot.
      int expected = occupants[*room.pushOut].kind == Occupant::kWaiting ? Slot::kWaitingLogin : Slot::kIdle;
      if (!victim.stage.compare_exchange_strong(expected, Slot::kPushedOut)) continue;
      victim.end();
      guard->log(std::string(expected == Slot::kWaitingLogin ? "conexão sem login de " : "conexão ociosa de ") +
                 victim.address + " encerrada para dar lugar a uma nova conexão de " + address);
      // The newcomer does not wait until the other connection has closed.
      return true;
    }
    // Four lost races in a row refuse the newcomer, so the acceptor cannot loop here for long.
    return false;
  }

  void acceptLoop() {
    for (;;) {
      pollfd fds[2] = {{listenFd, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
      // Wakes at least once a second, so that finished threads are joined and the refusal log gets
      // its tick without new clients.
      const int n = ::poll(fds, 2, 1000);
      reapFinished();
      guard->refusals.tick();
      if (n < 0 && errno != EINTR) return;
      if (n <= 0) continue;
      if (fds[1].revents != 0) return;
      sockaddr_in peer{};
      socklen_t length = sizeof peer;
      const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) continue;
      const std::string address = addressText(peer);
      // Comes before makeRoomFor(), so a blocked address cannot push out anybody's connection.
      if (guard->throttle.blocked(address)) {
        refuse(fd, "421 Too many failed logins, try again later.\r\n");
        guard->log("conexão de " + address + " recusada: muitos logins errados, tente mais tarde");
        continue;
      }
      if (!makeRoomFor(address)) {
        refuse(fd, "421 Too many connections, try again later.\r\n");
        guard->log("conexão de " + address + " recusada: conexões demais (no máximo " +
                   std::to_string(settings.maxConnections) + ")");
        continue;
      }
      sockaddr_in local{};
      length = sizeof local;
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
      // Added before the thread starts, because the thread works with a reference to this element.
      Slot& slot = sessions.emplace_back();
      slot.address = address;
      slot.touch();
      slot.wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
      if (slot.wake < 0) {
        sessions.pop_back();
        refuse(fd, "421 Service not available, try again later.\r\n");
        guard->log("conexão de " + address + " recusada: " + std::strerror(errno));
        continue;
      }
      slot.thread = std::thread([this, fd, peer, local, &slot] {
        // The Session is a temporary that ends with this statement, so its sockets are closed
        // before `done` is set.
        Session(fd, peer, local, settings, *guard, slot).run();
        slot.done = true;
      });
    }
  }
};

Server::Server() : state_(std::make_unique<State>()) {}

// Joins the threads before the state they refer to is destroyed.
Server::~Server() { stop(); }

// Checks folder and address before it touches the state. The guard is then built from the stored
// settings, the socket listens, and the thread starts last, when everything it reads is in place.
bool Server::start(const ServerSettings& settings, std::string& error) {
  State& s = *state_;
  if (s.running) {
    error = "o servidor FTP já está ativo";
    return false;
  }
  struct stat info {};
  if (::stat(settings.folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    error = "a pasta " + settings.folder + " não existe";
    return false;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(settings.port);
  if (::inet_pton(AF_INET, settings.bindAddress.c_str(), &address.sin_addr) != 1) {
    error = "endereço inválido: " + settings.bindAddress;
    return false;
  }
  s.settings = settings;
  s.guard = std::make_unique<Guard>(s.settings);
  // Done before the server listens, so no upload of its own sessions can be among the removed
  // files.
  removePartialUploads(settings.folder);
  const int one = 1;
  socklen_t length = sizeof address;
  s.listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (::pipe2(s.stopPipe, O_CLOEXEC | O_NONBLOCK) != 0 || s.listenFd < 0 ||
      ::setsockopt(s.listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
      ::bind(s.listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(s.listenFd, 16) != 0 ||
      ::getsockname(s.listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // The text is built before closeAll(), whose close calls may change errno.
    error = "não foi possível escutar em " + settings.bindAddress + ":" + std::to_string(settings.port) + " (" +
            std::strerror(errno) + ")";
    s.closeAll();
    return false;
  }
  // Read back from the socket: with a configured port 0 this is the one the system chose.
  s.port = ntohs(address.sin_port);
  s.running = true;
  s.acceptor = std::thread([&s] { s.acceptLoop(); });
  return true;
}

// The order matters: once the acceptor is joined nobody else touches the list. All sessions are
// then signalled before the first join, so they end side by side instead of one after the other.
// Without a running server the call does nothing.
void Server::stop() {
  State& s = *state_;
  if (!s.running) return;
  [[maybe_unused]] const ssize_t ignored = ::write(s.stopPipe[1], "x", 1);
  s.acceptor.join();
  for (Slot& slot : s.sessions) slot.end();
  for (Slot& slot : s.sessions) {
    slot.thread.join();
    closeFd(slot.wake);
  }
  s.sessions.clear();
  // After the last join, so that lines logged by ending sessions are still included.
  s.guard->refusals.flush();
  s.closeAll();
  s.running = false;
}

bool Server::running() const { return state_->running; }

// Zero until a start succeeds; stop() leaves the last value in place.
std::uint16_t Server::port() const { return state_->port; }

}  // namespace ftp
