/*
 * Decides whether a rights mask permits what a SQL statement does. decideStatement looks at the
 * first word of the whole text, while decideAccess answers for one action code that SQLite reports
 * during compilation. Both mostly end in need, which tests a single right and words the refusal;
 * refuse is for what no right can permit. A default AccessDecision is allowed, so returning {}
 * grants. No state is kept, so the answer depends on the arguments alone.
 */
#include "platform/engine/access_rules.h"

#include <sqlite3.h>

#include <string_view>

#include "platform/engine/name_case.h"

namespace engine {

namespace {

// SQLite passes null for texts an action does not have; as empty views they can be compared and
// joined without further checks.
std::string_view text(const char* s) { return s ? std::string_view(s) : std::string_view(); }

// The tables SQLite itself keeps the schema in: every statement reads them and schema changes
// write them, under the rights of the statement that does so.
bool schemaTable(std::string_view table) {
  // SQLite compares table names without regard to case, so the name is folded before it is
  // matched.
  const std::string upper = upperAscii(std::string(table));
  return upper == "SQLITE_MASTER" || upper == "SQLITE_SCHEMA" || upper == "SQLITE_TEMP_MASTER" ||
         upper == "SQLITE_TEMP_SCHEMA";
}

// A prefix match, because the statistics are spread over several tables, such as sqlite_stat1 and
// sqlite_stat4.
bool statisticsTable(std::string_view table) { return upperAscii(std::string(table)).starts_with("SQLITE_STAT"); }
bool counterTable(std::string_view table) { return upperAscii(std::string(table)) == "SQLITE_SEQUENCE"; }

AccessDecision need(unsigned rights, unsigned right, const std::string& what) {
  // With rights 5 (read and update), asking for kRightInsert gives 5 & 2 = 0 and refuses; asking
  // for kRightUpdate gives 4 and grants.
  if (rights & right) return {};
  return {false, "The user has no right to " + what + " in this database"};
}

AccessDecision refuse(const std::string& why) { return {false, why}; }

// A change to a table: numbering counters count as altering the table, statistics as upkeep.
AccessDecision tableChange(unsigned rights, unsigned right, const std::string& verb, std::string_view table) {
  // CREATE TABLE also reports an insert into sqlite_master. Asking for the insert right here would
  // refuse a user who holds only the create right, which its own action code already checks.
  if (schemaTable(table)) return {};
  if (counterTable(table)) return need(rights, kRightAlter, "change numbering counters");
  if (statisticsTable(table)) return need(rights, kRightMaintain, "maintain tables");
  return need(rights, right, verb + " '" + std::string(table) + "'");
}

// The statement's first word in upper case, after blanks and comments.
std::string firstWord(std::string_view sql) {
  std::size_t i = 0;
  for (;;) {
    while (i < sql.size() && (sql[i] == ' ' || (sql[i] >= '\t' && sql[i] <= '\r'))) ++i;
    if (sql.substr(i, 2) == "--") {
      const auto end = sql.find('\n', i);
      i = end == std::string_view::npos ? sql.size() : end + 1;
    } else if (sql.substr(i, 2) == "/*") {
      const auto end = sql.find("*/", i + 2);
      i = end == std::string_view::npos ? sql.size() : end + 2;
    } else {
      break;
    }
  }
  std::size_t end = i;
  while (end < sql.size() && ((sql[end] >= 'A' && sql[end] <= 'Z') || (sql[end] >= 'a' && sql[end] <= 'z'))) ++end;
  return upperAscii(std::string(sql.substr(i, end - i)));
}

}  // namespace

AccessDecision decideStatement(unsigned rights, std::string_view sql) {
  const std::string word = firstWord(sql);
  if (word == "REINDEX" || word == "ANALYZE") return need(rights, kRightMaintain, "maintain tables");
  return {};
}

AccessDecision decideAccess(unsigned rights, int action, const char* text1, const char* text2, const char* database) {
  (void)database;
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_RECURSIVE:
      return {};
    case SQLITE_READ:
      if (schemaTable(text(text1))) return {};
      // For a read, text1 is the table and text2 the column; the right is held per database, so
      // the column plays no part.
      return need(rights, kRightRead, "read '" + std::string(text(text1)) + "'");
    case SQLITE_INSERT:
      return tableChange(rights, kRightInsert, "insert into", text(text1));
    case SQLITE_UPDATE:
      return tableChange(rights, kRightUpdate, "update", text(text1));
    case SQLITE_DELETE:
      return tableChange(rights, kRightDelete, "delete from", text(text1));
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
      return need(rights, kRightCreate, "create tables, indexes, views or triggers");
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
      return need(rights, kRightDrop, "drop tables, indexes, views or triggers");
    case SQLITE_ALTER_TABLE:
      // Unlike the other table actions, this one carries the database name in text1 and the table
      // in text2.
      return need(rights, kRightAlter, "alter '" + std::string(text(text2)) + "'");
    case SQLITE_REINDEX:
    case SQLITE_ANALYZE:
      return need(rights, kRightMaintain, "maintain tables");
    case SQLITE_ATTACH:
      // Compacting a database attaches a temporary one without a file; any file is another
      // database (or a copy of this one) outside the user's rights.
      if (text(text1).empty()) return need(rights, kRightMaintain, "maintain tables");
      return refuse("Statements that name another database file are not allowed");
    case SQLITE_DETACH:
      return refuse("Statements that detach databases are not allowed");
    case SQLITE_PRAGMA: {
      const std::string name = upperAscii(std::string(text(text1)));
      // Tested before the cases below, so these two are refused even without a value and whatever
      // the rights.
      if (name == "TEMP_STORE_DIRECTORY" || name == "DATA_STORE_DIRECTORY")
        return refuse("Statements that name another folder are not allowed");
      if (text2 == nullptr || name == "TABLE_INFO" || name == "TABLE_XINFO" || name == "INDEX_LIST" ||
          name == "INDEX_INFO" || name == "INDEX_XINFO" || name == "FOREIGN_KEY_LIST")
        return need(rights, kRightRead, "read settings");
      return need(rights, kRightMaintain, "change settings");
    }
    case SQLITE_FUNCTION: {
      // SQLite gives the function name in the second text; the first is null here.
      const std::string name = upperAscii(std::string(text(text2)));
      if (name == "LOAD_EXTENSION" || name == "FTS3_TOKENIZER" || name == "WRITEFILE" || name == "READFILE" ||
          name == "EDIT")
        return refuse("The function " + std::string(text(text2)) + " is not allowed");
      return {};
    }
    default:
      // An action code not listed above, such as creating a virtual table, is refused until
      // someone decides which right it needs.
      return refuse("Statements of this kind are not allowed");
  }
}

}  // namespace engine
