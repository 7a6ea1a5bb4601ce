// Which paths can take a new experiment file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/gui/ExperimentFileCheck.h"
#include "support/TestPaths.h"

namespace {

TEST(ExperimentFileCheckTest, RefusesWhatCannotTakeTheFile) {
  jex::test::TempDir dir;
  std::ofstream(dir.File("old.edf")) << "x";
  std::filesystem::create_directory(dir.File("locked"));
  std::filesystem::permissions(dir.File("locked"),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  struct Case {
    const char* what;
    std::string path;
    bool takes;
  };
  const Case cases[] = {
      {"a new file", dir.File("new.edf"), true},
      {"an existing file (the user is asked)", dir.File("old.edf"), true},
      {"nothing", "", false},
      {"blanks", "   ", false},
      {"a folder", dir.path(), false},
      {"a folder with its separator", dir.path() + "/", false},
      {"a folder that is not there", dir.File("none/new.edf"), false},
      {"a folder that cannot be written", dir.File("locked/new.edf"), geteuid() == 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wxString problem;
    EXPECT_EQ(CheckExperimentFilePath(wxString::FromUTF8(c.path), &problem), c.takes) << problem;
    EXPECT_EQ(problem.empty(), c.takes);
  }
  std::filesystem::permissions(dir.File("locked"), std::filesystem::perms::owner_all);
}

}  // namespace
