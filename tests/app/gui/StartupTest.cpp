// Start-up and exit services: where the home folder, the log and the
// preferences land, what they hold, and what happens when they cannot be made.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
// GCC 12 at -O1 with AddressSanitizer warns that std::regex's automaton may
// move an uninitialised std::function as it builds a state: a known false
// positive of that compiler inside the standard library's regex code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/utils.h>

#include "app/gui/AppEnvironment.h"
#include "core/util/LogWriter.h"
#include "storage/database/PreferencesDatabase.h"
#include "support/GuiTest.h"
#include "support/Sqlite3Tool.h"
#include "support/TestPaths.h"

namespace {

namespace fs = std::filesystem;
using jex::test::Sqlite3;

// Reads the file line by line without the newlines; a file that cannot be opened gives an empty
// vector, because the first getline on an unopened stream fails.
std::vector<std::string> ReadLines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Looks only at the folder's direct entries, not its subfolders, and keeps those whose extension
// is exactly ".log". The iteration order is unspecified, so callers assert that exactly one log
// exists before they read it.
std::vector<fs::path> LogFiles(const fs::path& folder) {
  std::vector<fs::path> logs;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".log") logs.push_back(entry.path());
  return logs;
}

// Each test changes HOME, JEX_HOME_PATH and the process's working folder through
// InitApplicationEnvironment. SetUp records all three and TearDown puts them back, so one test
// cannot steer where the next one's home folder lands.
class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tables and StoredFolder read the databases through jex::test::Sqlite3. TearDown still runs
    // after a skip, and startFolder_ is then empty, which is why the working folder is restored
    // only when it is set.
    if (!jex::test::HaveSqlite3Tool()) GTEST_SKIP() << "the sqlite3 command-line tool is not installed";
    startFolder_ = fs::current_path();
    Save("HOME");
    Save("JEX_HOME_PATH");
  }
  void TearDown() override {
    // The database and the log are closed before the environment is restored. A test that stops
    // between start-up and shutdown would otherwise leave them open in the next test's run.
    ClosePreferencesDatabase();
    LogWriter::Instance().Close();
    // A variable that was absent (nullopt) is unset again rather than set to an empty string.
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    if (!startFolder_.empty()) fs::current_path(startFolder_);
  }
  // Records nullopt for an absent variable, which keeps it distinct from one that is set but
  // empty.
  void Save(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  // Home folder set by JEX_HOME_PATH (given) or found under HOME.
  void UseHome(const fs::path& user, const std::optional<fs::path>& variable) {
    // Only the user's folder (HOME) is created here; the home folder itself is left for start-up
    // to make when a case wants it missing.
    fs::create_directories(user);
    setenv("HOME", user.c_str(), 1);
    if (variable) {
      setenv("JEX_HOME_PATH", variable->c_str(), 1);
    } else {
      unsetenv("JEX_HOME_PATH");
    }
  }
  // Gives every table name sorted and one per line, which is the form kBothTables spells out.
  std::string Tables(const fs::path& database) {
    return Sqlite3(database, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;");
  }
  // In sqlite3's list mode the columns are joined by '|', so a row reads as user, "string" and
  // then the path, followed by a newline.
  std::string StoredFolder(const fs::path& database) {
    return Sqlite3(database,
                   ".mode list\nSELECT user_name, type, value FROM user_preferences_table "
                   "WHERE name = 'LastWorkingDiretory';");
  }

  jex::test::TempDir dir_;
  fs::path startFolder_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// regex_match must cover the whole file name: the prefix, then digit groups of 4, 2 and 2, a
// double underscore, then groups of 2, 2 and 2, and ".log".
const std::regex kLogName("test_app_gui_\\d{4}_\\d\\d_\\d\\d__\\d\\d_\\d\\d_\\d\\d\\.log");
// Whole-line matches: a non-empty prefix before the colon and nothing after the phrase.
const std::regex kStarted(".+: Started Logging");
const std::regex kStopped(".+: Stopped Logging");
// The sqlite3 output for Tables when both tables exist, sorted by name, with a trailing newline
// after each.
constexpr char kBothTables[] = "device_preferences_table\nuser_preferences_table\n";

TEST_F(Startup, LogAndPreferencesLandInTheHomeFolderTheEnvironmentNames) {
  struct Case {
    const char* name;
    bool variable;  // JEX_HOME_PATH set
    bool folderExists;
  };
  // Covers both ways of naming the home folder, with that folder already present or absent. In the
  // absent case for the variable, its parents "lab" and "jex home" do not exist either.
  const Case cases[] = {
      {"JEX_HOME_PATH, present", true, true},
      {"JEX_HOME_PATH, missing with its parents", true, false},
      {"HOME, Documents/JEX present", false, true},
      {"HOME, Documents/JEX missing", false, false},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own root, so a log left by an earlier case cannot break the one-log
    // check.
    const fs::path root = fs::path(dir_.path()) / std::to_string(index++);
    const fs::path user = root / "user";
    const fs::path home = c.variable ? root / "lab" / "jex home" : user / "Documents" / "JEX";
    UseHome(user, c.variable ? std::optional<fs::path>(home) : std::nullopt);
    if (c.folderExists) fs::create_directories(home);

    jex::test::MessageBoxRecorder boxes;
    ASSERT_TRUE(InitApplicationEnvironment(wxEmptyString));
    EXPECT_TRUE(boxes.shown().empty());
    // The working folder is compared with the canonical path, so a temporary folder reached
    // through a link still matches.
    EXPECT_EQ(fs::current_path(), fs::canonical(home));
    if (c.variable) {
      EXPECT_FALSE(fs::exists(user / "Documents")) << "the variable's folder is used as it is";
    }

    // Straight after start-up the single log holds exactly one line, the start marker.
    const std::vector<fs::path> logs = LogFiles(home);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_TRUE(std::regex_match(logs[0].filename().string(), kLogName)) << logs[0];
    std::vector<std::string> lines = ReadLines(logs[0]);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(lines[0], kStarted)) << lines[0];
    EXPECT_EQ(Tables(home / "preferences.db3"), kBothTables);

    // Shutdown appends the stop marker, closes the writer and stores the working folder, which is
    // still the home folder.
    ShutdownApplicationEnvironment();
    lines = ReadLines(logs[0]);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines[1], kStopped)) << lines[1];
    EXPECT_FALSE(LogWriter::Instance().HasFile());
    EXPECT_EQ(StoredFolder(home / "preferences.db3"),
              wxGetUserId().utf8_string() + "|string|" + fs::canonical(home).string() + "\n");
  }
}

TEST_F(Startup, TheLastWorkingFolderSurvivesARestartEvenWithQuotesInItsName) {
  const fs::path home = fs::path(dir_.path()) / "home";
  UseHome(fs::path(dir_.path()) / "user", home);
  const fs::path folder = home / "it's a \"quoted\" folder";
  fs::create_directories(folder);

  ASSERT_TRUE(InitApplicationEnvironment(wxEmptyString));
  // Shutdown stores the working folder current at that moment, not the one set at start-up. A name
  // with an apostrophe and double quotes must come back unchanged.
  fs::current_path(folder);  // as a file dialog may leave it
  ShutdownApplicationEnvironment();
  EXPECT_EQ(StoredFolder(home / "preferences.db3"), wxGetUserId().utf8_string() + "|string|" + folder.string() + "\n");

  ASSERT_TRUE(InitApplicationEnvironment(wxEmptyString));
  // On the second start the stored folder becomes the working folder again.
  EXPECT_EQ(fs::current_path(), folder);
  ShutdownApplicationEnvironment();

  // A folder that is gone leaves the home folder the working folder.
  fs::remove(folder);
  ASSERT_TRUE(InitApplicationEnvironment(wxEmptyString));
  EXPECT_EQ(fs::current_path(), home);
  ShutdownApplicationEnvironment();
}

TEST_F(Startup, AnUnreadablePreferencesFileIsKeptAsideAndANewOneMade) {
  const fs::path home = fs::path(dir_.path()) / "home";
  UseHome(fs::path(dir_.path()) / "user", home);
  fs::create_directories(home);
  // 5000 bytes that do not form a database, so the open fails and start-up must recover.
  const std::string junk(5000, 'x');
  std::ofstream(home / "preferences.db3", std::ios::binary) << junk;

  jex::test::MessageBoxRecorder boxes;
  ASSERT_TRUE(InitApplicationEnvironment(wxEmptyString));
  ShutdownApplicationEnvironment();

  std::vector<fs::path> aside;
  // The old file is moved aside under a name that starts with "preferences.db3.unreadable-". Its
  // size still being 5000 shows that its bytes were kept.
  for (const auto& entry : fs::directory_iterator(home))
    if (entry.path().filename().string().starts_with("preferences.db3.unreadable-")) aside.push_back(entry.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(fs::file_size(aside[0]), junk.size());
  EXPECT_EQ(Tables(home / "preferences.db3"), kBothTables);
  // Exactly one message box, and it names where the old file went.
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_TRUE(boxes.shown()[0].message.Contains(aside[0].string())) << boxes.shown()[0].message;
}

TEST_F(Startup, WithoutAHomeFolderOrPreferencesTheUserIsToldAndStartUpFails) {
  // A home folder that cannot be made: a file stands where a folder must.
  const fs::path blocker = fs::path(dir_.path()) / "blocker";
  // A regular file where a folder is needed means "blocker/home" can never be created.
  std::ofstream(blocker) << "x";
  UseHome(fs::path(dir_.path()) / "user", blocker / "home");
  {
    jex::test::MessageBoxRecorder boxes;
    EXPECT_FALSE(InitApplicationEnvironment(wxEmptyString));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown()[0].message.Contains((blocker / "home").string())) << boxes.shown()[0].message;
    // On failure the working folder stays where the test started.
    EXPECT_TRUE(boxes.shown()[0].message.EndsWith("\n Shutting down."));
    EXPECT_EQ(fs::current_path(), startFolder_);
  }

  // A home folder in which no preferences database can be made.
  const fs::path home = fs::path(dir_.path()) / "home";
  // A folder at the database's own path stops any database from being created there; HOME is left
  // as the previous step set it.
  fs::create_directories(home / "preferences.db3");
  setenv("JEX_HOME_PATH", home.c_str(), 1);
  jex::test::MessageBoxRecorder boxes;
  EXPECT_FALSE(InitApplicationEnvironment(wxEmptyString));
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].message, "Error loading/creating preferences database.\n Shutting down.");
  EXPECT_EQ(boxes.shown()[0].caption, "Message");
  // After the failure the log is closed, yet the file still exists. Its first line mentions the
  // preferences and its last is the stop marker.
  EXPECT_FALSE(LogWriter::Instance().HasFile());
  // The log says why.
  const std::vector<fs::path> logs = LogFiles(home);
  ASSERT_EQ(logs.size(), 1u);
  const std::vector<std::string> lines = ReadLines(logs[0]);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[0].find("preferences"), std::string::npos) << lines[0];
  EXPECT_TRUE(std::regex_match(lines.back(), kStopped)) << lines.back();
}

}  // namespace
