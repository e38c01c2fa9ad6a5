/*
 * Opens a SQLite database with the engine's settings, runs statements on it and turns SQLite's
 * errors into EngineError. query() works through a PreparedStatement: prepare, bind, step through
 * the rows, reset, finalise. After restrictTo(), preparing a statement passes two checks: the
 * authorizer callback asks decideAccess() about single actions, then the PreparedStatement
 * constructor asks decideStatement() about the text. The callback leaves its reason in denial_ for
 * fail() to report. Only deferDurability() takes the mutex itself; for the rest, locking is the
 * caller's part.
 */
#include "platform/engine/sqlite_connection.h"

#include "platform/engine/access_rules.h"
#include "platform/engine/dialect.h"
#include "platform/engine/engine_error.h"

namespace engine {

SqliteConnection::SqliteConnection(const std::string& path, std::string folder) : folder_(std::move(folder)) {
  const int rc =
      sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the message and must be closed; it
    // is null only when memory ran out. The text is copied before the close frees it.
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw errorFromSqlite(rc, message + " (" + path + ")", folder_);
  }
  sqlite3_extended_result_codes(db_, 1);
  // A locked database is retried for up to 10 seconds before SQLite reports it as busy.
  sqlite3_busy_timeout(db_, 10000);
  try {
    // WAL lets readers and a writer work at once; FULL sync keeps every committed row.
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
  } catch (...) {
    // The destructor does not run for a constructor that throws, so the handle is closed here.
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

SqliteConnection::~SqliteConnection() {
  // Unlike sqlite3_close, this form accepts statements that are not yet finalised and puts off the
  // real close until they are.
  if (db_) sqlite3_close_v2(db_);
}

void SqliteConnection::restrictTo(unsigned rights) {
  restricted_ = true;
  rights_ = rights;
  // SQLite takes a plain function pointer, so the lambda captures nothing and gets the object as
  // its first argument. That pointer stays valid because the connection can be neither copied nor
  // moved.
  sqlite3_set_authorizer(
      db_,
      [](void* self, int action, const char* a, const char* b, const char* database, const char*) -> int {
        auto* c = static_cast<SqliteConnection*>(self);
        const AccessDecision d = decideAccess(c->rights_, action, a, b, database);
        if (d.allowed) return SQLITE_OK;
        // The first reason is kept, since SQLite's own message does not tell which right was
        // missing.
        if (c->denial_.empty()) c->denial_ = d.reason;
        return SQLITE_DENY;
      },
      this);
}

void SqliteConnection::fail() const {
  const int code = sqlite3_extended_errcode(db_);
  std::string denial;
  // Reading the reason also clears it, so it cannot turn up in a later, unrelated error.
  denial.swap(denial_);
  // The low byte of an extended code is the primary one: 279 & 0xFF is 23, SQLITE_AUTH.
  if ((code & 0xFF) == SQLITE_AUTH || !denial.empty())
    throw EngineError(kAccessDenied, denial.empty() ? std::string(sqlite3_errmsg(db_)) : denial,
                      EngineError::Details{{}, {}, folder_});
  throw errorFromSqlite(code, sqlite3_errmsg(db_), folder_);
}

void SqliteConnection::deferDurability(bool deferred) {
  std::lock_guard lock(mutex_);
  // FULL is restored before the flush below, so a commit made from here on waits for the disk by
  // itself.
  exec(deferred ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL");
  if (deferred) return;
  // The commits made meanwhile were written into the write-ahead journal without waiting for
  // the disk: it is flushed now, once for all of them.
  sqlite3_file* journal = nullptr;
  // In WAL mode this gives the open file of the write-ahead log, which can then be synced
  // directly.
  if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &journal) != SQLITE_OK) fail();
  if (!journal || !journal->pMethods) return;  // no journal open: nothing was committed through it
  const int rc = journal->pMethods->xSync(journal, SQLITE_SYNC_NORMAL);
  // xSync bypasses the connection and leaves no error in it, so rc is passed on instead of calling
  // fail().
  if (rc != SQLITE_OK) throw errorFromSqlite(rc, "the journal cannot be flushed to disk", folder_);
}

void SqliteConnection::exec(const std::string& sql) {
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) fail();
}

ResultSet SqliteConnection::query(const std::string& sql, const std::vector<Value>& params) {
  PreparedStatement st(*this, sql);
  st.bind(params);
  return st.readAll();
}

bool SqliteConnection::tableExists(const std::string& table) {
  return !query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE", {Value(table)})
              .rows.empty();
}

bool SqliteConnection::columnExists(const std::string& table, const std::string& column) {
  const ResultSet rs = query("SELECT name FROM pragma_table_info(?1)", {Value(table)});
  for (const auto& row : rs.rows)
    if (dialect::sameName(std::get<std::string>(row[0]), column)) return true;
  return false;
}

std::string SqliteConnection::tableSql(const std::string& table) {
  const ResultSet rs =
      query("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE", {Value(table)});
  if (rs.rows.empty() || !std::holds_alternative<std::string>(rs.rows[0][0]))
    throw EngineError(kSqliteErrorBase + SQLITE_ERROR, "no such table: " + table);
  return std::get<std::string>(rs.rows[0][0]);
}

std::vector<std::string> SqliteConnection::indexSql(const std::string& table) {
  std::vector<std::string> out;
  // Indexes that SQLite makes itself for UNIQUE or PRIMARY KEY have a NULL sql. Leaving them out
  // is also what lets std::get<std::string> succeed below.
  const ResultSet rs =
      query("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 COLLATE NOCASE AND sql IS NOT NULL",
            {Value(table)});
  for (const auto& row : rs.rows) out.push_back(std::get<std::string>(row[0]));
  return out;
}

PreparedStatement::PreparedStatement(SqliteConnection& connection, const std::string& sql) : connection_(connection) {
  if (sqlite3_prepare_v2(connection.handle(), sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK)
    connection.fail();
  // Blank text or a lone comment prepares without error but gives no statement.
  if (!stmt_) throw EngineError(kSqliteErrorBase + SQLITE_MISUSE, "empty statement");
  if (connection.restricted()) {
    const AccessDecision d = decideStatement(connection.rights(), sqlite3_sql(stmt_));
    if (!d.allowed) {
      // Finalised by hand because the destructor does not run when the constructor throws.
      sqlite3_finalize(stmt_);
      stmt_ = nullptr;
      throw EngineError(kAccessDenied, d.reason, EngineError::Details{{}, {}, connection.folder()});
    }
  }
}

PreparedStatement::~PreparedStatement() { sqlite3_finalize(stmt_); }

void PreparedStatement::bind(const std::vector<Value>& params) {
  // A statement can be run again with fewer values; without this the remaining parameters would
  // keep those of the last run instead of NULL.
  sqlite3_clear_bindings(stmt_);
  for (std::size_t i = 0; i < params.size(); ++i) {
    // SQLite counts parameters from 1, so params[0] goes to ?1.
    const int at = static_cast<int>(i + 1);
    const Value& v = params[i];
    int rc = SQLITE_OK;
    // Text and blobs are bound as SQLITE_TRANSIENT: SQLite copies them, and params may go before
    // the statement is stepped.
    if (const auto* n = std::get_if<std::int64_t>(&v))
      rc = sqlite3_bind_int64(stmt_, at, *n);
    else if (const auto* d = std::get_if<double>(&v))
      rc = sqlite3_bind_double(stmt_, at, *d);
    else if (const auto* s = std::get_if<std::string>(&v))
      rc = sqlite3_bind_text64(stmt_, at, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    else if (const auto* b = std::get_if<Blob>(&v))
      rc = sqlite3_bind_blob64(stmt_, at, b->bytes.data(), b->bytes.size(), SQLITE_TRANSIENT);
    else
      rc = sqlite3_bind_null(stmt_, at);
    if (rc != SQLITE_OK) connection_.fail();
  }
}

bool PreparedStatement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Ends the failed run so that it holds no locks. The reset reports the same error again, so
  // fail() still finds it on the connection.
  sqlite3_reset(stmt_);
  connection_.fail();
}

void PreparedStatement::reset() { sqlite3_reset(stmt_); }

Value PreparedStatement::column(int index) const {
  switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_INTEGER:
      return Value(static_cast<std::int64_t>(sqlite3_column_int64(stmt_, index)));
    case SQLITE_FLOAT:
      return Value(sqlite3_column_double(stmt_, index));
    case SQLITE_TEXT: {
      // The text is fetched before its length, as the fetch may convert the value. Taking the
      // length from SQLite keeps zero bytes inside the text.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
      return Value(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index))));
    }
    case SQLITE_BLOB: {
      const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, index));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index));
      // SQLite returns a null pointer for a blob of length zero.
      return Value(Blob{data ? std::string(data, size) : std::string()});
    }
    default:
      return Value();
  }
}

ResultSet PreparedStatement::readAll() {
  ResultSet rs;
  // A running total for the connection, which also counts changes made by triggers. The difference
  // belongs to this statement: 10 before and 13 after means 3 rows.
  const auto changesBefore = sqlite3_total_changes64(connection_.handle());
  const int count = sqlite3_column_count(stmt_);
  rs.columns.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Column& c = rs.columns[static_cast<std::size_t>(i)];
    c.name = sqlite3_column_name(stmt_, i);
    const char* decl = sqlite3_column_decltype(stmt_, i);
    c.declaredType = decl ? decl : "";
    c.kind = kindFromDeclaredType(c.declaredType);
  }
  while (step()) {
    Row row;
    row.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) row.push_back(column(i));
    rs.rows.push_back(std::move(row));
  }
  reset();
  // An expression has no declared type: its values say what it is.
  for (std::size_t i = 0; i < rs.columns.size(); ++i) {
    // The first value that is not NULL decides, as for count(*). With no rows, or only NULLs, the
    // kind stays Unknown.
    if (rs.columns[i].kind != FieldKind::Unknown) continue;
    for (const auto& row : rs.rows)
      if (!isNull(row[i])) {
        rs.columns[i].kind = kindFromValue(row[i]);
        break;
      }
  }
  rs.rowsAffected = sqlite3_total_changes64(connection_.handle()) - changesBefore;
  // This is the connection's latest insert, so after a SELECT it repeats the id of an earlier one.
  rs.lastInsertId = sqlite3_last_insert_rowid(connection_.handle());
  return rs;
}

}  // namespace engine
