// A file being recorded is never replaced by another recording, whether the
// other one runs in this process or in another, and reading the file meanwhile
// does not free it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "storage/edf/EDFFile.h"
#include "storage/edf/edf_file.h"
#include "storage/edf/recording_lock.h"
#include "support/TestPaths.h"

namespace {

class EdfRecordingLockTest : public ::testing::Test {
 protected:
  // A recording of `records` one-sample records at the path.
  static void StartRecording(EDFFile& file, const std::string& path, int records) {
    ASSERT_TRUE(file.Open(path, true)) << file.GetLastError();
    ASSERT_TRUE(file.SetRecordDuration(1));
    ASSERT_TRUE(file.AddSignal(EDFSignal("A", "", "", -1, 1, -10, 10, "", 1)));
    for (int r = 0; r < records; ++r) ASSERT_TRUE(file.AppendRecord(file.MakeRecord())) << file.GetLastError();
  }
  static int RecordsIn(const std::string& path) {
    edf_file_t* file = edf_file_open(path.c_str());
    if (!file) return -1;
    const int count = file->record_count;
    edf_file_close(file);
    return count;
  }
  // Another run, as a process of its own, makes the file anew: its exit
  // status is 0 when it made it, 1 when it was refused as being recorded, 2
  // for any other failure.
  static int ReplaceFromAnotherProcess(const std::string& path) {
    const pid_t child = fork();
    if (child == 0) {
      std::string error;
      edf_file_t* made = edf_file_create(path.c_str(), 0, &error);
      _exit(made ? 0 : error == edf_lock::kBeingRecorded ? 1 : 2);
    }
    int status = -1;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  jex::test::TempDir dir_;
  const std::string path_ = dir_.File("two.edf");
};

// Two recordings on one path, in one process: the second is refused with a
// reason, the first goes on writing into the file that stays at the path.
// Once the first has ended, the file may be replaced.
TEST_F(EdfRecordingLockTest, ASecondRecordingOnThePathIsRefusedUntilTheFirstEnds) {
  EDFFile first;
  StartRecording(first, path_, 3);
  EXPECT_TRUE(edf_lock::IsBeingRecorded(path_.c_str()));

  EDFFile second;
  EXPECT_FALSE(second.Open(path_, true));
  EXPECT_EQ(second.GetLastError(), "EDF file \"" + path_ + "\": " + edf_lock::kBeingRecorded);
  std::string error;
  EXPECT_EQ(edf_file_take(path_.c_str(), 0, &error), nullptr) << "a reserved name taken over";
  EXPECT_EQ(error, edf_lock::kBeingRecorded);

  ASSERT_TRUE(first.AppendRecord(first.MakeRecord()));
  ASSERT_TRUE(first.Close());
  EXPECT_EQ(RecordsIn(path_), 4) << "the first recording's records went elsewhere";
  EXPECT_FALSE(edf_lock::IsBeingRecorded(path_.c_str()));

  StartRecording(second, path_, 1);
  second.Close();
  EXPECT_EQ(RecordsIn(path_), 1);
}

// The other run is another process, as two rigs on one PC are. Reading the
// recorded file in the recording's own process (a baseline, a count read
// back) keeps it marked: the mark belongs to the recording's descriptor.
TEST_F(EdfRecordingLockTest, AnotherProcessIsRefusedAlsoAfterTheFileWasReadHere) {
  EDFFile recording;
  StartRecording(recording, path_, 2);
  EXPECT_EQ(ReplaceFromAnotherProcess(path_), 1);

  EDFFile reader;
  ASSERT_TRUE(reader.Open(path_, false));
  reader.Close();
  ::close(::open(path_.c_str(), O_RDONLY));
  EXPECT_EQ(RecordsIn(path_), 2);
  EXPECT_EQ(ReplaceFromAnotherProcess(path_), 1) << "reading the file freed it";

  ASSERT_TRUE(recording.AppendRecord(recording.MakeRecord()));
  recording.Close();
  EXPECT_EQ(RecordsIn(path_), 3);
  EXPECT_EQ(ReplaceFromAnotherProcess(path_), 0) << "an ended recording is kept for ever";
}

// Runs started at once on one existing file: exactly one records, and the
// path names its file, round after round.
TEST_F(EdfRecordingLockTest, OfRunsRacingForOneFileExactlyOneWins) {
  constexpr int kRuns = 4;
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE(round);
    {
      EDFFile old;
      StartRecording(old, path_, 1);
    }
    int go[2], done[2], results[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(done), 0);
    ASSERT_EQ(pipe(results), 0);
    std::vector<pid_t> runs;
    for (int run = 0; run < kRuns; ++run) {
      const pid_t child = fork();
      if (child == 0) {
        char byte = 0;
        ::close(go[1]);
        ::close(done[1]);
        if (::read(go[0], &byte, 1) < 0) _exit(3);
        edf_file_t* made = edf_file_create(path_.c_str(), 0);
        // A winner says whether the path names its file, and holds it until all have answered.
        byte = !made ? 'r' : edf_lock::IsFileAtPath(made->descriptor, path_.c_str()) ? 'w' : 'x';
        if (::write(results[1], &byte, 1) != 1) _exit(3);
        if (::read(done[0], &byte, 1) < 0) _exit(3);
        _exit(0);
      }
      runs.push_back(child);
    }
    ::close(go[0]);
    ::close(done[0]);
    ::close(results[1]);
    ::close(go[1]);  // all start
    std::string answers;
    char byte;
    while (answers.size() < kRuns && ::read(results[0], &byte, 1) == 1) answers += byte;
    ::close(done[1]);
    for (pid_t run : runs) waitpid(run, nullptr, 0);
    ::close(results[0]);
    EXPECT_EQ(std::count(answers.begin(), answers.end(), 'w'), 1) << answers;
    EXPECT_EQ(std::count(answers.begin(), answers.end(), 'x'), 0) << answers << ": a run records into a removed file";
  }
}

}  // namespace
