/*
 * Implements two parameter tables on top of the shared ParametersTable code. The experiment-wide
 * table keys its rows by name alone, and the channel table keys them by a text channel_id together
 * with the name. Each GetValue and SetValue first refuses when no database is bound or the name is
 * empty, then passes its key list to Select or Store. CreateTable checks whether the table exists
 * before creating it, and passes false for closing, so a failure leaves the database open.
 */
#include "storage/database/ExperimentParametersTables.h"

#include <wx/wxsqlite3.h>

ExperimentExtraParametersTable::ExperimentExtraParametersTable() : ParametersTable(kTableName) {}

bool ExperimentExtraParametersTable::Attach(wxSQLite3Database* database) {
  return AttachTable<ExperimentExtraParametersTable>(database);
}

CoreVariable ExperimentExtraParametersTable::GetValue(const std::string& name) {
  // An empty name returns a null CoreVariable without running any query.
  if (!GetDatabase() || name.empty()) return CoreVariable();
  return Select({}, name);
}

bool ExperimentExtraParametersTable::SetValue(const CoreVariable& variable) {
  if (!GetDatabase() || variable.GetName().empty()) return false;
  // With no key columns, Store matches on "name" alone: it updates that row, or inserts one when
  // none matched.
  return Store({}, variable);
}

bool ExperimentExtraParametersTable::TableExists(wxSQLite3Database* database) {
  return Exists(database, kTableName, false);
}

bool ExperimentExtraParametersTable::CreateTable(wxSQLite3Database* database) {
  // The existence check comes first because the statement is a plain CREATE TABLE, which SQLite
  // rejects for a table that already exists.
  if (TableExists(database)) return true;
  return RunCreate(database, kTableName,
                   std::string("CREATE TABLE ") + kTableName + " ( name varChar, type varChar, value varChar );",
                   false);
}

ExperimentChannelParametersTable::ExperimentChannelParametersTable(int channel_id)
    : ParametersTable(kTableName), channel_id_(channel_id) {}

bool ExperimentChannelParametersTable::Attach(wxSQLite3Database* database) {
  return AttachTable<ExperimentChannelParametersTable>(database);
}

// The channel id column is text: ids are stored as their decimal text.
CoreVariable ExperimentChannelParametersTable::GetValue(const std::string& name) {
  if (!GetDatabase() || name.empty()) return CoreVariable();
  // The key is a text key, so channel 3 is matched as "3", and the default id -1 as "-1".
  return Select({{"channel_id", false, 0, std::to_string(channel_id_)}}, name);
}

bool ExperimentChannelParametersTable::SetValue(const CoreVariable& variable) {
  if (!GetDatabase() || variable.GetName().empty()) return false;
  // Writes with the same key that GetValue reads with, so a value stored for a channel is read
  // back only under that channel id.
  return Store({{"channel_id", false, 0, std::to_string(channel_id_)}}, variable);
}

bool ExperimentChannelParametersTable::TableExists(wxSQLite3Database* database) {
  return Exists(database, kTableName, false);
}

bool ExperimentChannelParametersTable::CreateTable(wxSQLite3Database* database) {
  if (TableExists(database)) return true;
  return RunCreate(
      database, kTableName,
      std::string("CREATE TABLE ") + kTableName + " ( channel_id varChar, name varChar, type varChar, value varChar );",
      false);
}
