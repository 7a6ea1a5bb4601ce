#include "storage/database/ParametersTable.h"

#include <wx/wxsqlite3.h>

#include "core/util/LogWriter.h"

namespace {

wxString Utf8(const std::string& text) { return wxString::FromUTF8(text.data(), text.size()); }

std::string Quoted(const char* column) { return std::string("\"") + column + "\""; }

// " WHERE k1=? AND k2=? AND "name"=?"
std::string WhereClause(const std::vector<std::string>& columns) {
  std::string where;
  for (const std::string& column : columns) where += (where.empty() ? " WHERE " : " AND ") + column + "=?";
  return where;
}

}  // namespace

void ParametersTable::Log(const std::string& table, const char* operation, const wxSQLite3Exception& error) {
  const std::string line =
      "Database table " + table + ": " + operation + " failed: " + std::string(error.GetMessage().utf8_str());
  LogWriter::Instance().WriteLogLine(line.c_str());
}

void ParametersTable::CloseQuietly(wxSQLite3Database* database) {
  try {
    database->Close();
  } catch (const wxSQLite3Exception& error) {
    Log("(database)", "closing the database", error);
  }
}

std::vector<std::string> ParametersTable::KeyAndNameColumns(const std::vector<KeyColumn>& keys) {
  std::vector<std::string> columns;
  for (const KeyColumn& key : keys) columns.push_back(Quoted(key.column));
  columns.push_back(Quoted("name"));
  return columns;
}

int ParametersTable::BindKeys(wxSQLite3Statement& statement, const std::vector<KeyColumn>& keys, int parameter) {
  for (const KeyColumn& key : keys) {
    if (key.is_integer)
      statement.Bind(parameter++, key.integer);
    else
      statement.Bind(parameter++, Utf8(key.text));
  }
  return parameter;
}

CoreVariable ParametersTable::Select(const std::vector<KeyColumn>& keys, const std::string& name) {
  if (!database_) return CoreVariable();
  try {
    const std::string sql =
        "SELECT \"type\", \"value\" FROM " + table_name_ + WhereClause(KeyAndNameColumns(keys)) + ";";
    wxSQLite3Statement statement = database_->PrepareStatement(Utf8(sql));
    statement.Bind(BindKeys(statement, keys, 1), Utf8(name));
    wxSQLite3ResultSet rows = statement.ExecuteQuery();
    if (!rows.NextRow()) return CoreVariable();
    const std::string type(rows.GetAsString(0).utf8_str());
    const std::string text(rows.GetAsString(1).utf8_str());
    CoreVariable value(name, type);
    if (value.IsNull() || !value.FromString(text)) return CoreVariable();
    return value;
  } catch (const wxSQLite3Exception& error) {
    Log(table_name_, "reading a value", error);
    return CoreVariable();
  }
}

bool ParametersTable::Store(const std::vector<KeyColumn>& keys, const CoreVariable& variable) {
  if (!database_ || variable.IsNull()) return false;
  const std::string name = variable.GetName();
  const std::string type = variable.GetTypeName();
  const std::string text = variable.ToString();
  try {
    const std::vector<std::string> columns = KeyAndNameColumns(keys);
    // The stored type is renewed too, so that a row of an unusable type is
    // repaired rather than shadowed by a second row.
    const std::string update = "UPDATE " + table_name_ + " SET \"type\"=?, \"value\"=?" + WhereClause(columns) + ";";
    wxSQLite3Statement statement = database_->PrepareStatement(Utf8(update));
    statement.Bind(1, Utf8(type));
    statement.Bind(2, Utf8(text));
    statement.Bind(BindKeys(statement, keys, 3), Utf8(name));
    if (statement.ExecuteUpdate() > 0) return true;

    std::string names, marks;
    for (const std::string& column : columns) {
      names += column + ", ";
      marks += "?, ";
    }
    const std::string insert =
        "INSERT INTO " + table_name_ + " (" + names + "\"type\", \"value\") VALUES (" + marks + "?, ?);";
    wxSQLite3Statement add = database_->PrepareStatement(Utf8(insert));
    int parameter = BindKeys(add, keys, 1);
    add.Bind(parameter++, Utf8(name));
    add.Bind(parameter++, Utf8(type));
    add.Bind(parameter, Utf8(text));
    return add.ExecuteUpdate() == 1;
  } catch (const wxSQLite3Exception& error) {
    Log(table_name_, "storing a value", error);
    return false;
  }
}

bool ParametersTable::RunCreate(wxSQLite3Database* database, const std::string& table, const std::string& statement,
                                bool close_on_failure) {
  if (!database) return false;
  try {
    database->ExecuteUpdate(Utf8(statement));
    return true;
  } catch (const wxSQLite3Exception& error) {
    Log(table, "creating the table", error);
    if (close_on_failure) CloseQuietly(database);
    return false;
  }
}

bool ParametersTable::Exists(wxSQLite3Database* database, const std::string& table, bool close_on_failure) {
  if (!database) return false;
  try {
    return database->TableExists(Utf8(table));
  } catch (const wxSQLite3Exception& error) {
    Log(table, "looking for the table", error);
    if (close_on_failure) CloseQuietly(database);
    return false;
  }
}
