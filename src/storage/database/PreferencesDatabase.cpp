/*
 * Keeps one process-wide SQLite connection and the two preference tables as function-local
 * statics, and takes them through start-up and exit. When opening fails, an unreadable file is
 * moved aside and a new file is made in a separate connection, which is closed before the file is
 * opened again. SetPreferencesUser must attach the user table and name the user before the string
 * getter and setter reach any row. Every wxSQLite3Exception ends here as a false result and a log
 * line.
 */
#include "storage/database/PreferencesDatabase.h"

#include <wx/datetime.h>
#include <wx/filefn.h>
#include <wx/wxsqlite3.h>

#include "core/util/LogWriter.h"
#include "core/util/TextFormat.h"
#include "core/util/Utf8String.h"
#include "storage/database/PreferencesTables.h"

namespace {

// One run-log line. For example, what "cannot open it" with path "p.db3" gives: Preferences
// database "p.db3": cannot open it: <reason>.
void LogFailure(const char* what, const std::string& path, const std::string& reason) {
  LogWriter::Instance().WriteLogLineString("Preferences database \"" + path + "\": " + what + ": " + reason);
}

// wx's file tests and renames take wxString.
bool FileExists(const std::string& path) { return wxFileExists(jex::utf8::ToWx(path)); }

void CloseQuietly(wxSQLite3Database& database) {
  try {
    database.Close();
  } catch (const wxSQLite3Exception&) {
    // Closing after a failure: nothing more can be done.
  }
}

}  // namespace

wxSQLite3Database& PreferencesDatabase() {
  static wxSQLite3Database database;
  return database;
}

UserPreferencesTable& UserPreferences() {
  // Starts with an empty user, so its reads and writes are refused until SetPreferencesUser names
  // one.
  static UserPreferencesTable table("");
  return table;
}

DevicePreferencesTable& DevicePreferences() {
  // An empty serial number and the default product number -1 make every GetValue and SetValue of
  // this table refuse.
  static DevicePreferencesTable table("");
  return table;
}

bool OpenPreferencesDatabase(const std::string& path) {
  if (path.empty() || !FileExists(path)) return false;
  wxSQLite3Database& database = PreferencesDatabase();
  try {
    // A connection left open, even to another path, is closed first.
    if (database.IsOpen()) database.Close();
    database.Open(jex::utf8::ToWx(path));
    // Opening is lazy: read the schema so that a file that is not a
    // database fails here rather than at the first table.
    database.ExecuteScalar("SELECT count(*) FROM sqlite_master;");
    return true;
  } catch (const wxSQLite3Exception& error) {
    LogFailure("cannot open it", path, jex::utf8::FromWx(error.GetMessage()));
    CloseQuietly(database);
    return false;
  }
}

bool CreatePreferencesDatabase(const std::string& path) {
  if (path.empty()) return false;
  if (FileExists(path)) {
    LogFailure("not created", path, "a file of that name exists");
    return false;
  }
  // Uses a local connection, so the process-wide one is left as it was; the path was checked free
  // above, so Open makes a new file.
  wxSQLite3Database database;
  try {
    database.Open(jex::utf8::ToWx(path));
    bool ok = true;
    if (!UserPreferencesTable::TableExists(&database)) ok = UserPreferencesTable::CreateTable(&database) && ok;
    // The device table is tried only once the user table exists, so a false result may leave a
    // file holding just the user table.
    if (ok && !DevicePreferencesTable::TableExists(&database)) ok = DevicePreferencesTable::CreateTable(&database);
    CloseQuietly(database);
    return ok;
  } catch (const wxSQLite3Exception& error) {
    LogFailure("cannot create it", path, jex::utf8::FromWx(error.GetMessage()));
    CloseQuietly(database);
    return false;
  }
}

namespace {

// "<path>.unreadable-<time>", numbered when that name is taken too.
std::string AsideName(const std::string& path) {
  const std::string base = path + ".unreadable-" + jex::utf8::FromWx(wxDateTime::Now().Format("%Y_%m_%d__%H_%M_%S"));
  std::string name = base;
  // Tries base, then base_2, base_3 and so on, skipping names taken by a file or a directory.
  for (int n = 2; FileExists(name) || wxDirExists(jex::utf8::ToWx(name)); ++n)
    name = jex::text::Format("%s_%d", base.c_str(), n);
  return name;
}

}  // namespace

PreferencesStartup OpenOrCreatePreferencesDatabase(const std::string& path) {
  PreferencesStartup startup;
  if (OpenPreferencesDatabase(path)) {
    startup.result = PreferencesStartup::kOpened;
    return startup;
  }
  // Only an existing file is moved; a missing one goes straight to creation.
  // CreatePreferencesDatabase refuses any path that holds a file, so the rename must come first.
  if (FileExists(path)) {
    // Keep what the user had: a newer, damaged or foreign file may still be
    // worth something to someone.
    const std::string aside = AsideName(path);
    if (!wxRenameFile(jex::utf8::ToWx(path), jex::utf8::ToWx(aside), false)) {
      startup.problem = "The preferences database " + path + " cannot be opened, nor moved aside to " + aside + ".";
      LogFailure("not replaced", path, "it cannot be moved aside");
      return startup;
    }
    startup.movedAside = aside;
    LogFailure("moved aside", path, "it cannot be opened; it is now " + aside);
  }
  // Creation leaves the file closed, so it is opened again to make it the process-wide database.
  if (!CreatePreferencesDatabase(path) || !OpenPreferencesDatabase(path)) {
    startup.problem = "The preferences database " + path + " cannot be created.";
    return startup;
  }
  startup.result = PreferencesStartup::kCreated;
  return startup;
}

bool SetPreferencesUser(const std::string& user_name) {
  // The user is named even when attaching failed; reads and writes are then refused for want of a
  // database.
  const bool attached = UserPreferences().Attach(&PreferencesDatabase());
  UserPreferences().SetUser(user_name);
  return attached;
}

bool GetUserPreferenceString(const std::string& key, std::string& text) {
  const CoreVariable value = UserPreferences().GetValue(key);
  if (value.IsNull()) return false;
  text = value.ToString();
  return true;
}

bool SetUserPreferenceString(const std::string& key, const std::string& text) {
  // An existing value keeps its type; a missing one, or one that cannot be read, becomes a new
  // variable of type "string".
  CoreVariable value = UserPreferences().GetValue(key);
  if (value.IsNull()) value = CoreVariable(key, "string");
  if (!value.FromString(text)) return false;
  return UserPreferences().SetValue(value);
}

void ClosePreferencesDatabase() {
  UserPreferences().SetUser("");
  UserPreferences().Attach(nullptr);
  wxSQLite3Database& database = PreferencesDatabase();
  if (database.IsOpen()) CloseQuietly(database);
}
