// The byte form of the messages between remote sessions and the server.
#include "platform/engine/server/wire_protocol.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::server::wire;

namespace {

TEST(WireProtocol, ResultKeepsEveryValueKindAndColumn) {
  ResultSet rs;
  // The last column has an empty declared type and an unknown kind, which must survive as they
  // are.
  rs.columns = {{"id", "INTEGER", FieldKind::Integer},
                {"nome", "VARCHAR(40)", FieldKind::String},
                {"valor", "FLOAT", FieldKind::Float},
                {"foto", "BLOB", FieldKind::Blob},
                {"vazio", "", FieldKind::Unknown}};
  // The blob is given its length because it starts with a zero byte, where a plain C string would
  // end. In the second row, 1 << 62 does not fit in 32 bits, and the empty text and empty blob
  // must come back as themselves, not as the null value beside them.
  rs.rows = {{Value(std::int64_t{-5}), Value(std::string("Jos\xC3\xA9")), Value(2.5),
              Value(Blob{std::string("\0\x01\xFF", 3)}), Value()},
             {Value(std::int64_t{1} << 62), Value(std::string()), Value(-0.125), Value(Blob{}), Value()}};
  rs.rowsAffected = 7;
  rs.lastInsertId = 42;
  const ResultSet back = decodeResult(encodeResult(rs));
  ASSERT_EQ(back.columns.size(), rs.columns.size());
  for (std::size_t i = 0; i < rs.columns.size(); ++i) {
    EXPECT_EQ(back.columns[i].name, rs.columns[i].name);
    EXPECT_EQ(back.columns[i].declaredType, rs.columns[i].declaredType);
    EXPECT_EQ(back.columns[i].kind, rs.columns[i].kind);
  }
  EXPECT_EQ(back.rows, rs.rows);
  EXPECT_EQ(back.rowsAffected, 7);
  EXPECT_EQ(back.lastInsertId, 42);
}

TEST(WireProtocol, RequestsAndErrorsRoundTrip) {
  const ExecuteRequest ex{"zaltor", "INSERT INTO t VALUES (?1, ?2)", {Value(std::int64_t{3}), Value(Blob{"abc"})}};
  const ExecuteRequest exBack = decodeExecute(encodeExecute(ex));
  EXPECT_EQ(exBack.database, ex.database);
  EXPECT_EQ(exBack.sql, ex.sql);
  EXPECT_EQ(exBack.params, ex.params);

  const LoginRequest login{kProtocolVersion, "zaltor", "p\xC3\xA1ss", "sesClient_PC1"};
  const LoginRequest loginBack = decodeLogin(encodeLogin(login));
  EXPECT_EQ(loginBack.user, login.user);
  EXPECT_EQ(loginBack.password, login.password);
  EXPECT_EQ(loginBack.sessionName, login.sessionName);

  // Every field has a different value, so two fields swapped on the way would show.
  const ErrorReply error{9729, "Duplicate key", "tab_x", "PRIMARY", "/dados/Data"};
  const ErrorReply errorBack = decodeError(encodeError(error));
  EXPECT_EQ(errorBack.number, 9729);
  EXPECT_EQ(errorBack.text, error.text);
  EXPECT_EQ(errorBack.tableName, "tab_x");
  EXPECT_EQ(errorBack.indexName, "PRIMARY");
  EXPECT_EQ(errorBack.databaseFolder, "/dados/Data");

  // Four different bytes: if only one of the two functions changed its byte order, the length
  // would come back as 0x04030201.
  const std::string header = frameHeader(0x01020304);
  EXPECT_EQ(frameLength(reinterpret_cast<const unsigned char*>(header.data())), 0x01020304u);
}

TEST(WireProtocol, GarbledPayloadsAreRefused) {
  ResultSet rs;
  rs.columns = {{"a", "INTEGER", FieldKind::Integer}};
  rs.rows = {{Value(std::int64_t{1})}};
  const std::string good = encodeResult(rs);

  // A bare message followed by a count with no data behind it.
  std::string hugeCount = encodeBare(MessageType::Result);
  hugeCount += std::string("\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8);
  std::string badTag = good;
  // Counted from the end: two closing numbers of 8 bytes each, then the single integer value, 1
  // tag byte and 8 of data, which puts the tag at size - 25. Another value in the row or another
  // field at the end of the message would move it.
  badTag[good.size() - 8 - 8 - 9] = 9;  // the value's tag byte
  std::string longString = encodeBare(MessageType::Login);
  // Four bytes of version, then a string length of 0xFFFFFFFF with nothing after it. The explicit
  // 8 keeps the leading zero bytes.
  longString += std::string("\x00\x00\x00\x01\xFF\xFF\xFF\xFF", 8);

  const struct {
    const char* what;
    std::string payload;
  } cases[] = {
      {"empty", ""},
      {"unknown type", "\x63"},
      {"cut short", good.substr(0, good.size() - 3)},
      {"trailing bytes", good + "x"},
      {"count beyond the message", hugeCount},
      {"unknown value tag", badTag},
      {"string beyond the message", longString},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Only `longString` goes to decodeLogin; the size is checked first because one payload is
    // empty. Any exception other than ProtocolError, such as a failed allocation from believing a
    // count, fails the case.
    EXPECT_THROW(
        {
          if (c.payload.size() > 1 && c.payload[0] == static_cast<char>(MessageType::Login))
            decodeLogin(c.payload);
          else
            decodeResult(c.payload);
        },
        ProtocolError);
  }
  EXPECT_THROW(decodeLogin(good), ProtocolError);  // a message of another type
}

}  // namespace
