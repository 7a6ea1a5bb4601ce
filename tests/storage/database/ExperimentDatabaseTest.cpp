// Experiment databases: made new, read back from a fixture file without the
// file changing, an older channel table upgraded in memory only, and the
// copy into and out of a container without any file beside the user's data.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <wx/wxsqlite3.h>

#include "storage/container/zvfs.h"
#include "storage/database/ExperimentDatabase.h"
#include "support/FileBytes.h"
#include "support/TestPaths.h"

namespace {

using jex::test::ReadFileBytes;

// Sorted by name, so the list can be compared with kSixTables, which is written in the same order.
std::vector<std::string> TableNames(wxSQLite3Database& database) {
  std::vector<std::string> names;
  wxSQLite3ResultSet rows = database.ExecuteQuery("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name;");
  while (rows.NextRow()) names.push_back(std::string(rows.GetString(0).utf8_str()));
  return names;
}

const std::vector<std::string> kSixTables = {"device_preferences_table",
                                             "experiment_annotation_table",
                                             "experiment_channel_information_table",
                                             "experiment_channel_parameters_table",
                                             "experiment_extra_parameters_table",
                                             "experiment_information_table"};

// A database file as a recorder leaves it: two experiment rows (the first
// wins), three channels, four annotations.
void WriteFixture(const std::string& path) {
  // Create refuses an existing path, so path must be new. The inserts fill every column by
  // position, so they follow each table's column order.
  ExperimentDatabase database;
  ASSERT_TRUE(database.Create(path)) << database.GetLastError();
  wxSQLite3Database& db = database.GetSQLiteDatabase();
  // 'O''Brien' is SQL's escaped quote and reads back as O'Brien. The end fraction of 1.25 reads
  // back as the same seconds with a fraction of 0.25.
  db.ExecuteUpdate(
      "INSERT INTO experiment_information_table VALUES ('exp 1', 'mouse 7', 'O''Brien', 1300000000, 0.25, "
      "1300086400, 1.25, -5, 1, 'first', 3);");
  db.ExecuteUpdate(
      "INSERT INTO experiment_information_table VALUES ('exp 2', 'mouse 8', 'x', 1, 0, 2, 0, 0, 0, 'second', 9);");
  // EEG1 stores its rate as integer 250 and decimal 250.5. EMG below has NULL text and times, and
  // Marks has empty strings and zeros.
  db.ExecuteUpdate(
      "INSERT INTO experiment_channel_information_table VALUES ('EEG1', 0, 1, 'eeg1.data', 'c', 'uV', 250, 250.5, "
      "1300000000, 0.0, 1300086400, 0.5);");
  db.ExecuteUpdate(
      "INSERT INTO experiment_channel_information_table VALUES ('EMG', 1, 8, 'emg.data', NULL, NULL, 1000, 0, "
      "NULL, NULL, NULL, NULL);");
  db.ExecuteUpdate(
      "INSERT INTO experiment_channel_information_table VALUES ('Marks', 2, 4, '', '', '', 0, 0, 0, 0, 0, 0);");
  // Inserted as ids 11, 13, 12 on channel 0 and 14 on channel 1, so the read order is checked
  // against a shuffled insertion.
  db.ExecuteUpdate("INSERT INTO experiment_annotation_table VALUES (11, 0, 1300000010, 0.7, 1300000012, 0.2, 'a');");
  db.ExecuteUpdate("INSERT INTO experiment_annotation_table VALUES (13, 0, 1300000030, 0.0, 1300000031, 0.0, 'c');");
  db.ExecuteUpdate("INSERT INTO experiment_annotation_table VALUES (12, 0, 1300000020, 0.0, 1300000021, 0.0, 'b');");
  db.ExecuteUpdate("INSERT INTO experiment_annotation_table VALUES (14, 1, 1300000020, 0.0, 1300000021, 0.0, 'd');");
  ASSERT_TRUE(database.Close());
}

TEST(ExperimentDatabase, NewDatabasesHaveSixTablesAndNeverReplaceAFile) {
  ExperimentDatabase memory;
  // ":memory:" is an SQLite in-memory database, so no file is made.
  ASSERT_TRUE(memory.Create(":memory:")) << memory.GetLastError();
  EXPECT_EQ(TableNames(memory.GetSQLiteDatabase()), kSixTables);
  ExperimentInformation empty = memory.GetExperimentInformation();
  EXPECT_EQ(empty.experiment_id, "");
  EXPECT_EQ(empty.num_channels, 0);
  EXPECT_EQ(memory.GetNumChannels(), 0);
  // The empty information's start is the current time, checked within five seconds.
  EXPECT_LE(std::abs((cpHighTime::Now() - empty.start).ToDouble()), 5.0);
  EXPECT_TRUE(memory.Close());
  // A second Close also returns true.
  EXPECT_TRUE(memory.Close());

  jex::test::TempDir dir;
  const std::string path = dir.File("experiment.db3");
  // A plain file already at the path must survive a refused Create byte for byte.
  std::ofstream(path) << "a user's file";
  ExperimentDatabase file;
  EXPECT_FALSE(file.Create(path));
  EXPECT_NE(file.GetLastError().find("exists already"), std::string::npos) << file.GetLastError();
  EXPECT_EQ(ReadFileBytes(path), "a user's file");
}

TEST(ExperimentDatabase, FixtureReadsBackAndTheFileIsUnchanged) {
  jex::test::TempDir dir;
  const std::string path = dir.File("experiment.db3");
  WriteFixture(path);
  const std::string before = ReadFileBytes(path);

  ExperimentDatabase database(path);
  // Opening by path must not write, as the byte comparison at the end checks.
  ASSERT_TRUE(database.IsOpen()) << database.GetLastError();
  const ExperimentInformation info = database.GetExperimentInformation();
  EXPECT_EQ(info.experiment_id, "exp 1");
  EXPECT_EQ(info.animal_id, "mouse 7");
  EXPECT_EQ(info.researcher, "O'Brien");
  EXPECT_EQ(info.start.GetSeconds(), 1300000000);
  EXPECT_DOUBLE_EQ(info.start.GetFraction(), 0.25);
  EXPECT_EQ(info.end.GetSeconds(), 1300086400) << "a stored fraction of 1.25 keeps its seconds";
  EXPECT_DOUBLE_EQ(info.end.GetFraction(), 0.25);
  EXPECT_EQ(info.timezone, -5);
  EXPECT_TRUE(info.is_dst);
  EXPECT_EQ(database.GetNumChannels(), 3);

  const ExperimentChannelInformation eeg = database.GetChannelInformation(0);
  EXPECT_EQ(eeg.name, "EEG1");
  EXPECT_EQ(eeg.type, 1);
  EXPECT_EQ(eeg.filename, "eeg1.data");
  EXPECT_FLOAT_EQ(eeg.data_rate, 250.5f) << "the decimal rate is preferred";
  const ExperimentChannelInformation emg = database.GetChannelInformation(1);
  EXPECT_EQ(emg.id, 1);
  EXPECT_FLOAT_EQ(emg.data_rate, 1000.0f) << "a decimal rate of 0 falls back to the integer";
  EXPECT_EQ(emg.comments, "") << "NULL reads as empty";
  EXPECT_EQ(emg.start.GetSeconds(), 0);
  // A channel index with no row gives id -1.
  EXPECT_EQ(database.GetChannelInformation(7).id, -1);

  // Whole seconds only: 10.7..12.2 lies within 10.9..12.0 but not 11.0..12.0.
  const cpHighTime base(1300000000, 0.0);
  EXPECT_EQ(database.GetAnnotations(0, base + 10.9, base + 12.0).size(), 1u);
  EXPECT_EQ(database.GetAnnotations(0, base + 11.0, base + 12.0).size(), 0u);
  // The range base to base+100 covers every channel-0 annotation; they come back as a, b, c though
  // they were inserted as a, c, b.
  const ExperimentAnnotationArray all = database.GetAnnotations(0, base, base + 100.0);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].comment, "a");
  EXPECT_EQ(all[1].comment, "b");
  EXPECT_EQ(all[2].comment, "c");
  EXPECT_EQ(all[1].unique_id, 12);
  EXPECT_DOUBLE_EQ(all[0].start.GetFraction(), 0.7);
  // Only d belongs to channel 1.
  EXPECT_EQ(database.GetAnnotations(1, base, base + 100.0).size(), 1u);
  EXPECT_TRUE(database.Close());

  EXPECT_TRUE(ReadFileBytes(path) == before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no journal or copy was left";
}

TEST(ExperimentDatabase, OlderChannelTableIsUpgradedInMemoryOnly) {
  jex::test::TempDir dir;
  const std::string path = dir.File("old.db3");
  {
    // A ten-column channel table written straight through SQLite. It lacks data_rate_float and
    // end_time_sub_seconds, and the other five tables are absent.
    wxSQLite3Database old;
    old.Open(wxString::FromUTF8(path));
    old.ExecuteUpdate(
        "CREATE TABLE experiment_channel_information_table ( name varChar, id integer, type integer, filename "
        "varChar, comments varChar, unit varChar, data_rate integer, start_time_seconds integer, "
        "start_time_sub_seconds decimal, end_time_seconds integer );");
    old.ExecuteUpdate(
        "INSERT INTO experiment_channel_information_table VALUES ('EEG2', 0, 1, 'b.data', '', 'uV', 400, 5, 0.5, 9);");
    old.Close();
  }
  const std::string before = ReadFileBytes(path);
  ExperimentDatabase database(path);
  ASSERT_TRUE(database.IsOpen()) << database.GetLastError();
  std::vector<std::string> columns;
  wxSQLite3ResultSet rows = database.GetSQLiteDatabase().ExecuteQuery(
      "SELECT name, type FROM pragma_table_info('experiment_channel_information_table');");
  while (rows.NextRow()) columns.push_back(std::string((rows.GetString(0) + " " + rows.GetString(1)).utf8_str()));
  EXPECT_EQ(columns.size(), 12u);
  EXPECT_EQ(columns[10], "data_rate_float decimal");
  EXPECT_EQ(columns[11], "end_time_sub_seconds decimal");
  const ExperimentChannelInformation channel = database.GetChannelInformation(0);
  EXPECT_EQ(channel.name, "EEG2");
  // The rate comes from the old integer column.
  EXPECT_FLOAT_EQ(channel.data_rate, 400.0f);
  EXPECT_EQ(TableNames(database.GetSQLiteDatabase()), kSixTables) << "missing tables exist in memory";
  database.Close();
  // The added columns and tables live only in the open connection, and the file's bytes stay the
  // same.
  EXPECT_TRUE(ReadFileBytes(path) == before);
}

TEST(ExperimentDatabase, MissingOrForeignFilesAreRefused) {
  jex::test::TempDir dir;
  ExperimentDatabase database;
  // Opening a missing path fails without creating it. A 200-byte text file fails as not SQLite,
  // and a directory fails too.
  EXPECT_FALSE(database.Open(dir.File("experiment.db3")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("experiment.db3")));
  std::ofstream(dir.File("text.db3")) << std::string(200, 'x');
  EXPECT_FALSE(database.Open(dir.File("text.db3")));
  EXPECT_NE(database.GetLastError().find("not an SQLite database"), std::string::npos) << database.GetLastError();
  EXPECT_FALSE(database.Open(dir.path()));
}

TEST(ExperimentDatabase, ParameterValuesGoToTheExperimentOrTheCurrentChannel) {
  ExperimentDatabase database;
  ASSERT_TRUE(database.Create(":memory:"));
  // Set while no channel is chosen, so the value goes to the experiment level.
  ASSERT_TRUE(database.SetValue(CoreVariable("gain", "sint32")));
  database.SetCurrentChannel(2);
  // With channel 2 current, the experiment-level gain is not seen.
  EXPECT_TRUE(database.GetValue("gain").IsNull());
  CoreVariable rate("rate", "double");
  rate.FromString("400");
  ASSERT_TRUE(database.SetValue(rate));
  // Going back to -1 returns to the experiment level: gain is seen, and rate, which was set for
  // channel 2, is not.
  database.SetCurrentChannel(-1);
  EXPECT_FALSE(database.GetValue("gain").IsNull());
  EXPECT_TRUE(database.GetValue("rate").IsNull());
}

TEST(ExperimentAnnotation, DefaultAnnotationsTakeConsecutiveIds) {
  const ExperimentAnnotation first;
  const ExperimentAnnotation second;
  // Each default annotation takes the next id, whatever the first one was.
  EXPECT_EQ(second.unique_id, first.unique_id + 1);
  EXPECT_EQ(first.channel_id, -1);
}

// Runs in a working folder of its own holding a decoy "experiment.db3".
class ContainerCopy : public ::testing::Test {
 protected:
  // current_path is process-wide, so SetUp saves it and TearDown puts it back for the tests that
  // follow.
  void SetUp() override {
    old_folder_ = std::filesystem::current_path();
    std::filesystem::current_path(work_.path());
    // Any step that wrote the database by its file name into the working folder would change this
    // decoy, and TearDown would see it.
    std::ofstream(ExperimentDatabase::kFileName) << "the user's own database";
  }
  void TearDown() override {
    // Only the decoy, unchanged, may be in the working folder.
    EXPECT_EQ(ReadFileBytes(work_.File(ExperimentDatabase::kFileName)), "the user's own database");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work_.path()), {}), 1)
        << "nothing else appeared in the working folder";
    std::filesystem::current_path(old_folder_);
  }

  std::filesystem::path old_folder_;
  jex::test::TempDir work_;
  // The container lives in a second folder, so it does not count toward the working folder's
  // single file.
  jex::test::TempDir data_;
  // data_ is declared before path_, so it already exists when path_ is built.
  std::string path_ = data_.File("recording.zvfs");
};

TEST_F(ContainerCopy, SavedDatabaseLoadsBackWithTheSameRowsAndNoStaleTail) {
  std::string error;
  zvfs_container_t* c = zvfs_create(path_.c_str(), kZvfsDefaultPayload, &error);
  ASSERT_NE(c, nullptr) << error;
  ExperimentDatabase big;
  ASSERT_TRUE(big.Create(":memory:"));
  big.GetSQLiteDatabase().ExecuteUpdate("CREATE TABLE filler ( x varChar );");
  for (int i = 0; i < 50; ++i) {
    // Fifty rows of 900 bytes make big far larger than small, so the second save must cut the
    // inner file.
    big.GetSQLiteDatabase().ExecuteUpdate("INSERT INTO filler VALUES ('" + wxString('y', 900) + "');");
  }
  ASSERT_TRUE(SaveExperimentDatabase(c, &big.GetSQLiteDatabase(), &error)) << error;

  ExperimentDatabase small;
  ASSERT_TRUE(small.Create(":memory:"));
  small.GetSQLiteDatabase().ExecuteUpdate(
      "INSERT INTO experiment_information_table (experiment_id, num_channels) VALUES ('kept', 2);");
  // Saved into the same container after big, so the inner file now holds small.
  ASSERT_TRUE(SaveExperimentDatabase(c, &small.GetSQLiteDatabase(), &error)) << error;
  zvfs_container_free(c);

  zvfs_container_t* opened = zvfs_open(path_.c_str(), &error);
  ASSERT_NE(opened, nullptr) << error;
  zvfs_file_t* inner = zvfs_file_open(opened, ExperimentDatabase::kFileName);
  ASSERT_NE(inner, nullptr);
  wxSQLite3Database& db = small.GetSQLiteDatabase();
  // int64_t{} widens page_count before multiplying, so the product is computed in 64 bits.
  const int64_t size = int64_t{db.ExecuteScalar("PRAGMA page_count;")} * db.ExecuteScalar("PRAGMA page_size;");
  EXPECT_EQ(zvfs_file_length(inner), size) << "the inner file is cut to the smaller database";
  zvfs_file_delete(inner);

  ExperimentDatabase loaded;
  // Load, then AttachTables; the filler table is absent because small replaced big.
  ASSERT_TRUE(LoadExperimentDatabase(opened, &loaded.GetSQLiteDatabase(), &error)) << error;
  ASSERT_TRUE(loaded.AttachTables());
  EXPECT_EQ(loaded.GetExperimentInformation().experiment_id, "kept");
  EXPECT_EQ(loaded.GetNumChannels(), 2);
  EXPECT_EQ(TableNames(loaded.GetSQLiteDatabase()), kSixTables);

  // The container was opened for reading: a save into it is refused and says so.
  EXPECT_FALSE(SaveExperimentDatabase(opened, &loaded.GetSQLiteDatabase(), &error));
  EXPECT_NE(error.find("reading only"), std::string::npos) << error;
  zvfs_container_free(opened);
}

TEST_F(ContainerCopy, LoadingFromAContainerWithoutDatabaseLeavesTheTargetAlone) {
  std::string error;
  zvfs_container_t* c = zvfs_create(path_.c_str(), kZvfsDefaultPayload, &error);
  ASSERT_NE(c, nullptr) << error;
  ExperimentDatabase target;
  ASSERT_TRUE(target.Create(":memory:"));
  target.GetSQLiteDatabase().ExecuteUpdate("INSERT INTO experiment_information_table (experiment_id) VALUES ('t');");
  // A fresh container has no database inside.
  EXPECT_FALSE(LoadExperimentDatabase(c, &target.GetSQLiteDatabase(), &error));
  EXPECT_NE(error.find("no inner file"), std::string::npos) << error;
  // The refused load left the target's row in place.
  EXPECT_EQ(target.GetExperimentInformation().experiment_id, "t");
  zvfs_container_free(c);
}

}  // namespace
