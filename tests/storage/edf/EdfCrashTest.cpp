// A recording killed with SIGKILL keeps every record it had completed.
//
// A child process writes the experiment file record by record and reports
// each completed (flushed) record to the parent through a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include "storage/edf/ExperimentFixture.h"
#include "storage/edf/ThirdPartyReaders.h"
#include "support/TestPaths.h"

namespace {

constexpr int kMaxRecords = 200000;  // far more than a round lets it write

// The child's whole life: write records until killed (or done), reporting
// each; with a go pipe, wait for the parent's word before the next record.
[[noreturn]] void WriteRecords(const std::string& path, int report_fd, int go_fd) {
  EDFFile file;
  ExperimentSignalLayout layout;
  std::string error;
  if (!edf_test::CreateExperimentFile(file, path, 1.0, 400.0, &layout, &error)) _exit(2);
  EDFDataRecord record = file.MakeRecord();
  for (int r = 0; r < kMaxRecords; ++r) {
    edf_test::FillRecord(record, layout, r);
    if (!file.WriteRecord(record)) _exit(3);
    if (write(report_fd, &r, sizeof r) != sizeof r) _exit(4);
    char go;
    if (go_fd >= 0 && read(go_fd, &go, 1) != 1) _exit(0);
  }
  _exit(0);
}

struct Child {
  pid_t pid = -1;
  int reports = -1;  // read end
  int go = -1;       // write end, or -1
};

Child StartWriter(const std::string& path, bool wait_for_go) {
  int report_pipe[2], go_pipe[2] = {-1, -1};
  EXPECT_EQ(pipe2(report_pipe, O_CLOEXEC), 0);
  if (wait_for_go) {
    EXPECT_EQ(pipe2(go_pipe, O_CLOEXEC), 0);
  }
  Child child;
  child.pid = fork();
  if (child.pid == 0) {
    close(report_pipe[0]);
    if (wait_for_go) close(go_pipe[1]);
    WriteRecords(path, report_pipe[1], go_pipe[0]);
  }
  close(report_pipe[1]);
  if (wait_for_go) close(go_pipe[0]);
  child.reports = report_pipe[0];
  child.go = go_pipe[1];
  return child;
}

// Reads one report; false at the end of the pipe.
bool NextReport(const Child& child, int* record) {
  return read(child.reports, record, sizeof *record) == sizeof *record;
}

void Kill(Child& child) {
  kill(child.pid, SIGKILL);
  int status = 0;
  waitpid(child.pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own with status " << WEXITSTATUS(status);
  if (child.go >= 0) close(child.go);
}

// Our own reader finds at least `reported` records, every one of them whole.
void ExpectOwnReaderKeepsEverything(const std::string& path, int reported) {
  EDFFile file;
  ASSERT_TRUE(file.Open(path, false)) << file.GetLastError();
  ASSERT_GE(file.GetRecordCount(), reported);
  const int annotation_signal = file.FindSignal("EDF Annotations");
  ExperimentSignalLayout layout{0, 1, 2, {3, 4, 5}, {400, 400, 400}, annotation_signal};
  EDFDataRecord record = file.MakeRecord();
  for (int r = 0; r < file.GetRecordCount(); ++r) {
    ASSERT_TRUE(file.ReadRecord(r, record)) << r;
    edf_test::ExpectRecord(record, layout, r);
  }
}

TEST(EdfCrash, KilledBetweenRecordsTheFileOpensEverywhereWithEveryReportedRecord) {
  jex::test::TempDir dir;
  const std::string path = dir.File("killed.edf");
  Child child = StartWriter(path, true);
  constexpr int kReported = 5;
  int record = -1;
  for (int r = 0; r < kReported; ++r) {
    ASSERT_TRUE(NextReport(child, &record));
    ASSERT_EQ(record, r);
    if (r + 1 < kReported) {
      ASSERT_EQ(write(child.go, "g", 1), 1);
    }
  }
  Kill(child);
  close(child.reports);

  ExpectOwnReaderKeepsEverything(path, kReported);

  const edf_test::EdflibView edflib = edf_test::ReadWithEdflib(path);
  if (edflib.skipped.empty()) {
    EXPECT_EQ(edflib.error, 0) << "EDFlib refused the file of a killed recording";
    EXPECT_EQ(edflib.records, kReported);
  } else {
    std::cout << "EDFlib check skipped: " << edflib.skipped << "\n";
  }
  const edf_test::MneView mne = edf_test::ReadWithMne(path, {"EEG1"});
  if (mne.skipped.empty()) {
    EXPECT_TRUE(mne.failure.empty()) << mne.failure;
    EXPECT_EQ(mne.times, kReported * 400);
  } else {
    std::cout << "MNE check skipped: " << mne.skipped << "\n";
  }
}

TEST(EdfCrash, KilledAtARandomMomentOurReaderKeepsEveryCompleteRecord) {
  jex::test::TempDir dir;
  std::mt19937 random(20240601);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string path = dir.File("random" + std::to_string(round) + ".edf");
    Child child = StartWriter(path, false);
    int record = -1, reported = 0;
    ASSERT_TRUE(NextReport(child, &record));
    reported = 1;
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 8000));
    Kill(child);
    while (NextReport(child, &record)) reported = record + 1;
    close(child.reports);
    ExpectOwnReaderKeepsEverything(path, reported);
  }
}

}  // namespace
