// The run command as a user starts it: a separate process on emulated units,
// with a home folder of its own, its output read back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "storage/edf/EDFFile.h"
#include "storage/edf/edf_file.h"
#include "support/NonRegularFiles.h"
#include "support/TestPaths.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// jex_demo started with `words`, its home folder `home`, the emulated 5730
// and 5790 attached; in the folder `startedIn` when one is given.
class DemoProcess {
 public:
  DemoProcess(const std::string& home, std::vector<std::string> words, bool closedOutput = false,
              const std::string& startedIn = "") {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    if (!startedIn.empty()) posix_spawn_file_actions_addchdir_np(&actions, startedIn.c_str());
    std::vector<std::string> environment = {"JEX_HOME_PATH=" + home, "JEX_EMULATED_DEVICES=5730,5790",
                                            "LC_ALL=C.UTF-8"};
    for (char** variable = environ; *variable; ++variable) {
      const std::string entry = *variable;
      if (entry.rfind("JEX_HOME_PATH=", 0) != 0 && entry.rfind("JEX_EMULATED_DEVICES=", 0) != 0 &&
          entry.rfind("LC_ALL=", 0) != 0)
        environment.push_back(entry);
    }
    std::string program = JEX_DEMO_PROGRAM;
    words.insert(words.begin(), program);
    std::vector<char*> argv, envp;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
    if (closedOutput) {
      // Like "jex_demo | head -0": nobody reads what it prints.
      ::close(out_);
      out_ = -1;
    }
  }
  ~DemoProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
    if (err_ >= 0) ::close(err_);
  }

  // Reads until the output holds `text` or the time is up.
  bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout = 20000ms) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (out_text_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end || !ReadSome(100)) return out_text_.find(text) != std::string::npos;
    }
    return true;
  }
  void Signal(int signal) { ::kill(pid_, signal); }
  pid_t Pid() const { return pid_; }

  // Waits for the end; the exit status, or 128 + the signal that ended it.
  // A run still going after `timeout` is killed and gives -1.
  int Finish(std::chrono::milliseconds timeout = 30000ms) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end && ReadSome(100)) {
    }
    if (std::chrono::steady_clock::now() >= end) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return -1;
    }
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  const std::string& Out() const { return out_text_; }
  const std::string& Err() const { return err_text_; }

 private:
  // False once both outputs have ended.
  bool ReadSome(int waitMs) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (out_ < 0 && err_ < 0) return false;
    if (::poll(fds, 2, waitMs) <= 0) return true;
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
      int& fd = i == 0 ? out_ : err_;
      if (fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? out_text_ : err_text_).append(buffer, static_cast<size_t>(n));
      } else {
        ::close(fd);
        fd = -1;
      }
    }
    return out_ >= 0 || err_ >= 0;
  }

  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  std::string out_text_, err_text_;
};

std::vector<std::string> FilesEndingIn(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      found.push_back(entry.path().string());
  }
  return found;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Records in the EDF file, or -1 when it is no valid EDF file.
int RecordsIn(const std::string& path) {
  std::string error;
  edf_file_t* file = edf_file_open(path.c_str(), &error);
  if (!file) return -1;
  const int count = file->record_count;
  edf_file_close(file);
  return count;
}

std::string TheOnlyLog(const std::string& home) {
  const std::vector<std::string> logs = FilesEndingIn(home, ".log");
  return logs.size() == 1 ? ReadText(logs[0]) : "";
}

TEST(DemoRunTest, HelpPrintsTheUsageAndEndsWell) {
  jex::test::TempDir home;
  DemoProcess demo(home.path(), {"--help"});
  EXPECT_EQ(demo.Finish(), 0);
  EXPECT_EQ(demo.Out().rfind("usage: jex_demo", 0), 0u) << demo.Out();
  EXPECT_NE(demo.Out().find("400, 600, 800, 1000 or 2000 (default 400)"), std::string::npos);
  EXPECT_TRUE(FilesEndingIn(home.path(), ".edf").empty());
}

// Refused runs end at once with their reason and a non-zero status; they
// never claim to record and leave no file behind.
TEST(DemoRunTest, RefusedRunsSayWhyAndLeaveNothing) {
  jex::test::TempDir home;
  const std::string existing = home.File("kept.edf");
  std::ofstream(existing) << "an earlier experiment";
  struct Case {
    std::vector<std::string> words;
    int status;
    std::string reason;
  } cases[] = {
      {{"--rate", "65936"}, 2, "not a rate the 5730 takes: 400, 600, 800, 1000 or 2000 Hz"},
      {{"--epochs", "0"}, 2, "not a number of epochs"},
      {{"--file", existing}, 1, "exists: choose another name, or add --overwrite to replace it"},
      {{"--file", home.File("missing/run.edf")},
       1,
       "cannot be created: its folder " + home.File("missing") + " cannot be found (No such file or directory)."},
  };
  for (const Case& c : cases) {
    DemoProcess demo(home.path(), c.words);
    EXPECT_EQ(demo.Finish(), c.status) << c.reason;
    EXPECT_NE(demo.Err().find(c.reason), std::string::npos) << demo.Err();
    EXPECT_EQ(demo.Out().find("Recording"), std::string::npos) << demo.Out();
    EXPECT_EQ(demo.Out().find("epochs recorded"), std::string::npos) << demo.Out();
  }
  EXPECT_EQ(ReadText(existing), "an earlier experiment");
  EXPECT_EQ(FilesEndingIn(home.path(), ".edf").size(), 1u);
}

// --epochs N records exactly N epochs and ends at the end of the last; the
// closing line and the run log say what the file holds.
TEST(DemoRunTest, EpochsRecordsExactlyThatManyAndTheLogTellsTheRun) {
  jex::test::TempDir home;
  const std::string file = home.File("two.edf");
  DemoProcess demo(home.path(), {"--epoch", "1", "--epochs", "2", "--file", file, "--seed", "3"});
  EXPECT_EQ(demo.Finish(), 0) << demo.Err();
  EXPECT_NE(demo.Out().find("1/2"), std::string::npos) << demo.Out();
  EXPECT_NE(demo.Out().find("2/2"), std::string::npos) << demo.Out();
  EXPECT_EQ(demo.Out().find("3/2"), std::string::npos) << demo.Out();
  EXPECT_NE(demo.Out().find("2 epochs done: 2 records in " + file + " (2 complete epochs)"), std::string::npos)
      << demo.Out();
  EXPECT_EQ(RecordsIn(file), 2);

  const std::string log = TheOnlyLog(home.path());
  for (const std::string& part :
       {std::string("Settings: 1 s epochs at 400 Hz, 2 epochs, seed 3"), "Recording " + file + ": 5730 EMU",
        std::string(", 5790 EMU"), std::string("Epoch       1/2"), std::string("Epoch       2/2"),
        "Experiment ended, 2 epochs done: 2 records in " + file + " (2 complete epochs); the 5790's motor switched off"})
    EXPECT_NE(log.find(part), std::string::npos) << part << "\n" << log;

  // The same file again: refused, unless asked to replace it.
  DemoProcess again(home.path(), {"--epoch", "1", "--epochs", "1", "--file", file, "--overwrite"});
  EXPECT_EQ(again.Finish(), 0) << again.Err();
  EXPECT_EQ(RecordsIn(file), 1);
}

// Two runs on one file (two rigs, or a wrong name): the second is refused
// the file the first one records, even with --overwrite, and says why; the
// first one's records all stay in the file.
TEST(DemoRunTest, ARecordingInProgressIsNotReplacedByAnotherRun) {
  jex::test::TempDir home;
  const std::string file = home.File("two.edf");
  DemoProcess first(home.path(), {"--epoch", "1", "--epochs", "3", "--file", file});
  ASSERT_TRUE(first.WaitForOutput("1/3")) << first.Out() << first.Err();
  DemoProcess second(home.path(), {"--epoch", "1", "--epochs", "2", "--file", file, "--overwrite"});
  EXPECT_EQ(second.Finish(), 1) << second.Out();
  EXPECT_NE(second.Err().find("Another recording is writing " + file + ": it is not replaced."), std::string::npos)
      << second.Err();
  EXPECT_EQ(second.Out().find("Recording"), std::string::npos) << second.Out();

  EXPECT_EQ(first.Finish(), 0) << first.Err();
  EXPECT_NE(first.Out().find("3 epochs done: 3 records in " + file +
                             " (3 complete epochs); the 5790's motor switched off."),
            std::string::npos)
      << first.Out();
  EXPECT_EQ(RecordsIn(file), 3);
}

// The disk fills up after a few records (here: the file may grow no more).
// Each lost record is named by its own number, the file stays valid with
// the records written before, and the run ends with status 1 saying how
// many epochs were not written.
TEST(DemoRunTest, ARunThatLostRecordsNamesEachAndEndsWithStatusOne) {
  jex::test::TempDir home;
  const std::string file = home.File("full.edf");
  constexpr int kEpochs = 6;
  DemoProcess demo(home.path(), {"--epoch", "1", "--epochs", std::to_string(kEpochs), "--file", file});
  ASSERT_TRUE(demo.WaitForOutput("2/6")) << demo.Out() << demo.Err();
  std::error_code code;
  const auto size = fs::file_size(file, code);
  ASSERT_FALSE(code);
  struct rlimit full {};
  full.rlim_cur = full.rlim_max = size;
  ASSERT_EQ(::prlimit(demo.Pid(), RLIMIT_FSIZE, &full, nullptr), 0) << std::strerror(errno);
  EXPECT_EQ(demo.Finish(), 1) << demo.Out() << demo.Err();

  // The records written before the disk was full: at least the two shown.
  const int kept = RecordsIn(file);
  ASSERT_GE(kept, 2);
  ASSERT_LT(kept, kEpochs);
  const int lost = kEpochs - kept;
  EXPECT_NE(demo.Out().find("6 epochs done: " + std::to_string(kept) + " records in " + file + " (" +
                            std::to_string(kept) + " complete epochs); " + std::to_string(lost) +
                            (lost == 1 ? " epoch was" : " epochs were") +
                            " not written; the 5790's motor switched off."),
            std::string::npos)
      << demo.Out();
  for (int record = 1; record <= kEpochs; ++record) {
    const std::string named = "Record " + std::to_string(record) + " of the experiment was not written";
    EXPECT_EQ(demo.Err().find(named) != std::string::npos, record > kept) << record << ":\n" << demo.Err();
  }
  EXPECT_EQ(demo.Err().find("record " + std::to_string(kept + 1) + " was not written"), std::string::npos)
      << "an inner reason names another record:\n"
      << demo.Err();
  EXPECT_NE(
      TheOnlyLog(home.path()).find(std::to_string(lost) + (lost == 1 ? " epoch was" : " epochs were") + " not written"),
      std::string::npos);
}

// The experiment file is made once, exclusively, and then written: never
// removed and made again, which would let another process take the name in
// between. One epoch is counted in the singular.
TEST(DemoRunTest, TheExperimentFileIsMadeOnceAndKept) {
  jex::test::TempDir home;
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, home.path().c_str(), IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO), 0);
  const std::string file = home.File("once.edf");
  DemoProcess demo(home.path(), {"--epoch", "1", "--epochs", "1", "--file", file});
  EXPECT_EQ(demo.Finish(), 0) << demo.Err();
  EXPECT_NE(demo.Out().find("1 epoch done: 1 record in " + file + " (1 complete epoch)"), std::string::npos)
      << demo.Out();
  EXPECT_NE(demo.Out().find(" over 1 epoch.\n"), std::string::npos) << demo.Out();
  EXPECT_EQ(RecordsIn(file), 1);

  std::vector<std::string> events;
  alignas(inotify_event) char buffer[8192];
  for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->len > 0 && std::string(event->name) == "once.edf") {
        events.push_back(event->mask & IN_CREATE ? "created" : event->mask & IN_DELETE ? "deleted" : "moved");
      }
      at += sizeof(inotify_event) + event->len;
    }
  }
  ::close(watch);
  EXPECT_EQ(events, std::vector<std::string>{"created"});
}

// A relative --file names a file where the user started the run, not in
// the run's home folder; the run names it by its whole path, and a file of
// that name in the home folder stays as it was.
TEST(DemoRunTest, ARelativeFileIsWhereTheRunWasStarted) {
  jex::test::TempDir home, user;
  {
    EDFFile earlier;
    ASSERT_TRUE(earlier.Open(home.File("mouse.edf"), true));
    ASSERT_TRUE(earlier.SetRecordDuration(1));
    ASSERT_TRUE(earlier.AddSignal(EDFSignal("A", "", "", -1, 1, -10, 10, "", 1)));
    for (int r = 0; r < 3; ++r) ASSERT_TRUE(earlier.AppendRecord(earlier.MakeRecord()));
  }
  const std::string file = user.File("mouse.edf");
  DemoProcess demo(home.path(), {"--epoch", "1", "--epochs", "1", "--file", "mouse.edf"}, false, user.path());
  EXPECT_EQ(demo.Finish(), 0) << demo.Err();
  EXPECT_EQ(demo.Out().rfind("Recording " + file + ": ", 0), 0u) << demo.Out();
  EXPECT_NE(demo.Out().find("1 epoch done: 1 record in " + file + " ("), std::string::npos) << demo.Out();
  EXPECT_NE(TheOnlyLog(home.path()).find("Recording " + file + ": "), std::string::npos);
  EXPECT_EQ(RecordsIn(file), 1);
  EXPECT_EQ(RecordsIn(home.File("mouse.edf")), 3) << "the home folder's file was replaced";
}

// The run names its file by the real path of its folder, looked up as it
// starts: a folder typed on the way there and removed meanwhile ("../" from
// where the run started), or a link to the folder pointed elsewhere, leaves
// the recording the run's own, named the same from its first line to its
// last. "sub/.." through a link is the parent of the link's target, as the
// system takes it; a link named as the file itself is replaced, its target
// kept, as for any file.
TEST(DemoRunTest, TheFileIsNamedByItsFoldersRealPathFromTheStart) {
  jex::test::TempDir home, top;
  const std::string work = fs::canonical(top.path()).string();
  for (const char* folder : {"/sub", "/a", "/b", "/target/inner"}) fs::create_directories(work + folder);
  fs::create_directory_symlink(work + "/a", work + "/at");
  fs::create_directory_symlink(work + "/target/inner", work + "/deep");
  std::ofstream(work + "/kept.edf") << "an earlier experiment";
  fs::create_symlink(work + "/kept.edf", work + "/link.edf");
  struct Case {
    const char* what;
    std::string startedIn;
    std::vector<std::string> words;
    std::function<void()> meanwhile;  // after the first epoch
    std::string file;                 // where the records go, as every line names it
    std::string absent;               // made by a run that followed the wrong name
  } cases[] = {
      {"started in a folder that is removed", work + "/sub", {"--file", "../dd.edf"},
       [&] { fs::remove(work + "/sub"); }, work + "/dd.edf", ""},
      {"a link to the folder pointed elsewhere", work, {"--file", "at/dd.edf"},
       [&] {
         fs::create_directory_symlink(work + "/b", work + "/at.new");
         fs::rename(work + "/at.new", work + "/at");
       },
       work + "/a/dd.edf", work + "/b/dd.edf"},
      {"the parent of a link", work, {"--file", "deep/../up.edf"}, nullptr, work + "/target/up.edf",
       work + "/up.edf"},
      {"a link as the file", work, {"--file", "link.edf", "--overwrite"}, nullptr, work + "/link.edf", ""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> words = {"--epoch", "1", "--epochs", c.meanwhile ? "3" : "1"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    DemoProcess demo(home.path(), words, false, c.startedIn);
    if (c.meanwhile) {
      ASSERT_TRUE(demo.WaitForOutput("1/3")) << demo.Out() << demo.Err();
      c.meanwhile();
    }
    EXPECT_EQ(demo.Finish(), 0) << demo.Out() << demo.Err();
    const std::string records = c.meanwhile ? "3 records" : "1 record";
    EXPECT_EQ(demo.Out().rfind("Recording " + c.file + ": ", 0), 0u) << demo.Out();
    EXPECT_NE(demo.Out().find(" done: " + records + " in " + c.file + " ("), std::string::npos) << demo.Out();
    EXPECT_EQ(RecordsIn(c.file), c.meanwhile ? 3 : 1);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.file)));
    if (!c.absent.empty()) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(c.absent))) << c.absent;
    }
    const std::string log = TheOnlyLog(home.path());
    EXPECT_NE(log.find("Recording " + c.file + ": "), std::string::npos) << log;
    EXPECT_NE(log.find(" done: " + records + " in " + c.file + " ("), std::string::npos) << log;
    for (const std::string& each : FilesEndingIn(home.path(), ".log")) fs::remove(each);
  }
  EXPECT_EQ(ReadText(work + "/kept.edf"), "an earlier experiment");
}

// The end counts what the run wrote, not what the path names by then: a
// recording removed while it runs, with another file made at its path, is
// said to be gone, the run ends with status 1, and the other file is left alone.
TEST(DemoRunTest, ARecordingRemovedWhileItRunsIsToldAndNotTakenForTheNewFile) {
  jex::test::TempDir home;
  const std::string file = home.File("two.edf");
  DemoProcess demo(home.path(), {"--epoch", "1", "--epochs", "3", "--file", file});
  ASSERT_TRUE(demo.WaitForOutput("1/3")) << demo.Out() << demo.Err();
  ASSERT_TRUE(fs::remove(file));
  {
    EDFFile other;
    ASSERT_TRUE(other.Open(file, true));
    ASSERT_TRUE(other.SetRecordDuration(1));
    ASSERT_TRUE(other.AddSignal(EDFSignal("A", "", "", -1, 1, -10, 10, "", 1)));
    ASSERT_TRUE(other.AppendRecord(other.MakeRecord()));
  }
  EXPECT_EQ(demo.Finish(), 1) << demo.Out() << demo.Err();
  const std::string told =
      "3 epochs done: the recording " + file + " was removed or moved while it was written: 3 records were written to it";
  EXPECT_NE(demo.Out().find(told + "; the 5790's motor switched off.\n"), std::string::npos) << demo.Out();
  EXPECT_NE(TheOnlyLog(home.path()).find(told), std::string::npos) << TheOnlyLog(home.path());
  EXPECT_EQ(RecordsIn(file), 1);
}

// Only a regular file is recorded or replaced: a named pipe, a device, a
// socket or a folder is refused by name before any unit is opened, even
// with --overwrite, and stays as it was.
TEST(DemoRunTest, AnythingButARegularFileIsRefusedAndKept) {
  jex::test::TempDir home;
  const jex::test::NonRegularFiles nodes = jex::test::MakeNonRegularFiles(home.path());
  ASSERT_GE(nodes.made.size(), 3u);
  for (const jex::test::MadeNonRegularFile& node : nodes.made) {
    const std::string kind = jex::test::NonRegularName(node.kind);
    SCOPED_TRACE(kind);
    DemoProcess demo(home.path(), {"--epoch", "1", "--epochs", "1", "--file", node.path, "--overwrite"});
    EXPECT_EQ(demo.Finish(), 1) << demo.Out();
    EXPECT_NE(
        demo.Err().find("The file " + node.path + " is " + kind + ", not a regular file: choose another name."),
        std::string::npos)
        << demo.Err();
    EXPECT_EQ(demo.Out().find("Recording"), std::string::npos) << demo.Out();
    EXPECT_EQ(jex::test::KindAt(node.path), kind);
  }
}

// SIGHUP (the terminal closed) ends the experiment as SIGTERM and Ctrl-C do:
// the file is complete and the log says how the run ended.
TEST(DemoRunTest, HangUpEndsTheExperimentProperly) {
  jex::test::TempDir home;
  DemoProcess demo(home.path(), {"--epoch", "1"});
  ASSERT_TRUE(demo.WaitForOutput("\n        1  ")) << demo.Out() << demo.Err();  // the first epoch's line
  demo.Signal(SIGHUP);
  EXPECT_EQ(demo.Finish(), 0) << demo.Err();
  EXPECT_NE(demo.Out().find("stopped by SIGHUP"), std::string::npos) << demo.Out();
  const std::vector<std::string> files = FilesEndingIn(home.path(), ".edf");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_GE(RecordsIn(files[0]), 1);
  EXPECT_NE(TheOnlyLog(home.path()).find("stopped by SIGHUP"), std::string::npos);
}

// Nobody reads the output: the program is not killed; it ends the run
// properly and says why in its log.
TEST(DemoRunTest, AClosedOutputNeverKillsTheRun) {
  jex::test::TempDir home;
  DemoProcess demo(home.path(), {"--epoch", "1", "--epochs", "1"}, true);
  const int status = demo.Finish();
  EXPECT_EQ(status, 0) << (status > 128 ? "killed by signal " + std::to_string(status - 128) : demo.Err());
  const std::vector<std::string> files = FilesEndingIn(home.path(), ".edf");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_GE(RecordsIn(files[0]), 0) << "a valid file";
  EXPECT_NE(TheOnlyLog(home.path()).find("stopped: the output was closed"), std::string::npos)
      << TheOnlyLog(home.path());
}

// Two runs started together never share the experiment file or the log.
TEST(DemoRunTest, RunsStartedInTheSameSecondGetFilesOfTheirOwn) {
  jex::test::TempDir home;
  DemoProcess first(home.path(), {"--epoch", "1", "--epochs", "1"});
  DemoProcess second(home.path(), {"--epoch", "1", "--epochs", "1"});
  EXPECT_EQ(first.Finish(), 0) << first.Err();
  EXPECT_EQ(second.Finish(), 0) << second.Err();
  const std::vector<std::string> files = FilesEndingIn(home.path(), ".edf");
  ASSERT_EQ(files.size(), 2u);
  for (const std::string& file : files) EXPECT_EQ(RecordsIn(file), 1) << file;
  EXPECT_EQ(FilesEndingIn(home.path(), ".log").size(), 2u);
}

}  // namespace
