#include "storage/database/PreferencesDatabase.h"

#include <wx/datetime.h>
#include <wx/filefn.h>
#include <wx/wxsqlite3.h>

#include "core/util/LogWriter.h"
#include "storage/database/PreferencesTables.h"

namespace {

void LogFailure(const char* what, const wxString& path, const wxString& reason) {
  const wxString line = wxString("Preferences database \"") + path + "\": " + what + ": " + reason;
  LogWriter::Instance().WriteLogLine(line.utf8_str());
}

void CloseQuietly(wxSQLite3Database& database) {
  try {
    database.Close();
  } catch (const wxSQLite3Exception&) {
    // Closing after a failure: nothing more can be done.
  }
}

std::string Utf8(const wxString& text) { return std::string(text.utf8_str()); }

}  // namespace

wxSQLite3Database& PreferencesDatabase() {
  static wxSQLite3Database database;
  return database;
}

UserPreferencesTable& UserPreferences() {
  static UserPreferencesTable table("");
  return table;
}

DevicePreferencesTable& DevicePreferences() {
  static DevicePreferencesTable table("");
  return table;
}

bool OpenPreferencesDatabase(const wxString& path) {
  if (path.empty() || !wxFileExists(path)) return false;
  wxSQLite3Database& database = PreferencesDatabase();
  try {
    if (database.IsOpen()) database.Close();
    database.Open(path);
    // Opening is lazy: read the schema so that a file that is not a
    // database fails here rather than at the first table.
    database.ExecuteScalar("SELECT count(*) FROM sqlite_master;");
    return true;
  } catch (const wxSQLite3Exception& error) {
    LogFailure("cannot open it", path, error.GetMessage());
    CloseQuietly(database);
    return false;
  }
}

bool CreatePreferencesDatabase(const wxString& path) {
  if (path.empty()) return false;
  if (wxFileExists(path)) {
    LogFailure("not created", path, "a file of that name exists");
    return false;
  }
  wxSQLite3Database database;
  try {
    database.Open(path);
    bool ok = true;
    if (!UserPreferencesTable::TableExists(&database)) ok = UserPreferencesTable::CreateTable(&database) && ok;
    if (ok && !DevicePreferencesTable::TableExists(&database)) ok = DevicePreferencesTable::CreateTable(&database);
    CloseQuietly(database);
    return ok;
  } catch (const wxSQLite3Exception& error) {
    LogFailure("cannot create it", path, error.GetMessage());
    CloseQuietly(database);
    return false;
  }
}

namespace {

// "<path>.unreadable-<time>", numbered when that name is taken too.
wxString AsideName(const wxString& path) {
  const wxString base = path + ".unreadable-" + wxDateTime::Now().Format("%Y_%m_%d__%H_%M_%S");
  wxString name = base;
  for (int n = 2; wxFileExists(name) || wxDirExists(name); ++n) name = wxString::Format("%s_%d", base, n);
  return name;
}

}  // namespace

PreferencesStartup OpenOrCreatePreferencesDatabase(const wxString& path) {
  PreferencesStartup startup;
  if (OpenPreferencesDatabase(path)) {
    startup.result = PreferencesStartup::kOpened;
    return startup;
  }
  if (wxFileExists(path)) {
    // Keep what the user had: a newer, damaged or foreign file may still be
    // worth something to someone.
    const wxString aside = AsideName(path);
    if (!wxRenameFile(path, aside, false)) {
      startup.problem = "The preferences database " + path + " cannot be opened, nor moved aside to " + aside + ".";
      LogFailure("not replaced", path, "it cannot be moved aside");
      return startup;
    }
    startup.movedAside = aside;
    LogFailure("moved aside", path, "it cannot be opened; it is now " + aside);
  }
  if (!CreatePreferencesDatabase(path) || !OpenPreferencesDatabase(path)) {
    startup.problem = "The preferences database " + path + " cannot be created.";
    return startup;
  }
  startup.result = PreferencesStartup::kCreated;
  return startup;
}

bool SetPreferencesUser(const wxString& user_name) {
  const bool attached = UserPreferences().Attach(&PreferencesDatabase());
  UserPreferences().SetUser(Utf8(user_name));
  return attached;
}

bool GetUserPreferenceString(const wxString& key, wxString& text) {
  const CoreVariable value = UserPreferences().GetValue(Utf8(key));
  if (value.IsNull()) return false;
  text = wxString::FromUTF8(value.ToString());
  return true;
}

bool SetUserPreferenceString(const wxString& key, const wxString& text) {
  CoreVariable value = UserPreferences().GetValue(Utf8(key));
  if (value.IsNull()) value = CoreVariable(Utf8(key), "string");
  if (!value.FromString(Utf8(text))) return false;
  return UserPreferences().SetValue(value);
}

void ClosePreferencesDatabase() {
  UserPreferences().SetUser("");
  UserPreferences().Attach(nullptr);
  wxSQLite3Database& database = PreferencesDatabase();
  if (database.IsOpen()) CloseQuietly(database);
}
