/*
 * Turns each SQL request into one frame out and one answer back over a single TLS channel, which
 * callers' threads share with a background ping thread. exchangeMutex_ is held from sending a
 * request until its answer is in, so answers cannot be mixed up, and it also guards lastExchange_,
 * from which the ping thread sees how long the link has been idle. A null channel_ is what marks
 * the link as broken: requests then fail at once and the ping thread ends. pingMutex_ guards only
 * the stop flag.
 */
#include "platform/engine/server/remote_session.h"

#include "platform/engine/engine_error.h"
#include "platform/engine/server/remote_errors.h"
#include "platform/engine/server/wire_protocol.h"

namespace engine::server {

namespace {

EngineError errorFromReply(const wire::ErrorReply& reply) {
  EngineError::Details details{reply.tableName, reply.indexName, reply.databaseFolder};
  return EngineError(reply.number, reply.text, std::move(details));
}

}  // namespace

// The base takes its name before settings is moved from, because bases are initialised ahead of
// members.
RemoteSession::RemoteSession(RemoteSettings settings) : Session(settings.sessionName), settings_(std::move(settings)) {}

RemoteSession::~RemoteSession() {
  deactivate();
  // A std::thread destroyed while still joinable ends the process, so the ping thread is joined
  // here whatever deactivate() did; a second stop does nothing.
  stopPing();
}

void RemoteSession::doActivate() {
  if (!settings_.encrypted)
    throw EngineError(kNotEncrypted,
                      "Remote sessions to the database server at '" + settings_.host + "' are always encrypted");
  const auto timeout = std::chrono::seconds(settings_.timeoutSeconds > 0 ? settings_.timeoutSeconds : 1);
  const std::string where = "'" + settings_.host + "'";
  try {
    if (!context_) {
      preSharedKey_ = derivePreSharedKey(settings_.encryptionPassword);
      context_ = makeClientContext(preSharedKey_);
    }
    // One deadline is shared by the socket connect, handshake and login: with a time-out of 30 s,
    // 10 s spent connecting leave 20 s for the rest.
    const auto deadline = deadlineIn(timeout);
    auto channel =
        std::make_unique<TlsChannel>(connectTcp(settings_.host, settings_.port, deadline), context_.get(), false);
    channel->handshake(deadline);
    wire::LoginRequest login{wire::kProtocolVersion, settings_.user, settings_.password, settings_.sessionName};
    channel->writeFrame(wire::encodeLogin(login), deadline);
    const std::string reply = channel->readFrame(wire::kMaxLoginFrame, deadline);
    switch (wire::messageType(reply)) {
      case wire::MessageType::LoginAccepted:
        break;
      case wire::MessageType::Error: {
        const auto error = wire::decodeError(reply);
        throw EngineError(kLoginRefused, "The database server at " + where + " refused the login: " + error.text);
      }
      default:
        throw wire::ProtocolError("unexpected answer to the login");
    }
    // From now on each answer is awaited inside its read, within the same time-out.
    channel->waitInsideReads(timeout);
    // The channel is local until the login has succeeded, so a failed attempt closes its own
    // socket and leaves channel_ as it was.
    std::lock_guard lock(exchangeMutex_);
    channel_ = std::move(channel);
    lastExchange_ = Clock::now();
  } catch (const ChannelError& e) {
    throw EngineError(kCannotConnect,
                      "A connection to the database server at " + where + " cannot be established (" + e.what() + ")");
  } catch (const wire::ProtocolError& e) {
    throw EngineError(kCannotConnect,
                      "A connection to the database server at " + where + " cannot be established (" + e.what() + ")");
  }
  if (settings_.pingEnabled && settings_.pingIntervalSeconds > 0) {
    // A ping thread that ended by itself on a broken link is still joinable, and assigning over it
    // would end the process.
    stopPing();
    {
      std::lock_guard lock(pingMutex_);
      pingStop_ = false;
    }
    pingThread_ = std::thread([this] { pingLoop(); });
  }
}

void RemoteSession::doDeactivate() {
  // Before the lock: the ping thread takes exchangeMutex_ too, so joining it with the mutex held
  // could deadlock.
  stopPing();
  std::lock_guard lock(exchangeMutex_);
  if (!channel_) return;
  try {
    channel_->writeFrame(wire::encodeBare(wire::MessageType::Logout), deadlineIn(std::chrono::seconds(1)));
  } catch (const ChannelError&) {
  }
  channel_->close();
  channel_.reset();
}

void RemoteSession::stopPing() {
  {
    std::lock_guard lock(pingMutex_);
    pingStop_ = true;
  }
  pingWake_.notify_all();
  if (pingThread_.joinable()) pingThread_.join();
}

// The caller holds exchangeMutex_.
void RemoteSession::breakLink() {
  if (!channel_) return;
  channel_->close();
  channel_.reset();
}

std::string RemoteSession::exchange(const std::string& request) {
  if (!channel_) throw lostConnectionError(settings_.host);
  const auto silence = std::chrono::seconds(settings_.timeoutSeconds > 0 ? settings_.timeoutSeconds : 1);
  try {
    channel_->writeFrame(request, deadlineIn(silence));
    for (;;) {
      // Each Working frame renews the wait: with a time-out of 30 s and such a frame after 20 s,
      // the answer may take until second 50.
      const auto deadline = deadlineIn(silence);
      channel_->awaitReadable(deadline);
      std::string reply = channel_->readFrame(wire::kMaxFrame, deadline);
      if (wire::messageType(reply) == wire::MessageType::Working) continue;
      lastExchange_ = Clock::now();
      return reply;
    }
  } catch (const ChannelError&) {
  } catch (const wire::ProtocolError&) {
  }
  // The channel cannot be kept: a late or half-read answer would be taken for the answer to the
  // next request.
  breakLink();
  throw lostConnectionError(settings_.host);
}

ResultSet RemoteSession::doExecute(const std::string& database, const std::string& sql,
                                   const std::vector<Value>& params) {
  const std::string request = wire::encodeExecute({database, sql, params});
  std::lock_guard lock(exchangeMutex_);
  const std::string reply = exchange(request);
  try {
    switch (wire::messageType(reply)) {
      case wire::MessageType::Result:
        return wire::decodeResult(reply);
      case wire::MessageType::Error:
        // An error the server reports leaves the link up, unlike an answer that cannot be decoded.
        throw errorFromReply(wire::decodeError(reply));
      default:
        break;
    }
  } catch (const wire::ProtocolError&) {
  }
  breakLink();
  throw lostConnectionError(settings_.host);
}

void RemoteSession::pingLoop() {
  const auto interval =
      std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(settings_.pingIntervalSeconds));
  Clock::duration sleep = interval;
  std::unique_lock wait(pingMutex_);
  while (!pingStop_) {
    pingWake_.wait_for(wait, sleep);
    if (pingStop_) return;
    // Released during the ping, so that stopPing can set the flag meanwhile; its join then waits
    // for the exchange to end.
    wait.unlock();
    {
      std::lock_guard lock(exchangeMutex_);
      if (!channel_) return;
      const auto idle = Clock::now() - lastExchange_;
      if (idle >= interval) {
        try {
          if (wire::messageType(exchange(wire::encodeBare(wire::MessageType::Ping))) != wire::MessageType::Pong)
            breakLink();
        } catch (const EngineError&) {
          return;  // the link is broken; the next request reports it
        } catch (const wire::ProtocolError&) {
          breakLink();
        }
        sleep = interval;
      } else {
        // With an interval of 60 s and the last exchange 45 s ago, it sleeps 15 s more. An early
        // wake-up merely recomputes this.
        sleep = interval - idle;
      }
    }
    wait.lock();
  }
}

}  // namespace engine::server
