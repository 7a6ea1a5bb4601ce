// The process-wide services the application prepares before its first window
// and releases after its last: the home folder (which becomes the working
// folder), the run's log, the preferences database with the user's table, the
// user's last working folder and the OpenGL plots' shared font.
#pragma once

#include <wx/string.h>

// The message shown when the preferences database can be neither opened nor made.
inline constexpr char kPreferencesFailureMessage[] = "Error loading/creating preferences database.\n Shutting down.";

// The start-up sequence. `appName` names the log ("<name>_<time>.log"); empty
// stands for the toolkit's application name (the executable's base name).
// False when the program cannot go on (no home folder, no preferences
// database): the user has been told, and the caller ends the program with a
// non-zero status.
bool InitApplicationEnvironment(const wxString& appName);

// The exit sequence: the working folder is stored as the user's
// "LastWorkingDiretory", the log gets "Stopped Logging" and is closed, the
// preferences database is closed and the shared font freed.
void ShutdownApplicationEnvironment();

// Stores the path as the user's "LastWorkingDiretory"; false when it could not be stored.
bool SaveLastWorkingFolder(const wxString& path);
