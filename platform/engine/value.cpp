/*
 * Maps declared column types to field kinds and back, and converts a stored value to the type the
 * caller asks for. The conversions in Field go by what the value really holds; the column's kind
 * matters just for the text form in asString, which asBytes shares for numbers. NULL gives an
 * empty or zero result, while text that cannot be converted raises kConversionError. Dates are
 * kept as text and go through parseStoredDateTime for both display and asDateTime.
 */
#include "platform/engine/value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/engine/engine_error.h"
#include "platform/engine/name_case.h"

namespace engine {

namespace {

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// Lives as long as the program, so Field::value can return a reference even when there is no row.
const Value kNull{};

std::string formatFloat(double d) {
  char buf[64];
  // Fifteen digits hide binary rounding: 0.1 prints as 0.1, where seventeen would give
  // 0.10000000000000001. A whole number such as 2.0 prints as 2.
  std::snprintf(buf, sizeof buf, "%.15g", d);
  return buf;
}

}  // namespace

// Looks for parts of the type name, so VARCHAR(20) is found by CHAR and BIGINT by INT. The first
// match wins, which makes the order matter: DATETIME also contains DATE and TIME, and TIMESTAMP
// contains TIME, so the longer names are tested first.
FieldKind kindFromDeclaredType(std::string_view declaredType) {
  const std::string t = upperAscii(declaredType);
  if (t.empty()) return FieldKind::Unknown;
  if (contains(t, "CHAR")) return FieldKind::String;
  if (contains(t, "TEXT") || contains(t, "MEMO") || contains(t, "CLOB")) return FieldKind::Memo;
  if (contains(t, "BLOB") || contains(t, "GRAPHIC") || contains(t, "BINARY")) return FieldKind::Blob;
  if (contains(t, "BOOL")) return FieldKind::Boolean;
  if (contains(t, "TIMESTAMP") || contains(t, "DATETIME")) return FieldKind::Timestamp;
  if (contains(t, "DATE")) return FieldKind::Date;
  if (contains(t, "TIME")) return FieldKind::Time;
  if (contains(t, "INT") || contains(t, "AUTOINC")) return FieldKind::Integer;
  if (contains(t, "REAL") || contains(t, "FLOA") || contains(t, "DOUB") || contains(t, "NUMERIC") ||
      contains(t, "DECIMAL") || contains(t, "MONEY") || contains(t, "BCD"))
    return FieldKind::Float;
  return FieldKind::Unknown;
}

FieldKind kindFromValue(const Value& value) {
  // The numbers are the positions of the alternatives in Value and must change with them; NULL, at
  // 0, says nothing about the kind.
  switch (value.index()) {
    case 1:
      return FieldKind::Integer;
    case 2:
      return FieldKind::Float;
    case 3:
      return FieldKind::String;
    case 4:
      return FieldKind::Blob;
    default:
      return FieldKind::Unknown;
  }
}

// Each name given here must lead kindFromDeclaredType back to the same kind; Unknown gives empty
// text, which that function reads as Unknown again.
std::string declaredTypeForKind(FieldKind kind) {
  switch (kind) {
    case FieldKind::String:
      return "VARCHAR";
    case FieldKind::Memo:
      return "TEXT";
    case FieldKind::Integer:
      return "INTEGER";
    case FieldKind::Boolean:
      return "BOOLEAN";
    case FieldKind::Float:
      return "FLOAT";
    case FieldKind::Date:
      return "DATE";
    case FieldKind::Time:
      return "TIME";
    case FieldKind::Timestamp:
      return "TIMESTAMP";
    case FieldKind::Blob:
      return "BLOB";
    case FieldKind::Unknown:
      break;
  }
  return {};
}

int ResultSet::columnIndex(std::string_view name) const {
  const std::string wanted = upperAscii(name);
  // When two columns share a name, as in a join, the first one is found.
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (upperAscii(columns[i].name) == wanted) return static_cast<int>(i);
  return -1;
}

QDateTime parseStoredDateTime(std::string_view text) {
  const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed();
  for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm",
                             "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-dd"}) {
    const QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(format));
    if (dt.isValid()) return dt;
  }
  for (const char* format : {"HH:mm:ss", "HH:mm"}) {
    const QTime t = QTime::fromString(s, QString::fromLatin1(format));
    // A time without a date needs some valid day to make a valid QDateTime, so 14:30 becomes
    // 1899-12-30 14:30, on day zero of OLE Automation dates.
    if (t.isValid()) return QDateTime(QDate(1899, 12, 30), t);
  }
  return {};
}

const Value& Field::value() const { return value_ ? *value_ : kNull; }

std::string Field::asString() const {
  const Value& v = value();
  if (engine::isNull(v)) return {};
  if (const auto* i = std::get_if<std::int64_t>(&v)) {
    if (kind() == FieldKind::Boolean) return *i != 0 ? "True" : "False";
    return std::to_string(*i);
  }
  if (const auto* d = std::get_if<double>(&v)) return formatFloat(*d);
  if (const auto* b = std::get_if<Blob>(&v)) return b->bytes;
  const std::string& s = std::get<std::string>(v);
  if (kind() == FieldKind::Timestamp || kind() == FieldKind::Date || kind() == FieldKind::Time) {
    const QDateTime dt = parseStoredDateTime(s);
    // Text that is no date is shown as stored instead of failing.
    if (!dt.isValid()) return s;
    // The column's kind decides which part is shown: "2024-03-05 14:30:00" gives 14:30:00 in a
    // Time column and 05/03/2024 in a Date column.
    if (kind() == FieldKind::Time) return dt.time().toString(QStringLiteral("HH:mm:ss")).toStdString();
    const bool showTime = kind() == FieldKind::Timestamp && dt.time() != QTime(0, 0);
    return dt.toString(showTime ? QStringLiteral("dd/MM/yyyy HH:mm:ss") : QStringLiteral("dd/MM/yyyy")).toStdString();
  }
  return s;
}

std::int64_t Field::asLargeInt() const {
  const Value& v = value();
  if (engine::isNull(v)) return 0;
  if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
  // Rounds to the nearest integer with halves away from zero: 2.5 gives 3 and -2.5 gives -3.
  if (const auto* d = std::get_if<double>(&v)) return static_cast<std::int64_t>(std::llround(*d));
  const std::string text = std::holds_alternative<Blob>(v) ? std::get<Blob>(v).bytes : std::get<std::string>(v);
  std::int64_t out = 0;
  std::size_t start = 0, end = text.size();
  while (start < end && text[start] == ' ') ++start;
  while (end > start && text[end - 1] == ' ') --end;
  const char* first = text.data() + start;
  // from_chars does not accept a plus sign, so it is stepped over here; " +42 " gives 42.
  if (start < end && text[start] == '+') ++first;
  auto [ptr, ec] = std::from_chars(first, text.data() + end, out);
  // The number must fill the trimmed text: "12a" stops early, and empty text or a value beyond 64
  // bits sets an error code.
  if (ec != std::errc() || ptr != text.data() + end || first == text.data() + end) {
    const std::string lowered = upperAscii(text);
    if (lowered == "TRUE") return 1;
    if (lowered == "FALSE") return 0;
    throw EngineError(kConversionError, "'" + text + "' is not a valid integer value");
  }
  return out;
}

double Field::asFloat() const {
  const Value& v = value();
  if (engine::isNull(v)) return 0;
  if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&v)) return *d;
  const std::string text = std::holds_alternative<Blob>(v) ? std::get<Blob>(v).bytes : std::get<std::string>(v);
  try {
    std::size_t used = 0;
    const double d = std::stod(text, &used);
    // stod accepts a number followed by other text, so the used length must cover everything. Its
    // own exceptions for bad or out-of-range text are swallowed below, and both cases end in the
    // same EngineError.
    if (used == text.size()) return d;
  } catch (const std::exception&) {
  }
  throw EngineError(kConversionError, "'" + text + "' is not a valid floating point value");
}

bool Field::asBoolean() const {
  const Value& v = value();
  if (engine::isNull(v)) return false;
  if (const auto* s = std::get_if<std::string>(&v)) {
    const std::string u = upperAscii(*s);
    if (u == "TRUE") return true;
    // Empty text counts as false here, although asLargeInt would throw for it.
    if (u == "FALSE" || u.empty()) return false;
  }
  // Other text, numbers and blobs go through the integer conversion, rounding included: 0.4
  // becomes 0 and so false.
  return asLargeInt() != 0;
}

QDateTime Field::asDateTime() const {
  const Value& v = value();
  if (engine::isNull(v)) return {};
  if (const auto* s = std::get_if<std::string>(&v)) {
    const QDateTime dt = parseStoredDateTime(*s);
    if (dt.isValid()) return dt;
    throw EngineError(kConversionError, "'" + *s + "' is not a valid date and time");
  }
  throw EngineError(kConversionError, "Field '" + name() + "' does not hold a date and time");
}

std::string Field::asBytes() const {
  const Value& v = value();
  if (const auto* b = std::get_if<Blob>(&v)) return b->bytes;
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (engine::isNull(v)) return {};
  // Numbers are given as the bytes of their displayed text, so the integer 5 gives "5".
  return asString();
}

}  // namespace engine
