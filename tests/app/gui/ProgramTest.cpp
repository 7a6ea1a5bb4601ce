// The program as a user starts it: a separate process of "jex" on the tests'
// display, with a home folder of its own, ended by SIGTERM as by a closed
// terminal. It must close its window, store the folder it worked in, close
// its log and exit with status 0; the next start works in that folder again.
// Whatever dialog is open, and while an experiment starts or ends, a signal
// ends it all the same, the experiment that runs with its last record
// written, its outputs off and its units released. On a display with a
// window manager, as on a desktop, it starts without a complaint of the
// toolkit, and its pages resize, scroll and end without one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/utils.h>

#include "app/engine/ExperimentFileReaders.h"
#include "support/ManagedDisplay.h"
#include "support/SpawnLogged.h"
#include "support/Sqlite3Tool.h"
#include "support/TestPaths.h"
#include "support/Wait.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using jex::test::Sqlite3;
using jex::test::WaitUntil;

// One run of the program, its output in a file; killed if a test leaves it running.
class ProgramRun {
 public:
  // `changes` go on top of the test's environment (see SpawnLogged).
  ProgramRun(const fs::path& user, const fs::path& home, const fs::path& output,
             std::vector<std::string> arguments = {JEX_PROGRAM}, std::vector<std::string> changes = {}) {
    // Real devices only (there are none here): no emulated units.
    changes.insert(changes.end(), {"HOME=" + user.string(), "JEX_HOME_PATH=" + home.string(), "LC_ALL=C.UTF-8",
                                   "JEX_EMULATED_DEVICES"});
    pid_ = jex::test::SpawnLogged(std::move(arguments), changes, output);
  }
  ~ProgramRun() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // The program is up once it catches SIGTERM: the handler is installed
  // after the main window is shown. False when it ended or never got there.
  bool WaitUntilUp() {
    return pid_ > 0 && WaitUntil([this] { return Running() && CatchesSigterm(); }, 30s);
  }
  bool IsRunning() const { return pid_ > 0 && Running(); }
  pid_t pid() const { return pid_; }
  fs::path WorkingFolder() const { return fs::read_symlink("/proc/" + std::to_string(pid_) + "/cwd"); }
  // Sends the signal (none: 0) and waits for the end: the exit status, or
  // 128 + the signal that ended it; -1 when it did not end in time.
  int Stop(int signal, std::chrono::seconds within = 30s) {
    ::kill(pid_, signal);
    int status = 0;
    if (!WaitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, within)) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  bool Running() const { return ::kill(pid_, 0) == 0; }
  bool CatchesSigterm() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("SigCgt:")) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
    }
    return false;
  }

  pid_t pid_ = -1;
};

std::vector<std::string> ReadLines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string StoredFolder(const fs::path& database) {
  return Sqlite3(database, ".mode list\nSELECT value FROM user_preferences_table WHERE name = 'LastWorkingDiretory';");
}

TEST(Program, StartsEndsOnSigtermStoresItsFolderAndWorksThereAgainNextTime) {
  if (!jex::test::HaveSqlite3Tool()) GTEST_SKIP() << "the sqlite3 command-line tool is not installed";
  jex::test::TempDir dir;
  const fs::path user = fs::path(dir.path()) / "user";
  const fs::path home = fs::path(dir.path()) / "lab" / "jex";  // made with its parents
  fs::create_directories(user);
  const fs::path output = fs::path(dir.path()) / "output.txt";

  {
    ProgramRun run(user, home, output);
    ASSERT_TRUE(run.WaitUntilUp()) << "it printed:\n" << testing::PrintToString(ReadLines(output));
    EXPECT_EQ(run.WorkingFolder(), home);
    EXPECT_EQ(run.Stop(SIGTERM), 0);
  }
  std::vector<fs::path> logs;
  for (const auto& entry : fs::directory_iterator(home))
    if (entry.path().extension() == ".log") logs.push_back(entry.path());
  ASSERT_EQ(logs.size(), 1u);
  // "jex_" and the start time, e.g. jex_2011_08_18__12_26_30.log.
  const std::string name = logs[0].filename().string();
  EXPECT_TRUE(name.starts_with("jex_") && name.size() == std::string("jex_2011_08_18__12_26_30.log").size()) << name;
  const std::vector<std::string> lines = ReadLines(logs[0]);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].ends_with(": Started Logging")) << lines[0];
  EXPECT_TRUE(lines[1].ends_with(": Stopped Logging")) << lines[1];
  const fs::path database = home / "preferences.db3";
  EXPECT_EQ(Sqlite3(database, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;"),
            "device_preferences_table\nuser_preferences_table\n");
  EXPECT_EQ(StoredFolder(database), home.string() + "\n");

  // The user worked elsewhere last time (a name with both quotes): the next
  // start works there and stores it again at the end.
  const fs::path folder = fs::path(dir.path()) / "it's a \"data\" folder";
  fs::create_directories(folder);
  std::string quoted;
  for (char c : folder.string()) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  Sqlite3(database, "UPDATE user_preferences_table SET value = '" + quoted + "' WHERE name = 'LastWorkingDiretory';");
  {
    ProgramRun run(user, home, output);
    ASSERT_TRUE(run.WaitUntilUp()) << "it printed:\n" << testing::PrintToString(ReadLines(output));
    EXPECT_EQ(run.WorkingFolder(), folder);
    EXPECT_EQ(run.Stop(SIGINT), 0);
  }
  EXPECT_EQ(StoredFolder(database), folder.string() + "\n");
  EXPECT_FALSE(fs::exists(user / "Documents")) << "JEX_HOME_PATH is the home folder";
}

// On a desktop the window manager holds the window's first show until it has
// told the frame's size, and then maximises it, as the program asks: the
// toolkit complains of nothing on the way (it once laid the menu bar and the
// tool bar out in a window two pixels wide while the show waited).
TEST(Program, StartsUnderAWindowManagerWithoutToolkitComplaints) {
  jex::test::ManagedDisplay desktop;
  ASSERT_EQ(desktop.problem(), "");
  jex::test::TempDir dir;
  const fs::path user = fs::path(dir.path()) / "user", home = fs::path(dir.path()) / "home";
  const fs::path output = fs::path(dir.path()) / "output.txt";
  fs::create_directories(user);
  ProgramRun run(user, home, output, {JEX_PROGRAM}, {"DISPLAY=" + desktop.name()});
  // Shown and maximised by the manager: wider than the 1024 pixels it opens with.
  const auto maximised = [&] {
    const std::optional<jex::test::ManagedWindow> window = desktop.WindowOf(run.pid());
    return window && window->viewable && window->maximised && window->width > 1024;
  };
  ASSERT_TRUE(WaitUntil([&] { return maximised() || !run.IsRunning(); }, 60s) && maximised())
      << "it printed:\n"
      << testing::PrintToString(ReadLines(output));
  // Whatever it printed up to its end.
  EXPECT_EQ(run.Stop(SIGTERM), 0);
  for (const std::string& line : ReadLines(output)) {
    EXPECT_EQ(line.find("Gtk-CRITICAL"), std::string::npos) << line;
    EXPECT_EQ(line.find("Gtk-WARNING"), std::string::npos) << line;
  }
}

// The longest row of dark pixels (a black strip) in the picture's `area`.
int LongestDarkRun(const wxImage& picture, const wxRect& area) {
  int longest = 0;
  for (int y = area.y; y < area.GetBottom() + 1; ++y) {
    int run = 0;
    for (int x = area.x; x < area.GetRight() + 1; ++x) {
      const bool dark = picture.GetRed(x, y) < 48 && picture.GetGreen(x, y) < 48 && picture.GetBlue(x, y) < 48;
      run = dark ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  return longest;
}

// A picture the page probe took, and the part of it below the rule page's view.
struct Shot {
  std::string path;
  wxRect below;
};

// On a desktop, a day with the window's pages (PageProbe.cpp): a 5790 and
// video capture on, every page shown at 1024 x 768, maximised, at the
// smallest size and maximised again, each page that scrolls dragged by its
// scroll bar and turned by the wheel, the experiment stopped and ended with
// a page scrolled to its end. The toolkit complains of nothing on the way
// (it once did of the unit's hidden panel at every scroll step, and of the
// schedule's buttons squeezed below the smallest size). At each size the
// hand clicks "EEG1 Delta" on "Deprivation Rules" and the rule editor is
// turned by the wheel, so that its value plots come into view bit by bit:
// no plot's paint changes what X shows below the page's view (the
// notebooks' edges, the frame's border, the status bar: a plot first drawn
// while partly out of view once painted there until the next scroll), and
// with the rule picked that region holds no black strip (pictures in
// build/screenshots).
TEST(Program, ItsPagesResizeScrollAndEndWithoutToolkitComplaints) {
  jex::test::ManagedDisplay desktop;
  ASSERT_EQ(desktop.problem(), "");
  jex::test::TempDir dir;
  const fs::path user = fs::path(dir.path()) / "user", home = fs::path(dir.path()) / "home";
  const fs::path folder = fs::path(dir.path()) / "run", output = fs::path(dir.path()) / "output.txt";
  const fs::path shots = fs::path(jex::test::BinaryDir()) / "screenshots";
  for (const fs::path& made : {user, folder, shots}) fs::create_directories(made);
  ProgramRun run(user, home, output, {JEX_PAGE_PROBE, folder.string(), shots.string()},
                 {"DISPLAY=" + desktop.name()});
  // About a minute; a step that never gets done ends it after one.
  // What it printed last: the step it was at, and why it stopped.
  const auto last = [&output] {
    const std::vector<std::string> lines = ReadLines(output);
    std::string text;
    for (size_t i = lines.size() > 12 ? lines.size() - 12 : 0; i < lines.size(); ++i) text += lines[i] + "\n";
    return text;
  };
  ASSERT_EQ(run.Stop(0, 280s), 0) << "it printed last:\n" << last();
  std::string step = "the start";
  std::map<std::string, Shot> pictures;  // by name
  std::map<std::string, int> plotPaints;  // by size
  bool done = false;
  for (const std::string& line : ReadLines(output)) {
    if (line.starts_with("step: ")) step = line.substr(6);
    if (line.find("Gtk-CRITICAL") != std::string::npos || line.find("Gtk-WARNING") != std::string::npos)
      ADD_FAILURE() << "at \"" << step << "\": " << line;
    if (line.starts_with("painted below the page: ")) ADD_FAILURE() << line << " (pictures in " << shots << ")";
    if (line.starts_with("shot: ")) {
      std::istringstream fields(line.substr(6));
      Shot shot;
      fields >> shot.path >> shot.below.x >> shot.below.y >> shot.below.width >> shot.below.height;
      pictures[fs::path(shot.path).stem().string()] = shot;
    }
    if (line.starts_with("plot paints at ")) {
      const size_t colon = line.rfind(": ");
      plotPaints[line.substr(15, colon - 15)] = std::stoi(line.substr(colon + 2));
    }
    done = done || line == "done";
  }
  EXPECT_TRUE(done) << "it printed last:\n" << last();
  for (const std::string size : {"1024 x 768", "maximised", "the smallest size", "maximised again"}) {
    SCOPED_TRACE(size);
    // The plots were drawn, and read around, at this size.
    EXPECT_GT(plotPaints[size], 0);
    std::string name = "page_probe_rules_" + size;
    std::replace(name.begin(), name.end(), ' ', '_');
    ASSERT_EQ(pictures.count(name), 1u);
    const Shot& shot = pictures[name];
    SCOPED_TRACE(shot.path);
    const wxImage picture(wxString::FromUTF8(shot.path));
    ASSERT_TRUE(picture.IsOk());
    ASSERT_TRUE(shot.below.height > 0 && wxRect(picture.GetSize()).Contains(shot.below)) << shot.below.height;
    EXPECT_LT(LongestDarkRun(picture, shot.below), 40) << "a black strip below the page's view";
  }
}

// Each kind of modal dialog the window opens, and a plot's context menu,
// open when a signal comes, and the start and the end of an experiment
// under way (its 5730 answering late): the program ends all the same
// (status 0), a running experiment with its last record written, the
// 5790's motor off and the TTL line at its off level, every unit released,
// and no window pulled from under a dialog's or a menu's loop. Each signal
// meets several dialogs; an experiment runs where the dialog is one it
// brings, on a 5790 ("1") or on the TTL line ("ttl"). The desktop
// session's end (a close that cannot be refused, no signal: 0) ends the
// dialogs too.
TEST(Program, ASignalEndsItWhateverDialogIsOpen) {
  struct Row {
    const char* dialog;
    const char* experiment;
    int signal;
  };
  const Row rows[] = {
      {"about", "0", SIGTERM},      {"about", "1", SIGINT},      {"new", "0", SIGHUP},
      {"new", "ttl", SIGTERM},      {"new-box", "0", SIGINT},    {"exit", "1", SIGHUP},
      {"exit", "ttl", SIGINT},      {"baseline", "0", SIGTERM},  {"playback", "0", SIGINT},
      {"menu", "1", SIGHUP},
      {"starting", "1", SIGTERM},   {"starting", "ttl", SIGHUP}, {"ending", "1", SIGINT},
      {"ending", "ttl", SIGTERM},   {"session", "1", 0},         {"session", "0", 0},
  };
  jex::test::TempDir dir;
  int n = 0;
  for (const Row& row : rows) {
    const bool experiment = std::string(row.experiment) != "0";
    SCOPED_TRACE(std::string(row.dialog) + ", experiment " + row.experiment + ", " +
                 (row.signal ? strsignal(row.signal) : "no signal"));
    const fs::path run = fs::path(dir.path()) / std::to_string(++n);
    const fs::path user = run / "user", home = run / "home", output = run / "output.txt", file = run / "run.edf";
    fs::create_directories(user);
    ProgramRun program(user, home, output,
                       {JEX_SIGNAL_PROBE, row.dialog, row.experiment, file.string()});
    const auto printed = [&] { return testing::PrintToString(ReadLines(output)); };
    const auto says = [&](const std::string& text) {
      for (const std::string& line : ReadLines(output))
        if (line.find(text) != std::string::npos) return true;
      return false;
    };
    ASSERT_TRUE(WaitUntil([&] { return says("ready") || !program.IsRunning(); }, 60s) && says("ready"))
        << "the dialog never showed; it printed:\n" << printed();
    EXPECT_EQ(program.Stop(row.signal), 0) << "it printed:\n" << printed();
    EXPECT_TRUE(says("end: 5730 released, 5790 released, motor 0, ttl 0")) << printed();
    EXPECT_FALSE(says("CRITICAL")) << printed();
    if (experiment) {
      // The epoch outlasts the run: the one record is the last, partial one.
      EXPECT_EQ(engine_test::ReadScores(file.string()), std::vector<int>{255});
    }
  }
}

}  // namespace
