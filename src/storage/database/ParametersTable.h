// Named, typed values kept in one SQLite table: each row holds a value's
// name, its type name and its text form, plus the key columns that say whose
// value it is. A table is attached to a database that someone else opens and
// closes.
//
// Every operation catches the database wrapper's exception and reports
// failure by its result (false or a null variable); the reason goes to the
// run log. Values are always passed to SQLite as bound parameters, so any
// text (quotes, semicolons) is stored as it is. One key holds one row: a
// write updates every row of its key, or inserts one when there is none.
#pragma once

#include <string>
#include <vector>

#include "core/variables/CoreVariable.h"

class wxSQLite3Database;
class wxSQLite3Exception;
class wxSQLite3Statement;

class ParametersTable {
 public:
  virtual ~ParametersTable() = default;

  // Binds the table to an open database (null detaches) and creates the
  // table there when it is missing.
  virtual bool Attach(wxSQLite3Database* database) = 0;
  // The value stored under name for the current key, or a null variable
  // (no row, a row whose type or text is not usable, or a failed read).
  virtual CoreVariable GetValue(const std::string& name) = 0;
  // Stores the variable under its own name for the current key (a null
  // variable is refused).
  virtual bool SetValue(const CoreVariable& variable) = 0;

  const std::string& GetTableName() const { return table_name_; }
  wxSQLite3Database* GetDatabase() const { return database_; }

 protected:
  // One key column and the value it must have.
  struct KeyColumn {
    const char* column;
    bool is_integer;
    int integer;
    std::string text;
  };

  explicit ParametersTable(const char* table_name) : table_name_(table_name) {}
  ParametersTable(const ParametersTable&) = default;
  ParametersTable& operator=(const ParametersTable&) = default;

  // The common steps of Attach: bind, then create the table when missing.
  template <class Table>
  bool AttachTable(wxSQLite3Database* database) {
    database_ = database;
    if (!database) return true;
    if (!Table::TableExists(database)) return Table::CreateTable(database);
    return true;
  }

  CoreVariable Select(const std::vector<KeyColumn>& keys, const std::string& name);
  bool Store(const std::vector<KeyColumn>& keys, const CoreVariable& variable);

  // Runs a CREATE statement; on failure logs it and closes the database
  // when asked (the device table's rule).
  static bool RunCreate(wxSQLite3Database* database, const std::string& table, const std::string& statement,
                        bool close_on_failure);
  static bool Exists(wxSQLite3Database* database, const std::string& table, bool close_on_failure);
  // Closes a database after a failure; a failure to close is only logged.
  static void CloseQuietly(wxSQLite3Database* database);
  static void Log(const std::string& table, const char* operation, const wxSQLite3Exception& error);

 private:
  // The key columns, then "name", quoted as the statements name them.
  static std::vector<std::string> KeyAndNameColumns(const std::vector<KeyColumn>& keys);
  // Binds the key values from parameter on; returns the next free parameter.
  static int BindKeys(wxSQLite3Statement& statement, const std::vector<KeyColumn>& keys, int parameter);

  std::string table_name_;
  wxSQLite3Database* database_ = nullptr;
};
