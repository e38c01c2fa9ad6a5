#pragma once
// Values, columns and result sets as the engine hands them out, and Field, the typed view of
// one value that queries and tables give by field name.
#include <QDateTime>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

struct Blob {
  std::string bytes;
  bool operator==(const Blob&) const = default;
};

// NULL, integer, floating point, text (UTF-8) or raw bytes.
using Value = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

inline bool isNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }

// What a column holds, from its declared type. String is the fixed-width text type (VARCHAR,
// CHAR); Memo is free text (MEMO, TEXT).
enum class FieldKind { Unknown, String, Memo, Integer, Boolean, Float, Date, Time, Timestamp, Blob };

FieldKind kindFromDeclaredType(std::string_view declaredType);
// The kind of a column without a declared type (an expression), from one of its values.
FieldKind kindFromValue(const Value& value);
// A declared type that gives a column of that kind back (for copies of results).
std::string declaredTypeForKind(FieldKind kind);

struct Column {
  std::string name;
  std::string declaredType;  // empty for expressions
  FieldKind kind = FieldKind::Unknown;
};

using Row = std::vector<Value>;

struct ResultSet {
  std::vector<Column> columns;
  std::vector<Row> rows;
  std::int64_t rowsAffected = 0;
  std::int64_t lastInsertId = 0;

  // Index of a column by name, ignoring letter case; -1 when absent.
  int columnIndex(std::string_view name) const;
};

// One value of the current row, read as the caller needs it. A field read where there is no
// current row is NULL. The view is valid until the cursor moves or the data set closes.
class Field {
 public:
  Field(const Column& column, const Value* value) : column_(&column), value_(value) {}

  const std::string& name() const { return column_->name; }
  FieldKind kind() const { return column_->kind; }
  const Value& value() const;
  bool isNull() const { return engine::isNull(value()); }

  // Text as the program shows it: numbers in decimal, flags "True"/"False", dates as
  // DD/MM/YYYY (with HH:MM:SS unless the time is midnight), NULL as empty text.
  std::string asString() const;
  // Throw EngineError when the value is not a number.
  std::int64_t asLargeInt() const;
  int asInteger() const { return static_cast<int>(asLargeInt()); }
  double asFloat() const;
  bool asBoolean() const;
  // Invalid QDateTime for NULL; throws when the text is not a date.
  QDateTime asDateTime() const;
  // The raw bytes of a blob or text; empty for NULL.
  std::string asBytes() const;

 private:
  const Column* column_;
  const Value* value_;
};

// Parses "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS[.zzz]]" (a "T" allowed instead of the blank) and
// "HH:MM[:SS]"; invalid QDateTime when the text is none of these.
QDateTime parseStoredDateTime(std::string_view text);

}  // namespace engine
