/*
 * Two tables that differ only in their key columns and CREATE statements: device values are keyed
 * by product and serial number, user values by user name. Each GetValue and SetValue checks its
 * guards, then hands its key list to the base Select or Store. Attach goes through AttachTable,
 * which calls the class's own static TableExists and CreateTable.
 */
#include "storage/database/PreferencesTables.h"

#include <wx/wxsqlite3.h>

DevicePreferencesTable::DevicePreferencesTable(const std::string& serial_number, int product_number)
    : ParametersTable(kTableName), product_number_(product_number), serial_number_(serial_number) {}

bool DevicePreferencesTable::Attach(wxSQLite3Database* database) {
  return AttachTable<DevicePreferencesTable>(database);
}

std::vector<ParametersTable::KeyColumn> DevicePreferencesTable::Key() const {
  // The keys in the order of the table's columns: the product number is an integer key, the serial
  // number a text one.
  return {{"ProductNumber", true, product_number_, {}}, {"SerialNumber", false, 0, serial_number_}};
}

CoreVariable DevicePreferencesTable::GetValue(const std::string& name) {
  // With the default product number -1, for example, the read returns a null variable without
  // touching the database.
  if (!GetDatabase() || product_number_ <= 0 || serial_number_.empty()) return CoreVariable();
  return Select(Key(), name);
}

bool DevicePreferencesTable::SetValue(const CoreVariable& variable) {
  if (!GetDatabase() || product_number_ <= 0 || serial_number_.empty() || variable.GetName().empty()) return false;
  return Store(Key(), variable);
}

bool DevicePreferencesTable::TableExists(wxSQLite3Database* database) { return Exists(database, kTableName, true); }

bool DevicePreferencesTable::CreateTable(wxSQLite3Database* database) {
  return RunCreate(database, kTableName,
                   std::string("CREATE TABLE ") + kTableName +
                       " ( ProductNumber integer, SerialNumber varChar, name varChar, type varChar, value varChar );",
                   true);
}

UserPreferencesTable::UserPreferencesTable(const std::string& user_name)
    : ParametersTable(kTableName), user_name_(user_name) {}

bool UserPreferencesTable::Attach(wxSQLite3Database* database) { return AttachTable<UserPreferencesTable>(database); }

CoreVariable UserPreferencesTable::GetValue(const std::string& name) {
  if (!GetDatabase() || user_name_.empty() || name.empty()) return CoreVariable();
  return Select({{"user_name", false, 0, user_name_}}, name);
}

bool UserPreferencesTable::SetValue(const CoreVariable& variable) {
  if (!GetDatabase() || user_name_.empty() || variable.GetName().empty()) return false;
  return Store({{"user_name", false, 0, user_name_}}, variable);
}

// Any name is taken, including the empty one, which then blocks every read and write.
bool UserPreferencesTable::SetUser(const std::string& user_name) {
  user_name_ = user_name;
  return true;
}

bool UserPreferencesTable::TableExists(wxSQLite3Database* database) { return Exists(database, kTableName, true); }

bool UserPreferencesTable::CreateTable(wxSQLite3Database* database) {
  return RunCreate(
      database, kTableName,
      std::string("CREATE TABLE ") + kTableName + " ( user_name varChar, name varChar, type varChar, value varChar );",
      false);
}
