/*
 * Stores named, typed values in a table given by name, each row holding the key columns, "name",
 * "type" and "value". Select and Store build their SQL from the key list followed by the name,
 * quote every column name, and bind values by position: first the keys, then the name. Store tries
 * an UPDATE first and falls back to an INSERT when no row matched. The static Exists and RunCreate
 * helpers log failures and, when asked, close the database.
 */
#include "storage/database/ParametersTable.h"

#include <wx/wxsqlite3.h>

#include "core/util/LogWriter.h"
#include "core/util/Utf8String.h"

// Statements and bound texts go to wxSQLite3 as UTF-8 char strings, which it
// hands to SQLite as they are.

namespace {

// Double quotes make SQLite read the column as an identifier, so columns called "name", "type" or
// "value" are taken as column names.
std::string Quoted(const char* column) { return std::string("\"") + column + "\""; }

// " WHERE k1=? AND k2=? AND "name"=?"
std::string WhereClause(const std::vector<std::string>& columns) {
  std::string where;
  // Given "channel_id" and "name", this builds ` WHERE "channel_id"=? AND "name"=?`; an empty list
  // gives an empty string, which matches every row.
  for (const std::string& column : columns) where += (where.empty() ? " WHERE " : " AND ") + column + "=?";
  return where;
}

}  // namespace

void ParametersTable::Log(const std::string& table, const char* operation, const wxSQLite3Exception& error) {
  const std::string line =
      "Database table " + table + ": " + operation + " failed: " + jex::utf8::FromWx(error.GetMessage());
  LogWriter::Instance().WriteLogLine(line.c_str());
}

// Catches and logs the close error, so a caller inside its own catch block does not throw again.
// The log uses "(database)" in place of a table name.
void ParametersTable::CloseQuietly(wxSQLite3Database* database) {
  try {
    database->Close();
  } catch (const wxSQLite3Exception& error) {
    Log("(database)", "closing the database", error);
  }
}

// "name" always comes last, so its placeholder follows those of the keys.
std::vector<std::string> ParametersTable::KeyAndNameColumns(const std::vector<KeyColumn>& keys) {
  std::vector<std::string> columns;
  for (const KeyColumn& key : keys) columns.push_back(Quoted(key.column));
  columns.push_back(Quoted("name"));
  return columns;
}

// Returns the next free placeholder index; SQLite counts from 1. One key started at 1 returns 2.
int ParametersTable::BindKeys(wxSQLite3Statement& statement, const std::vector<KeyColumn>& keys, int parameter) {
  for (const KeyColumn& key : keys) {
    if (key.is_integer)
      statement.Bind(parameter++, key.integer);
    else
      statement.Bind(parameter++, key.text.c_str());
  }
  return parameter;
}

CoreVariable ParametersTable::Select(const std::vector<KeyColumn>& keys, const std::string& name) {
  if (!database_) return CoreVariable();
  try {
    const std::string sql =
        "SELECT \"type\", \"value\" FROM " + table_name_ + WhereClause(KeyAndNameColumns(keys)) + ";";
    wxSQLite3Statement statement = database_->PrepareStatement(sql.c_str());
    // The name takes the index after the keys, in the same order as KeyAndNameColumns built the
    // WHERE clause.
    statement.Bind(BindKeys(statement, keys, 1), name.c_str());
    wxSQLite3ResultSet rows = statement.ExecuteQuery();
    // No matching row gives a null value. If several rows match, only the first is read.
    if (!rows.NextRow()) return CoreVariable();
    // Columns 0 and 1 are "type" and "value", in the order of the SELECT.
    const std::string type = jex::utf8::FromWx(rows.GetAsString(0));
    const std::string text = jex::utf8::FromWx(rows.GetAsString(1));
    CoreVariable value(name, type);
    // An unknown type name or text that does not parse as that type gives a null value rather than
    // a partly filled one.
    if (value.IsNull() || !value.FromString(text)) return CoreVariable();
    return value;
  } catch (const wxSQLite3Exception& error) {
    Log(table_name_, "reading a value", error);
    return CoreVariable();
  }
}

bool ParametersTable::Store(const std::vector<KeyColumn>& keys, const CoreVariable& variable) {
  // A null variable is refused before any SQL runs.
  if (!database_ || variable.IsNull()) return false;
  const std::string name = variable.GetName();
  const std::string type = variable.GetTypeName();
  const std::string text = variable.ToString();
  try {
    const std::vector<std::string> columns = KeyAndNameColumns(keys);
    // The stored type is renewed too, so that a row of an unusable type is
    // repaired rather than shadowed by a second row.
    const std::string update = "UPDATE " + table_name_ + " SET \"type\"=?, \"value\"=?" + WhereClause(columns) + ";";
    wxSQLite3Statement statement = database_->PrepareStatement(update.c_str());
    statement.Bind(1, type.c_str());
    statement.Bind(2, text.c_str());
    // Placeholders 1 and 2 belong to SET; the keys start at 3 and the name takes the last one.
    statement.Bind(BindKeys(statement, keys, 3), name.c_str());
    // ExecuteUpdate returns the number of changed rows, so every duplicate row for the key is
    // updated together.
    if (statement.ExecuteUpdate() > 0) return true;

    // With one key this gives `"channel_id", "name", ` and `?, ?, `, and with type and value
    // added, four placeholders in all.
    std::string names, marks;
    for (const std::string& column : columns) {
      names += column + ", ";
      marks += "?, ";
    }
    const std::string insert =
        "INSERT INTO " + table_name_ + " (" + names + "\"type\", \"value\") VALUES (" + marks + "?, ?);";
    wxSQLite3Statement add = database_->PrepareStatement(insert.c_str());
    int parameter = BindKeys(add, keys, 1);
    add.Bind(parameter++, name.c_str());
    add.Bind(parameter++, type.c_str());
    add.Bind(parameter, text.c_str());
    // Succeeds only when exactly one row was inserted.
    return add.ExecuteUpdate() == 1;
  } catch (const wxSQLite3Exception& error) {
    Log(table_name_, "storing a value", error);
    return false;
  }
}

// Runs the statement as given. The callers in this document check Exists first.
bool ParametersTable::RunCreate(wxSQLite3Database* database, const std::string& table, const std::string& statement,
                                bool close_on_failure) {
  if (!database) return false;
  try {
    database->ExecuteUpdate(statement.c_str());
    return true;
  } catch (const wxSQLite3Exception& error) {
    Log(table, "creating the table", error);
    // Closes the database only after the failure has been logged, and only when the caller asked
    // for it.
    if (close_on_failure) CloseQuietly(database);
    return false;
  }
}

bool ParametersTable::Exists(wxSQLite3Database* database, const std::string& table, bool close_on_failure) {
  if (!database) return false;
  try {
    // Converts the UTF-8 table name to a wx string for the lookup.
    return database->TableExists(jex::utf8::ToWx(table));
  } catch (const wxSQLite3Exception& error) {
    Log(table, "looking for the table", error);
    if (close_on_failure) CloseQuietly(database);
    return false;
  }
}
