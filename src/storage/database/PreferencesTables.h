// The preference tables: one for device values, keyed by product number and
// serial number ("device_preferences_table"), one for user values, keyed by
// the user name ("user_preferences_table").
#pragma once

#include <string>

#include "storage/database/ParametersTable.h"

class DevicePreferencesTable : public ParametersTable {
 public:
  static constexpr char kTableName[] = "device_preferences_table";

  explicit DevicePreferencesTable(const std::string& serial_number, int product_number = -1);

  bool Attach(wxSQLite3Database* database) override;
  // Nothing is read or written without a product number above 0 and a serial number.
  CoreVariable GetValue(const std::string& name) override;
  bool SetValue(const CoreVariable& variable) override;

  int GetProductNumber() const { return product_number_; }
  const std::string& GetSerialNumber() const { return serial_number_; }

  // On a failure both close the database they were given.
  static bool TableExists(wxSQLite3Database* database);
  static bool CreateTable(wxSQLite3Database* database);

 private:
  std::vector<KeyColumn> Key() const;

  int product_number_;
  std::string serial_number_;
};

class UserPreferencesTable : public ParametersTable {
 public:
  static constexpr char kTableName[] = "user_preferences_table";

  explicit UserPreferencesTable(const std::string& user_name);

  bool Attach(wxSQLite3Database* database) override;
  // Nothing is read or written for an empty user name or an empty name.
  CoreVariable GetValue(const std::string& name) override;
  bool SetValue(const CoreVariable& variable) override;

  bool SetUser(const std::string& user_name);
  const std::string& GetUser() const { return user_name_; }

  // A failed test closes the database it was given.
  static bool TableExists(wxSQLite3Database* database);
  static bool CreateTable(wxSQLite3Database* database);

 private:
  std::string user_name_;
};
