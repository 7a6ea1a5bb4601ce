// The application's home folder: where the run log, the preferences database
// and, by default, the experiment files go. It is JEX_HOME_PATH when that is
// set (and not empty), used as it is; otherwise "Documents/JEX" in the user's
// home directory. It is created with its parents when missing and becomes the
// working folder.
#pragma once

#include <string>

namespace jex::home {

// The folder as the environment names it (nothing is created); empty, with
// the reason in *error, when neither JEX_HOME_PATH nor a home directory is known.
std::string LocateHomeFolder(std::string* error);

// Locates the folder, creates it when missing, makes it the working folder
// and remembers it (HomeFolder, as an absolute path). False, with the reason
// in *error, when it cannot be made or entered; the working folder stays.
bool SetupHomeFolder(std::string* error);

// The folder SetupHomeFolder made; empty before.
const std::string& HomeFolder();

}  // namespace jex::home
