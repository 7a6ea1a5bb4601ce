// The preferences database from start-up to exit, the parameter tables, and
// what the sqlite3 command-line tool finds in the files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <wx/wxsqlite3.h>

#include "storage/database/ExperimentParametersTables.h"
#include "storage/database/PreferencesDatabase.h"
#include "storage/database/PreferencesTables.h"
#include "support/Sqlite3Tool.h"
#include "support/TestPaths.h"

namespace {

using jex::test::Sqlite3;

class Preferences : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test here checks the files through the sqlite3 command-line tool, so without it the
    // test is skipped rather than failed. GTEST_SKIP also returns from SetUp, which is why
    // ParameterTables asks IsSkipped before opening anything.
    if (!jex::test::HaveSqlite3Tool()) GTEST_SKIP() << "the sqlite3 command-line tool is not installed";
  }
  // The preferences functions take no handle, so they act on one shared database. Closing it after
  // every test keeps one test's open database out of the next. It is called even when a test has
  // already closed the database itself, as several tests below do.
  void TearDown() override { ClosePreferencesDatabase(); }

  // Start-up as the application does it.
  void StartUp(const char* user) {
    // Open fails on a missing path and creates nothing there. So the first start creates the file
    // and then opens it. Create leaves the database closed, so a second Open is needed. A later
    // start finds the file and only opens it.
    if (!OpenPreferencesDatabase(path_)) {
      ASSERT_TRUE(CreatePreferencesDatabase(path_));
      ASSERT_TRUE(OpenPreferencesDatabase(path_));
    }
    // The user is set only after the database is open. SetPreferencesUser also creates the user
    // table when the file lacks it.
    ASSERT_TRUE(SetPreferencesUser(user));
  }

  // dir_ is declared before path_, so it is constructed first and path_ can be built from it.
  jex::test::TempDir dir_;
  std::string path_ = dir_.File("preferences.db3");
};

TEST_F(Preferences, AMissingFileIsCreatedWithBothTablesAndNeverReplaced) {
  // Open on a missing file must fail without leaving a file behind; Create is the only call here
  // that makes one.
  EXPECT_FALSE(OpenPreferencesDatabase(path_));
  EXPECT_FALSE(std::filesystem::exists(path_));

  ASSERT_TRUE(CreatePreferencesDatabase(path_));
  // Create writes the schema but opens nothing, so StartUp has to call Open again after creating.
  EXPECT_FALSE(PreferencesDatabase().IsOpen());
  EXPECT_EQ(Sqlite3(path_, ".schema"),
            "CREATE TABLE user_preferences_table ( user_name varChar, name varChar, type varChar, value varChar );\n"
            "CREATE TABLE device_preferences_table ( ProductNumber integer, SerialNumber varChar, name varChar, "
            "type varChar, value varChar );\n");

  // This row is written by the tool, outside the library. It shows that the refused second Create
  // leaves the existing file as it was, neither truncated nor rebuilt.
  Sqlite3(path_, "INSERT INTO user_preferences_table VALUES ('ann', 'k', 'string', 'kept');");
  EXPECT_FALSE(CreatePreferencesDatabase(path_));
  EXPECT_EQ(Sqlite3(path_, "SELECT value FROM user_preferences_table;"), "kept\n");
  // An empty path is refused as well.
  EXPECT_FALSE(CreatePreferencesDatabase(""));
}

TEST_F(Preferences, AFolderWithQuotesAndSemicolonsRoundTripsInOneRow) {
  StartUp("researcher");
  // The folder mixes both quote kinds, a semicolon, SQL text and an SQL comment marker, and ends
  // in non-ASCII bytes. It must come back byte for byte and leave the table in place.
  const std::string folder = "/data/O'Brien \"mice\"; DROP TABLE user_preferences_table; --/r\xc3\xa9sultats";
  ASSERT_TRUE(SetUserPreferenceString(kLastWorkingDirectoryKey, "/data/first"));
  // The second write to the same key must replace the first: the tool below finds exactly one row.
  ASSERT_TRUE(SetUserPreferenceString(kLastWorkingDirectoryKey, folder));
  std::string read;
  ASSERT_TRUE(GetUserPreferenceString(kLastWorkingDirectoryKey, read));
  EXPECT_EQ(read, folder);
  // The database is closed before the tool reads the file. The second StartUp then reads the value
  // back from disk, not from the connection that wrote it.
  ClosePreferencesDatabase();

  // In list mode the tool joins columns with '|'. The key's stored name is the one spelled in the
  // expected row, and the whole folder must arrive as a single field.
  EXPECT_EQ(Sqlite3(path_, ".mode list\nSELECT user_name, name, type, value FROM user_preferences_table;"),
            std::string("researcher|LastWorkingDiretory|string|") + folder + "\n");
  // The tool prints "ok" for a file whose structure is undamaged.
  EXPECT_EQ(Sqlite3(path_, "PRAGMA integrity_check;"), "ok\n");

  // The next start reads it back.
  StartUp("researcher");
  std::string again;
  ASSERT_TRUE(GetUserPreferenceString(kLastWorkingDirectoryKey, again));
  EXPECT_EQ(again, folder);
}

TEST_F(Preferences, EachUserHasRowsOfTheirOwn) {
  StartUp("ann");
  // Rows are kept per user. Bob cannot read Ann's "k", and a failed Get leaves its output string
  // untouched. Bob's write adds a second row instead of overwriting Ann's, so the count is 2.
  ASSERT_TRUE(SetUserPreferenceString("k", "ann's"));
  ASSERT_TRUE(SetPreferencesUser("bob"));
  std::string text = "untouched";
  EXPECT_FALSE(GetUserPreferenceString("k", text));
  EXPECT_EQ(text, "untouched");
  ASSERT_TRUE(SetUserPreferenceString("k", "bob's"));
  ASSERT_TRUE(GetUserPreferenceString("k", text));
  EXPECT_EQ(text, "bob's");
  EXPECT_EQ(Sqlite3(path_, "SELECT count(*) FROM user_preferences_table;"), "2\n");
}

TEST_F(Preferences, AnEmptyUserNameReadsAndWritesNothing) {
  // StartUp still succeeds with an empty user name, but every read and write after it fails and no
  // row is written.
  StartUp("");
  EXPECT_FALSE(SetUserPreferenceString(kLastWorkingDirectoryKey, "/tmp"));
  std::string text = "untouched";
  EXPECT_FALSE(GetUserPreferenceString(kLastWorkingDirectoryKey, text));
  EXPECT_EQ(text, "untouched");
  EXPECT_EQ(Sqlite3(path_, "SELECT count(*) FROM user_preferences_table;"), "0\n");
}

TEST_F(Preferences, ARowOfAnUnknownTypeIsRepairedByTheNextWrite) {
  StartUp("ann");
  ClosePreferencesDatabase();
  // This row has a type the library does not know. It cannot be read as a string, yet a string
  // write replaces it: afterwards a single row remains, now typed string.
  Sqlite3(path_, "INSERT INTO user_preferences_table VALUES ('ann', 'k', 'quaternion', 'x');");
  StartUp("ann");
  std::string text;
  EXPECT_FALSE(GetUserPreferenceString("k", text));
  ASSERT_TRUE(SetUserPreferenceString("k", "new"));
  ASSERT_TRUE(GetUserPreferenceString("k", text));
  EXPECT_EQ(text, "new");
  EXPECT_EQ(Sqlite3(path_, ".mode list\nSELECT type, value FROM user_preferences_table;"), "string|new\n");
}

TEST_F(Preferences, AKeyStoredWithAnotherTypeKeepsIt) {
  StartUp("ann");
  ClosePreferencesDatabase();
  // This row is already typed sint32. "42" parses as that type and is stored under it, "many" does
  // not parse and is refused, and the stored 42 is still read back as text.
  Sqlite3(path_, "INSERT INTO user_preferences_table VALUES ('ann', 'count', 'sint32', '7');");
  StartUp("ann");
  ASSERT_TRUE(SetUserPreferenceString("count", "42"));
  EXPECT_FALSE(SetUserPreferenceString("count", "many"));
  std::string text;
  ASSERT_TRUE(GetUserPreferenceString("count", text));
  EXPECT_EQ(text, "42");
  EXPECT_EQ(Sqlite3(path_, ".mode list\nSELECT type, value FROM user_preferences_table;"), "sint32|42\n");
}

TEST_F(Preferences, AMissingUserTableIsCreatedWhenTheUserIsSet) {
  // The file holds only an unrelated table, so Open succeeds on it. Setting the user adds the user
  // table alone: the device table is not created, and "other" is left in place.
  Sqlite3(path_, "CREATE TABLE other ( x integer );");
  ASSERT_TRUE(OpenPreferencesDatabase(path_));
  ASSERT_TRUE(SetPreferencesUser("ann"));
  ASSERT_TRUE(SetUserPreferenceString("k", "v"));
  ClosePreferencesDatabase();
  EXPECT_EQ(Sqlite3(path_, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;"),
            "other\nuser_preferences_table\n");
}

TEST_F(Preferences, AFileThatIsNotADatabaseDoesNotOpenAndIsLeftAlone) {
  // 3000 bytes of 'j' are not an SQLite file. Open fails and every later call fails too, while the
  // file keeps its exact size.
  const std::string junk(3000, 'j');
  std::ofstream(path_, std::ios::binary) << junk;
  EXPECT_FALSE(OpenPreferencesDatabase(path_));
  EXPECT_FALSE(PreferencesDatabase().IsOpen());
  EXPECT_FALSE(SetPreferencesUser("ann"));
  EXPECT_FALSE(SetUserPreferenceString("k", "v"));
  EXPECT_EQ(std::filesystem::file_size(path_), junk.size());
}

TEST_F(Preferences, StartUpOpensCreatesOrMovesAnUnreadableFileAsideButNeverDeletesOne) {
  const std::string path = path_;
  // Each start reports kCreated for a missing file and kOpened for an existing one. movedAside
  // stays empty unless a file had to be renamed.
  PreferencesStartup startup = OpenOrCreatePreferencesDatabase(path);
  EXPECT_EQ(startup.result, PreferencesStartup::kCreated);
  EXPECT_TRUE(startup.movedAside.empty());
  ClosePreferencesDatabase();
  EXPECT_EQ(OpenOrCreatePreferencesDatabase(path).result, PreferencesStartup::kOpened);
  ClosePreferencesDatabase();

  // A damaged file is kept, byte for byte, beside the new one.
  const std::string junk(3000, 'j');
  // trunc replaces the database just created with junk, so the next start meets a file it cannot
  // open.
  std::ofstream(path_, std::ios::binary | std::ios::trunc) << junk;
  startup = OpenOrCreatePreferencesDatabase(path);
  EXPECT_EQ(startup.result, PreferencesStartup::kCreated);
  // Only the prefix of the renamed file is checked; the test does not fix what follows
  // ".unreadable-". Its size shows the junk was kept whole, and the new file at the path holds
  // both tables.
  ASSERT_TRUE(startup.movedAside.starts_with(path + ".unreadable-")) << startup.movedAside;
  EXPECT_EQ(std::filesystem::file_size(startup.movedAside), junk.size());
  EXPECT_TRUE(PreferencesDatabase().IsOpen());
  ClosePreferencesDatabase();
  EXPECT_EQ(Sqlite3(path_, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;"),
            "device_preferences_table\nuser_preferences_table\n");

  // Nothing can be made where a folder stands.
  std::filesystem::remove(path_);
  // A directory now stands at the path. The start fails with a description in problem, and it
  // neither removes nor renames the directory.
  std::filesystem::create_directory(path_);
  startup = OpenOrCreatePreferencesDatabase(path);
  EXPECT_EQ(startup.result, PreferencesStartup::kFailed);
  EXPECT_FALSE(startup.problem.empty());
  EXPECT_TRUE(std::filesystem::is_directory(path_));
}

TEST_F(Preferences, TheProcessWideDeviceTableRefusesEverything) {
  StartUp("ann");
  // Even after StartUp, the table returned by DevicePreferences() has product number -1 and no
  // database. Reads give a null value and a well-formed string value is still refused.
  DevicePreferencesTable& devices = DevicePreferences();
  EXPECT_EQ(devices.GetProductNumber(), -1);
  EXPECT_EQ(devices.GetDatabase(), nullptr);
  EXPECT_TRUE(devices.GetValue("x").IsNull());
  CoreVariable value("x", "string");
  value.FromString("y");
  EXPECT_FALSE(devices.SetValue(value));
}

// The parameter tables are attached to a wxSQLite3Database of their own, opened on the same path,
// instead of to the preferences database.
class ParameterTables : public Preferences {
 protected:
  void SetUp() override {
    Preferences::SetUp();
    if (IsSkipped()) return;
    // With wxSQLite3's default open flags this creates an empty file, so every table below starts
    // absent.
    database_.Open(wxString::FromUTF8(path_));
  }
  void TearDown() override {
    // Some tests close the database early, hence the check before closing.
    if (database_.IsOpen()) database_.Close();
    Preferences::TearDown();
  }

  // Builds a variable of the given type and parses text into it. A parse failure is reported with
  // the text as a non-fatal failure, and the variable is still returned.
  static CoreVariable Value(const char* name, const char* type, const std::string& text) {
    CoreVariable value(name, type);
    EXPECT_TRUE(value.FromString(text)) << text;
    return value;
  }

  wxSQLite3Database database_;
};

TEST_F(ParameterTables, EveryTableStoresOneRowPerKeyAndReadsBackTypedValues) {
  // These two devices share a product number and differ only in serial number, so each keeps its
  // own rows in the shared device table.
  DevicePreferencesTable device("A1B2", 5730);
  DevicePreferencesTable other_device("A1B3", 5730);
  UserPreferencesTable user("ann");
  ExperimentExtraParametersTable extra;
  ExperimentChannelParametersTable channel(2);
  ExperimentChannelParametersTable other_channel(3);
  ParametersTable* tables[] = {&device, &other_device, &user, &extra, &channel, &other_channel};
  // Attach has to create each table in the empty file, since the queries after the loop read them.
  for (ParametersTable* table : tables) ASSERT_TRUE(table->Attach(&database_)) << table->GetTableName();

  // Single and double quotes, a semicolon and runs of doubled quotes must all survive the round
  // trip.
  const std::string quoted = "it's \"quoted\"; '' and ''''";
  for (ParametersTable* table : tables) {
    SCOPED_TRACE(table->GetTableName());
    ASSERT_TRUE(table->SetValue(Value("gain", "double", "1.0")));
    // Writing gain a second time must replace the first value. The counts below show one row per
    // key: 2 devices × 3 keys give 6 rows, and the extra table holds 3.
    ASSERT_TRUE(table->SetValue(Value("gain", "double", "2.5")));
    ASSERT_TRUE(table->SetValue(Value("label", "string", quoted)));
    ASSERT_TRUE(table->SetValue(Value("enabled", "bool", "true")));
  }
  for (ParametersTable* table : tables) {
    SCOPED_TRACE(table->GetTableName());
    const CoreVariable gain = table->GetValue("gain");
    ASSERT_FALSE(gain.IsNull());
    EXPECT_EQ(gain.GetTypeName(), "double");
    EXPECT_EQ(gain.ToString(), "2.5");
    EXPECT_EQ(table->GetValue("label").ToString(), quoted);
    EXPECT_EQ(table->GetValue("enabled").ToString(), "true");
    EXPECT_TRUE(table->GetValue("missing").IsNull());
  }
  database_.Close();
  EXPECT_EQ(Sqlite3(path_, "SELECT count(*) FROM device_preferences_table;"), "6\n");
  EXPECT_EQ(Sqlite3(path_, "SELECT count(*) FROM experiment_extra_parameters_table;"), "3\n");
  // The channel number is given as an int but stored as text, while ProductNumber is stored as an
  // integer.
  EXPECT_EQ(Sqlite3(path_,
                    ".mode list\nSELECT channel_id, typeof(channel_id), value FROM "
                    "experiment_channel_parameters_table WHERE name = 'gain' ORDER BY channel_id;"),
            "2|text|2.5\n3|text|2.5\n");
  EXPECT_EQ(Sqlite3(path_,
                    ".mode list\nSELECT ProductNumber, typeof(ProductNumber), SerialNumber FROM "
                    "device_preferences_table WHERE name = 'gain' ORDER BY SerialNumber;"),
            "5730|integer|A1B2\n5730|integer|A1B3\n");
  EXPECT_EQ(Sqlite3(path_, ".schema experiment_channel_parameters_table"),
            "CREATE TABLE experiment_channel_parameters_table ( channel_id varChar, name varChar, type varChar, "
            "value varChar );\n");
}

TEST_F(ParameterTables, GuardsOfEachTable) {
  // These tables are attached but lack a product number or a serial number, and they refuse
  // writes. The never-attached table refuses writes and reads null.
  DevicePreferencesTable no_product("A1B2");
  DevicePreferencesTable no_serial("", 5730);
  UserPreferencesTable detached("ann");
  ExperimentExtraParametersTable extra;
  ASSERT_TRUE(no_product.Attach(&database_));
  ASSERT_TRUE(no_serial.Attach(&database_));
  ASSERT_TRUE(extra.Attach(&database_));
  const CoreVariable value = Value("k", "sint32", "5");
  EXPECT_FALSE(no_product.SetValue(value));
  EXPECT_FALSE(no_serial.SetValue(value));
  EXPECT_FALSE(detached.SetValue(value));
  EXPECT_TRUE(detached.GetValue("k").IsNull());
  // An empty name, a default-constructed variable and an unknown type name are each refused before
  // anything is written.
  EXPECT_FALSE(extra.SetValue(CoreVariable("", "sint32")));
  EXPECT_FALSE(extra.SetValue(CoreVariable()));
  EXPECT_FALSE(extra.SetValue(CoreVariable("k", "no such type")));
}

TEST_F(ParameterTables, ATableOnAClosedDatabaseFailsQuietly) {
  ExperimentExtraParametersTable extra;
  ASSERT_TRUE(extra.Attach(&database_));
  // The table stays attached to a database closed under it. Both calls must fail or return null
  // without an exception reaching the test.
  database_.Close();
  EXPECT_FALSE(extra.SetValue(Value("k", "sint32", "5")));
  EXPECT_TRUE(extra.GetValue("k").IsNull());
}

}  // namespace
