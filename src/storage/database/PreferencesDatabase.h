// The preferences database ("preferences.db3" in the home folder) and the
// process-wide objects over it: one database, one user table bound to the
// current user, one device table (never attached). Used on the GUI thread at
// start-up and exit; nothing here locks.
//
// The layer's one convention for failures: the result says so (false, or a
// null variable for a value that cannot be read) and the reason goes to the
// run log; the database wrapper's exceptions never leave the layer.
//
// Start-up: OpenOrCreatePreferencesDatabase (or OpenPreferencesDatabase;
// when it fails on a missing file, CreatePreferencesDatabase and open
// again); then SetPreferencesUser. Exit: store what is kept, then
// ClosePreferencesDatabase. Paths, names and texts are UTF-8.
#pragma once

#include <string>

class wxSQLite3Database;
class UserPreferencesTable;
class DevicePreferencesTable;

// The preference key of the user's last working folder.
constexpr char kLastWorkingDirectoryKey[] = "LastWorkingDiretory";
constexpr char kPreferencesFileName[] = "preferences.db3";

// Opens the process-wide database at path. False, and nothing created, when
// no file is there; false, with the database closed, when the file is not a
// readable SQLite database (the caller may then move it aside).
bool OpenPreferencesDatabase(const std::string& path);

// Makes a new preferences file with both tables and leaves it closed.
// Never replaces a file: false when one is already at the path.
bool CreatePreferencesDatabase(const std::string& path);

// What OpenOrCreatePreferencesDatabase did.
struct PreferencesStartup {
  enum Result { kOpened, kCreated, kFailed };
  Result result = kFailed;
  // The unreadable file found at the path, moved aside under this name
  // before the new one was made; empty when nothing was moved.
  std::string movedAside;
  // Why it failed (kFailed), for the user.
  std::string problem;
};

// Opens the database at path; makes a new one only when no file is there,
// or after moving a file that cannot be opened aside (renamed with the time,
// never deleted). Fails when the file can be neither opened nor moved, or
// the new one cannot be made.
PreferencesStartup OpenOrCreatePreferencesDatabase(const std::string& path);

// Attaches the user table to the process-wide database (creating the table
// when missing) and binds it to the user. False when the table could not
// be attached; the user name is set in any case.
bool SetPreferencesUser(const std::string& user_name);

// The text of the value stored under key for the current user; false, with
// text untouched, when there is none.
bool GetUserPreferenceString(const std::string& key, std::string& text);

// Stores text under key for the current user. A key already stored with
// another type keeps that type: false when the text does not fit it.
bool SetUserPreferenceString(const std::string& key, const std::string& text);

// Empties the user name, detaches the user table and closes the database.
void ClosePreferencesDatabase();

// The process-wide objects.
wxSQLite3Database& PreferencesDatabase();
UserPreferencesTable& UserPreferences();
DevicePreferencesTable& DevicePreferences();
