// Which paths can take a new experiment file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/gui/ExperimentFileCheck.h"
#include "support/PipeWatchdog.h"
#include "support/NonRegularFiles.h"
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

// What passes the check may still be refused by the system: making the file
// finds out, and leaves an existing file as it was.
TEST(ExperimentFileCheckTest, MakingTheFileKeepsAnExistingOneAndNamesTheSystemsReason) {
  jex::test::TempDir dir;
  std::ofstream(dir.File("old.edf")) << "last week";
  wxString problem;
  EXPECT_TRUE(MakeExperimentFile(wxString::FromUTF8(dir.File("new.edf")), &problem)) << problem;
  EXPECT_TRUE(std::filesystem::exists(dir.File("new.edf")));
  EXPECT_TRUE(MakeExperimentFile(wxString::FromUTF8(dir.File("old.edf")), &problem)) << problem;
  std::ifstream kept(dir.File("old.edf"));
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "last week");

  std::string tooLong = dir.path() + "/";
  tooLong.append(300, 'x');  // longer than a file name may be
  ASSERT_TRUE(CheckExperimentFilePath(wxString::FromUTF8(tooLong), nullptr));
  EXPECT_FALSE(MakeExperimentFile(wxString::FromUTF8(tooLong), &problem));
  EXPECT_EQ(problem, wxString::Format("The experiment file %s cannot be made: File name too long.", tooLong));
}

// Only a regular file (or nothing) can take the experiment: anything else
// is refused by the check, named by its kind, and making the file never
// waits on a named pipe, also one behind a link (a link itself passes the
// check, as it did: the experiment replaces the link). Everything stays.
TEST(ExperimentFileCheckTest, AnythingButARegularFileIsRefusedAndNothingWaits) {
  jex::test::TempDir dir;
  const jex::test::NonRegularFiles nodes = jex::test::MakeNonRegularFiles(dir.path());
  ASSERT_TRUE(nodes.made.size() >= 3 && !nodes.linkToPipe.empty());

  jex::test::PipeWatchdog watchdog({nodes.pipe});
  for (const jex::test::MadeNonRegularFile& node : nodes.made) {
    const std::string kind = jex::test::NonRegularName(node.kind);
    SCOPED_TRACE(kind);
    const wxString path = wxString::FromUTF8(node.path);
    const bool folder = node.kind == jex::test::NonRegularKind::kFolder;
    wxString problem;
    EXPECT_FALSE(CheckExperimentFilePath(path, &problem));
    EXPECT_EQ(problem.utf8_string(), node.path + (folder ? " is a folder: name a file in it."
                                                            : " is " + kind + ", not a regular file: name a file."));
    if (!folder) {
      EXPECT_FALSE(MakeExperimentFile(path, &problem));
      EXPECT_EQ(problem.utf8_string(),
                "The experiment file " + node.path + " cannot be made: it is " + kind + ", not a regular file.");
    }
    EXPECT_EQ(jex::test::KindAt(node.path), kind);
  }
  wxString problem;
  EXPECT_TRUE(CheckExperimentFilePath(wxString::FromUTF8(nodes.linkToPipe), &problem)) << problem;
  EXPECT_FALSE(MakeExperimentFile(wxString::FromUTF8(nodes.linkToPipe), &problem));
  EXPECT_EQ(problem.utf8_string(),
            "The experiment file " + nodes.linkToPipe + " cannot be made: it is a named pipe, not a regular file.");
  EXPECT_EQ(jex::test::KindAt(nodes.linkToPipe), "a symbolic link");
  EXPECT_FALSE(watchdog.Disarm()) << "making the experiment file waited on the named pipe";
}

}  // namespace
