// Chunk files, chunk directories and containers as readers: kinds and entry
// order, names from the database, file names that leave the recording's
// folder, and containers that are opened and closed without being written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <wx/wxsqlite3.h>

#include "storage/container/chunk_file.h"
#include "storage/datafiles/ChunkStreamFile.h"
#include "storage/datafiles/RecordingContainerFile.h"
#include "storage/datafiles/RecordingFixtures.h"
#include "storage/datafiles/ZVFSDataFile.h"
#include "support/TestPaths.h"

namespace {

using namespace recording_fixture;

// Appends ten samples of 1.0 at kStart + s / rate; at 50 Hz those lie 0, 0.02, ... 0.18 s after
// the start. It returns the path so it can go straight into a reader's constructor.
std::string WriteChunkFile(const std::string& path, float rate) {
  chunk_file_t store;
  EXPECT_TRUE(chunk_file_create(&store, path.c_str(), rate, kStart)) << store.error;
  for (int s = 0; s < 10; ++s) chunk_file_append(&store, kStart + s / rate, 1.0f);
  chunk_file_close(&store);
  return path;
}

TEST(TessikDataChunkFile, KindFollowsTheRate) {
  jex::test::TempDir dir;
  TessikDataChunkFile fifty(WriteChunkFile(dir.File("a.data"), 50.0f));
  TessikDataChunkFile below(WriteChunkFile(dir.File("b.data"), 49.9f));
  // A 50 Hz file gets attribute 1 and a 49.9 Hz file gets attribute 2, so the kind changes
  // somewhere between these rates.
  EXPECT_EQ(fifty.GetEntryAttribute(0), 1);
  EXPECT_EQ(below.GetEntryAttribute(0), 2);
  EXPECT_EQ(fifty.GetEntryName(0), dir.File("a.data"));
  // The entry is named by its full path, so a leading '*' is needed to match it by file name.
  EXPECT_EQ(fifty.FindEntry("*a.data"), 0);
  EXPECT_EQ(fifty.AppendSample(kStart, 1.0, 0), -1) << "a reader never writes";
  ComplexArray times, values;
  // Ten samples at 50 Hz span about 0.2 s, so a range 100 to 200 s after the start lies past the
  // end. A chunk file gives 0 for it, while a container stream below gives -1.
  cpHighTime start = kStart + 100.0, end = kStart + 200.0;
  EXPECT_EQ(fifty.ReadTimeRange(start, end, times, values, 0, -1), 0) << "a range after the end";
}

TEST(TessikDirDataFile, EntriesFollowTheDatabaseAndSkipChannelsWithoutStream) {
  jex::test::TempDir dir;
  const std::string folder = dir.File("recording");
  std::string error;
  ASSERT_TRUE(WriteChunkDirectory(folder, 10, 100.0, &error)) << error;
  // The fingerprint is taken again after the scope ends the reader, so reading must leave every
  // file of the folder unchanged.
  const std::string before = Fingerprint(folder);
  {
    TessikDirDataFile reader(folder);
    EXPECT_EQ(reader.GetLastError(), "");
    ASSERT_EQ(reader.GetEntryCount(), 4) << "Marks (type 4) has no entry";
    EXPECT_EQ(reader.GetEntryName(0), "rec exp");
    EXPECT_EQ(reader.GetEntryName(1), "EEG1");
    EXPECT_EQ(reader.GetEntryName(2), "EEG2");
    EXPECT_EQ(reader.GetEntryName(3), "EMG");
    // Index 4 is past the four entries: it gives an empty name, no entry and kDataFileNoEntry.
    EXPECT_EQ(reader.GetEntryName(4), "");
    EXPECT_EQ(reader.FindEntry("EEG2"), 2) << "channel names, not file names";
    EXPECT_EQ(reader.FindEntry("EEG2.data"), -1);
    // '?' and '*' work as wildcards on channel names. "E?G" skips EEG1 and EEG2 and first matches
    // EMG at 3.
    EXPECT_EQ(reader.FindEntry("E?G"), 3);
    EXPECT_EQ(reader.FindEntry("rec*"), 0);
    EXPECT_EQ(reader.GetType(0), kDataFileContainer);
    EXPECT_EQ(reader.GetType(3), kDataFileLinear);
    EXPECT_EQ(reader.GetType(4), kDataFileNoEntry);
    // Entry 0 is the recording itself, so the reader returns itself for it.
    EXPECT_EQ(reader.GetEntry(0), &reader);
    EXPECT_EQ(reader.GetEntry(4), nullptr);
    EXPECT_EQ(reader.GetEntryAttribute(0), 0);
    EXPECT_EQ(reader.GetEntryAttribute(1), 1);
    // Ten seconds were written at 100 Hz, and the span between start and end must be exactly 10.
    EXPECT_EQ(SecondsBetween(reader.GetEndTime(), reader.GetStartTime()), 10.0);
    ExperimentAnnotationArray annotations;
    // Entry 0 also yields the annotations; the first 20 s hold one of them.
    EXPECT_EQ(reader.ReadEntry(kStart, kStart + 20.0, annotations, 0), 1);
    EXPECT_EQ(annotations[0].comment, "lights off");
  }
  EXPECT_TRUE(Fingerprint(folder) == before) << "reading changed the recording";
}

TEST(TessikDirDataFile, FileNamesMustStayInTheRecordingsFolder) {
  jex::test::TempDir dir;
  const std::string folder = dir.File("recording");
  std::string error;
  ASSERT_TRUE(WriteChunkDirectory(folder, 4, 100.0, &error)) << error;
  // An outside file the database points at.
  const std::string outside = WriteChunkFile(dir.File("outside.data"), 100.0f);
  const std::string db = folder + "/experiment.db3";
  {
    // The scope closes the fixture's connection before the reader opens the same database.
    wxSQLite3Database fixture;
    fixture.Open(wxString::FromUTF8(db));
    // One file name climbs out with "../" and one is an absolute path. Both entries are still
    // listed, but their streams stay closed with an error, while entry 3 keeps its own file and
    // opens.
    fixture.ExecuteUpdate("UPDATE experiment_channel_information_table SET filename='../outside.data' WHERE id=0;");
    fixture.ExecuteUpdate("UPDATE experiment_channel_information_table SET filename='" + wxString::FromUTF8(outside) +
                          "' WHERE id=2;");
    fixture.Close();
  }
  TessikDirDataFile reader(folder);
  ASSERT_EQ(reader.GetEntryCount(), 4);
  for (int e : {1, 2}) {
    auto* stream = dynamic_cast<ChunkStreamFile*>(reader.GetEntry(e));
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(stream->IsOpen()) << e;
    EXPECT_TRUE(stream->GetLastError().find("not a file of the recording's own folder") != std::string::npos)
        << stream->GetLastError();
  }
  auto* kept = dynamic_cast<ChunkStreamFile*>(reader.GetEntry(3));
  ASSERT_NE(kept, nullptr);
  EXPECT_TRUE(kept->IsOpen());
}

TEST(TessikDirDataFile, AFolderWithoutDatabaseGetsNone) {
  jex::test::TempDir dir;
  // A folder without a database still gives the recording entry, together with an error. The
  // reader creates no database and writes nothing into the folder.
  TessikDirDataFile reader(dir.path());
  EXPECT_EQ(reader.GetEntryCount(), 1);
  EXPECT_FALSE(reader.GetLastError().empty());
  EXPECT_FALSE(std::filesystem::exists(dir.File("experiment.db3")));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(ZVFSDataFile, ContainersOpenAndCloseWithoutChange) {
  jex::test::TempDir dir;
  const std::string path = dir.File("rec.zvfs");
  std::string error;
  ASSERT_TRUE(WriteContainer(path, 10, 100.0, kZvfsDefaultPayload, &error)) << error;
  const std::string before = Fingerprint(path);
  {
    // Opening and closing a container must change no byte of it. Its entries are named by the
    // inner files' names.
    ZVFSDataFile reader(path);
    ASSERT_TRUE(reader.IsOpen()) << reader.GetLastError();
    ASSERT_EQ(reader.GetEntryCount(), 4);
    EXPECT_EQ(reader.FindEntry("EMG"), 3) << "entries are named by their inner files";
    EXPECT_EQ(reader.GetEntry(4), nullptr);
    auto* emg = dynamic_cast<LinearDataFileInterface*>(reader.GetEntry(3));
    ASSERT_NE(emg, nullptr);
    ComplexArray times, values;
    cpHighTime start = kStart + 20.0, end = kStart + 30.0;
    // Ten seconds were written, so 20 to 30 s lies after the stream's end: the read gives -1 and
    // leaves values empty. Writing gives -1 as well.
    EXPECT_EQ(emg->ReadTimeRange(start, end, times, values, 3, -1), -1) << "a range after the stream's end";
    EXPECT_EQ(values.GetCount(), 0u);
    EXPECT_EQ(emg->AppendSample(kStart, 1.0, 0), -1);
    EXPECT_TRUE(reader.Close());
  }
  EXPECT_TRUE(Fingerprint(path) == before) << "opening and closing changed the container";
}

TEST(ZVFSDataFile, AMissingStreamIsRefusedAndOtherFilesAreNeverTouched) {
  jex::test::TempDir dir;
  // A container whose database names an inner file that is not there.
  const std::string path = dir.File("missing.zvfs");
  {
    // The scope ends the writer before zvfs_open reads the new container.
    ZVFSDataFile writer;
    ASSERT_TRUE(writer.Create(path, kZvfsDefaultPayload)) << writer.GetLastError();
  }
  std::string error;
  zvfs_container_t* c = zvfs_open(path.c_str(), &error);
  EXPECT_EQ(zvfs_list(c), std::vector<std::string>{"experiment.db3"}) << "a new container holds its database only";
  zvfs_container_free(c);

  const std::string user_file = dir.File("notes.zvfs");
  std::ofstream(user_file) << "a user's notes, not a container";
  const std::string notes = Fingerprint(user_file);
  ZVFSDataFile reader(user_file);
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_TRUE(reader.GetLastError().find("not a container") != std::string::npos) << reader.GetLastError();
  // Create refuses to overwrite a file that is not a container, and the file's bytes stay as they
  // were.
  EXPECT_FALSE(reader.Create(user_file));
  EXPECT_TRUE(Fingerprint(user_file) == notes);

  zvfs_container_t* with_db = zvfs_create(dir.File("dangling.zvfs").c_str(), kZvfsDefaultPayload, &error);
  ASSERT_NE(with_db, nullptr);
  ExperimentDatabase database;
  // The experiment database is built in memory and saved into the container. It names an inner
  // file "gone" that the container never holds.
  ASSERT_TRUE(database.Create(":memory:"));
  database.GetSQLiteDatabase().ExecuteUpdate(
      "INSERT INTO experiment_information_table (experiment_id, num_channels) VALUES ('x', 1);");
  database.GetSQLiteDatabase().ExecuteUpdate(
      "INSERT INTO experiment_channel_information_table (name, id, type, filename) VALUES ('EEG1', 0, 1, 'gone');");
  ASSERT_TRUE(SaveExperimentDatabase(with_db, &database.GetSQLiteDatabase(), &error)) << error;
  zvfs_container_free(with_db);
  ZVFSDataFile dangling(dir.File("dangling.zvfs"));
  ASSERT_TRUE(dangling.IsOpen()) << dangling.GetLastError();
  ASSERT_EQ(dangling.GetEntryCount(), 2);
  auto* stream = dynamic_cast<LinearDataFileInterface*>(dangling.GetEntry(1));
  ComplexArray times, values;
  cpHighTime start = kStart, end = kStart + 1.0;
  // The container still opens with two entries, but reading the dangling stream gives -1 and an
  // error naming the missing inner file.
  EXPECT_EQ(stream->ReadTimeRange(start, end, times, values, 1, -1), -1);
  EXPECT_TRUE(stream->GetLastError().find("no inner file \"gone\"") != std::string::npos) << stream->GetLastError();
}

TEST(ZVFS_DataChunkFile, AnEmptyBlockTakesTheFirstSamplesTime) {
  jex::test::TempDir dir;
  const std::string path = dir.File("stamp.zvfs");
  std::string error;
  zvfs_container_t* c = zvfs_create(path.c_str(), kZvfsDefaultPayload, &error);
  ASSERT_NE(c, nullptr);
  const cpHighTime given = kStart + 5.25;
  {
    // The stream is created with kStart, but its first sample comes 5.25 s later. The test expects
    // the empty block's time stamp to come from that sample, not from the start given to Create.
    auto stream = ZVFS_DataChunkFile::Create(c, "s", 100.0f, kStart);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(stream->AppendSample(given, 3.0, 0), 0);
    ASSERT_EQ(stream->AppendSample(given + 0.01, 4.0, 0), 0);
    ASSERT_TRUE(stream->Close()) << stream->GetLastError();
  }
  chunk_file_t store;
  ASSERT_TRUE(chunk_file_open_inner(&store, c, "s")) << store.error;
  ComplexArray times, values;
  cpHighTime start = kStart, end = given + 1.0;
  // This call takes values before times, the reverse of the readers' ReadTimeRange. The two
  // samples both lie inside the range.
  ASSERT_EQ(chunk_file_read_range(&store, start, end, values, times, -1), 2);
  // Times are read relative to kStart, so the first is 5.25.
  EXPECT_DOUBLE_EQ(times.Get(0).re, SecondsBetween(given, kStart)) << "the block starts at its first sample";
  chunk_file_close(&store);
  zvfs_container_free(c);
}

}  // namespace
