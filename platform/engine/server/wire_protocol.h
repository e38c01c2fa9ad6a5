#pragma once
// The messages between a remote session and the server, and their byte form. Every message is
// one frame: a 4-byte big-endian length and that many payload bytes; the payload starts with the
// message type. Decoding checks every length against the bytes present and throws
// ProtocolError on anything else, so a garbled frame can never read past its end.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "value.h"

namespace engine::server::wire {

inline constexpr std::uint32_t kProtocolVersion = 1;
// A frame before the login is small; afterwards it may carry a blob of up to SQLite's limit.
inline constexpr std::size_t kMaxLoginFrame = 64 * 1024;
inline constexpr std::size_t kMaxFrame = 1024u * 1024u * 1024u;
// The most parameters one request may carry: SQLite's own limit for one statement, so that a
// request cannot make the server build millions of empty values.
inline constexpr std::size_t kMaxParameters = 32766;

enum class MessageType : std::uint8_t {
  // client to server
  Login = 1,
  Execute = 2,
  Ping = 3,
  Logout = 4,
  // server to client
  LoginAccepted = 10,
  Result = 11,
  Error = 12,
  Pong = 13,
  Working = 14,  // the request is still running; sent while it takes longer than a moment
};

class ProtocolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// A well-formed message beyond a limit of the protocol (the framing is intact).
class LimitError : public ProtocolError {
 public:
  using ProtocolError::ProtocolError;
};

struct LoginRequest {
  std::uint32_t version = kProtocolVersion;
  std::string user;
  std::string password;
  std::string sessionName;
};

struct ExecuteRequest {
  std::string database;
  std::string sql;
  std::vector<Value> params;
};

struct ErrorReply {
  std::int32_t number = 0;
  std::string text;
  std::string tableName;
  std::string indexName;
  std::string databaseFolder;
};

std::string encodeLogin(const LoginRequest& request);
std::string encodeExecute(const ExecuteRequest& request);
std::string encodeResult(const ResultSet& result);
std::string encodeError(const ErrorReply& error);
// A message that is its type alone (Ping, Logout, LoginAccepted, Pong, Working).
std::string encodeBare(MessageType type);

// The type of a payload; throws ProtocolError for an empty payload or an unknown type.
MessageType messageType(std::string_view payload);
// Each decoder takes the whole payload (type byte included) and throws ProtocolError when the
// payload is not exactly one message of that type.
LoginRequest decodeLogin(std::string_view payload);
ExecuteRequest decodeExecute(std::string_view payload);
ResultSet decodeResult(std::string_view payload);
ErrorReply decodeError(std::string_view payload);

// The 4-byte frame header for a payload of that size.
std::string frameHeader(std::size_t payloadSize);
// The payload size a header announces.
std::uint32_t frameLength(const unsigned char header[4]);

}  // namespace engine::server::wire
