/*
 * Turns the protocol's structs into payload bytes and back. Each encoder feeds its fields to a
 * Writer, which starts with the type byte, and the matching decoder pulls them from a Reader in
 * the same order. No field carries a name or number, so a change to the order or width on one side
 * must be made on the other too. Decoders finish with Reader::end, which refuses leftover bytes.
 * The frame length is handled apart from the payload, by frameHeader and frameLength.
 */
#include "wire_protocol.h"

#include <bit>
#include <cstring>

namespace engine::server::wire {

namespace {

// These numbers travel in the message ahead of each value, so both ends must agree on them.
enum ValueTag : std::uint8_t { kNullTag = 0, kIntegerTag = 1, kFloatTag = 2, kTextTag = 3, kBlobTag = 4 };

// Appends fields to one growing buffer, integers with the highest byte first whatever the
// machine's own order: u32(258) adds 00 00 01 02.
class Writer {
 public:
  explicit Writer(MessageType type) { out_.push_back(static_cast<char>(type)); }

  void u8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void u32(std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out_.push_back(static_cast<char>((v >> shift) & 0xFF));
  }
  void u64(std::uint64_t v) {
    for (int shift = 56; shift >= 0; shift -= 8) out_.push_back(static_cast<char>((v >> shift) & 0xFF));
  }
  void i64(std::int64_t v) { u64(static_cast<std::uint64_t>(v)); }
  void bytes(std::string_view s) {
    u32(static_cast<std::uint32_t>(s.size()));
    out_.append(s);
  }
  // A tag byte, then the content: eight bytes for a number, a length and the bytes for text or a
  // blob. Null is the tag alone, so one byte is the smallest value, which the decoders' count
  // checks rely on.
  void value(const Value& v) {
    if (const auto* n = std::get_if<std::int64_t>(&v)) {
      u8(kIntegerTag);
      i64(*n);
    } else if (const auto* d = std::get_if<double>(&v)) {
      u8(kFloatTag);
      // The double's bit pattern is sent, not a rounded text form, so it arrives exactly as it
      // was.
      u64(std::bit_cast<std::uint64_t>(*d));
    } else if (const auto* s = std::get_if<std::string>(&v)) {
      u8(kTextTag);
      bytes(*s);
    } else if (const auto* b = std::get_if<Blob>(&v)) {
      u8(kBlobTag);
      bytes(b->bytes);
    } else {
      u8(kNullTag);
    }
  }
  // Moves the buffer out, so this is the writer's last call.
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

// Walks a payload it does not own, so the viewed bytes must outlive it. pos_ never passes the end:
// each read calls need before it advances.
class Reader {
 public:
  // messageType throws on an empty payload, so the type byte is there to be skipped.
  Reader(std::string_view payload, MessageType expected) : in_(payload) {
    if (messageType(payload) != expected) throw ProtocolError("unexpected message type");
    pos_ = 1;
  }

  std::uint8_t u8() {
    need(1);
    return static_cast<std::uint8_t>(in_[pos_++]);
  }
  std::uint32_t u32() {
    need(4);
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(in_[pos_++]);
    return v;
  }
  std::uint64_t u64() {
    need(8);
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | static_cast<unsigned char>(in_[pos_++]);
    return v;
  }
  std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
  std::string bytes() {
    const std::uint32_t n = u32();
    // Checked before the copy, because substr would quietly return a shorter string.
    need(n);
    std::string s(in_.substr(pos_, n));
    pos_ += n;
    return s;
  }
  Value value() {
    switch (u8()) {
      case kNullTag:
        return Value();
      case kIntegerTag:
        return Value(i64());
      case kFloatTag:
        return Value(std::bit_cast<double>(u64()));
      case kTextTag:
        return Value(bytes());
      case kBlobTag:
        return Value(Blob{bytes()});
      default:
        throw ProtocolError("unknown value tag");
    }
  }
  // A count of items that each take at least minBytes; a count the payload cannot hold is garbage.
  std::size_t count(std::size_t minBytes) {
    const std::uint64_t n = u64();
    // Dividing the bytes left avoids the overflow that n * minBytes could have. With 30 bytes left
    // and minBytes 3, a count of 11 is refused. A minBytes of 0 skips the check, leaving it to the
    // caller.
    if (minBytes > 0 && n > (in_.size() - pos_) / minBytes) throw ProtocolError("count larger than the message");
    return static_cast<std::size_t>(n);
  }
  void end() const {
    if (pos_ != in_.size()) throw ProtocolError("trailing bytes after the message");
  }

 private:
  void need(std::size_t n) const {
    // The subtraction cannot wrap since pos_ is at most the size, whereas pos_ + n might.
    if (n > in_.size() - pos_) throw ProtocolError("message cut short");
  }

  std::string_view in_;
  std::size_t pos_ = 0;
};

}  // namespace

std::string encodeLogin(const LoginRequest& request) {
  Writer w(MessageType::Login);
  w.u32(request.version);
  w.bytes(request.user);
  w.bytes(request.password);
  w.bytes(request.sessionName);
  return w.take();
}

std::string encodeExecute(const ExecuteRequest& request) {
  Writer w(MessageType::Execute);
  w.bytes(request.database);
  w.bytes(request.sql);
  w.u64(request.params.size());
  for (const auto& p : request.params) w.value(p);
  return w.take();
}

std::string encodeResult(const ResultSet& result) {
  Writer w(MessageType::Result);
  w.u64(result.columns.size());
  for (const auto& c : result.columns) {
    w.bytes(c.name);
    w.bytes(c.declaredType);
    w.u8(static_cast<std::uint8_t>(c.kind));
  }
  w.u64(result.rows.size());
  // Rows carry no cell count of their own, so each must yield exactly one value per column: a
  // short row is filled with nulls and extra cells are left out.
  for (const auto& row : result.rows)
    for (std::size_t i = 0; i < result.columns.size(); ++i) w.value(i < row.size() ? row[i] : Value());
  w.i64(result.rowsAffected);
  w.i64(result.lastInsertId);
  return w.take();
}

std::string encodeError(const ErrorReply& error) {
  Writer w(MessageType::Error);
  // A negative number keeps its bits through the cast, and decodeError casts it back.
  w.u32(static_cast<std::uint32_t>(error.number));
  w.bytes(error.text);
  w.bytes(error.tableName);
  w.bytes(error.indexName);
  w.bytes(error.databaseFolder);
  return w.take();
}

std::string encodeBare(MessageType type) { return std::string(1, static_cast<char>(type)); }

MessageType messageType(std::string_view payload) {
  if (payload.empty()) throw ProtocolError("empty message");
  const auto type = static_cast<MessageType>(static_cast<unsigned char>(payload[0]));
  switch (type) {
    case MessageType::Login:
    case MessageType::Execute:
    case MessageType::Ping:
    case MessageType::Logout:
    case MessageType::LoginAccepted:
    case MessageType::Result:
    case MessageType::Error:
    case MessageType::Pong:
    case MessageType::Working:
      return type;
  }
  // Reached for a byte that matches no enumerator. Having no default in the switch lets compilers
  // warn when a new type is not listed.
  throw ProtocolError("unknown message type");
}

LoginRequest decodeLogin(std::string_view payload) {
  Reader r(payload, MessageType::Login);
  LoginRequest out;
  out.version = r.u32();
  out.user = r.bytes();
  out.password = r.bytes();
  out.sessionName = r.bytes();
  r.end();
  return out;
}

ExecuteRequest decodeExecute(std::string_view payload) {
  Reader r(payload, MessageType::Execute);
  ExecuteRequest out;
  out.database = r.bytes();
  out.sql = r.bytes();
  // A parameter takes at least its tag byte.
  const std::size_t n = r.count(1);
  // Checked before the reserve, since a one-byte null in the message grows into a whole Value in
  // memory.
  if (n > kMaxParameters)
    throw LimitError("a request of " + std::to_string(n) + " parameters (at most " + std::to_string(kMaxParameters) +
                     ")");
  out.params.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.params.push_back(r.value());
  r.end();
  return out;
}

ResultSet decodeResult(std::string_view payload) {
  Reader r(payload, MessageType::Result);
  ResultSet out;
  // A column takes at least 9 bytes: two 4-byte lengths and the kind.
  const std::size_t columns = r.count(9);
  out.columns.resize(columns);
  for (auto& c : out.columns) {
    c.name = r.bytes();
    c.declaredType = r.bytes();
    const std::uint8_t kind = r.u8();
    // Must come before the cast, and relies on Blob being the highest kind.
    if (kind > static_cast<std::uint8_t>(FieldKind::Blob)) throw ProtocolError("unknown field kind");
    c.kind = static_cast<FieldKind>(kind);
  }
  // A row takes at least one tag byte per column.
  const std::size_t rows = r.count(columns);
  // Without columns the count above went unchecked, and rows of no bytes could be announced
  // without end.
  if (columns == 0 && rows != 0) throw ProtocolError("rows without columns");
  // Rows are added as they decode, so the memory follows the bytes present, not the count.
  for (std::size_t n = 0; n < rows; ++n) {
    Row& row = out.rows.emplace_back();
    row.reserve(columns);
    for (std::size_t i = 0; i < columns; ++i) row.push_back(r.value());
  }
  out.rowsAffected = r.i64();
  out.lastInsertId = r.i64();
  r.end();
  return out;
}

ErrorReply decodeError(std::string_view payload) {
  Reader r(payload, MessageType::Error);
  ErrorReply out;
  out.number = static_cast<std::int32_t>(r.u32());
  out.text = r.bytes();
  out.tableName = r.bytes();
  out.indexName = r.bytes();
  out.databaseFolder = r.bytes();
  r.end();
  return out;
}

// Highest byte first: a payload of 300 bytes gives 00 00 01 2C.
std::string frameHeader(std::size_t payloadSize) {
  const auto n = static_cast<std::uint32_t>(payloadSize);
  return std::string{static_cast<char>(n >> 24), static_cast<char>((n >> 16) & 0xFF),
                     static_cast<char>((n >> 8) & 0xFF), static_cast<char>(n & 0xFF)};
}

// Each byte is widened before its shift, as a plain int would overflow for a top byte of 0x80 or
// more. 00 00 01 2C gives 256 + 44 = 300.
std::uint32_t frameLength(const unsigned char header[4]) {
  return (std::uint32_t{header[0]} << 24) | (std::uint32_t{header[1]} << 16) | (std::uint32_t{header[2]} << 8) |
         std::uint32_t{header[3]};
}

}  // namespace engine::server::wire
