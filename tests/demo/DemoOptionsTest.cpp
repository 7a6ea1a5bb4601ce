// The run command's options and the files it makes, without running it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "demo/DemoOptions.h"
#include "demo/NewFiles.h"
#include "storage/edf/edf_file.h"
#include "storage/edf/recording_lock.h"
#include "support/TestPaths.h"

namespace {

// Parses the words as a command line; the error text ("" when accepted).
std::string Parse(const std::vector<std::string>& words, demo::Options* options) {
  // The program name goes first, so the option words sit where they would on a real command line.
  std::vector<std::string> line = {"jex_demo"};
  line.insert(line.end(), words.begin(), words.end());
  std::vector<char*> argv;
  // The char pointers point into the strings held by line, so line must outlive the parse call.
  for (std::string& word : line) argv.push_back(word.data());
  std::string error;
  // The error text is read only when parsing fails; on success "" is returned, whatever error
  // holds.
  return demo::ParseOptions(static_cast<int>(argv.size()), argv.data(), options, &error) ? "" : error;
}

TEST(DemoOptionsTest, ValuesAreCheckedBeforeAnythingIsOpened) {
  struct Case {
    std::vector<std::string> words;
    const char* error;  // a part of the reason; "" when accepted
  } cases[] = {
      {{}, ""},
      {{"--rate", "2000", "--epoch", "1", "--epochs", "3", "--seed", "9", "--file", "a.edf", "--overwrite"}, ""},
      // A rate that does not fit 16 bits must not wrap to one that does.
      {{"--rate", "65936"}, "not a rate the 5730 takes: 400, 600, 800, 1000 or 2000 Hz"},
      {{"--rate", "500"}, "400, 600, 800, 1000 or 2000"},
      {{"--rate", "4e2"}, "not a rate"},
      {{"--rate", "99999999999999999999"}, "not a rate"},
      {{"--epoch", "0.5"}, "epoch length must lie between 1 and 3600"},
      {{"--epoch", "3601"}, "between 1 and 3600"},
      {{"--epoch", "nan"}, "not a number of seconds"},
      {{"--epochs", "0"}, "not a number of epochs"},
      {{"--epochs", "-2"}, "not a number of epochs"},
      {{"--epochs", "2x"}, "not a number of epochs"},
      {{"--seed", "-1"}, "not a number from 0 up"},
      {{"--file", ""}, "needs a file name"},
      {{"--file"}, "needs a value"},
      {{"--speed", "3"}, "unknown option --speed"},
  };
  // Each case parses into fresh default options, so values from one case cannot carry into the
  // next.
  for (const Case& c : cases) {
    demo::Options options;
    const std::string error = Parse(c.words, &options);
    // An empty expected part means the words must be accepted; otherwise the reason only has to
    // contain that part.
    if (*c.error == '\0') {
      // On failure the message shows the number of words, to tell the cases apart.
      EXPECT_EQ(error, "") << c.words.size();
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  demo::Options options;
  ASSERT_EQ(Parse({"--rate", "1000", "--epochs", "5", "--file", "x.edf", "--overwrite"}, &options), "");
  EXPECT_EQ(options.rate, 1000);
  EXPECT_EQ(options.epochs, 5);
  // A relative --file is made absolute against the current directory at parse time.
  EXPECT_EQ(options.file, (std::filesystem::current_path() / "x.edf").string()) << "taken from where the run starts";
  EXPECT_TRUE(options.overwrite);
  demo::Options help;
  // With --help given first, parsing still succeeds, although 1 is not among the rates listed in
  // the refusal.
  ASSERT_EQ(Parse({"--help", "--rate", "1"}, &help), "");
  EXPECT_TRUE(help.help);
}

TEST(DemoOptionsTest, TheUsageNamesTheDefaultsAndTheRates) {
  // Each part is looked for anywhere in the usage text, so its order and line wrapping do not
  // matter.
  const std::string usage = demo::UsageText();
  for (const char* part : {"--epoch SECONDS", "(default 10)", "400, 600, 800, 1000 or 2000 (default 400)",
                           "(default: until Ctrl-C)", "--overwrite", "its folder must exist",
                           "SIGHUP"})
    EXPECT_NE(usage.find(part), std::string::npos) << part;
}

TEST(DemoNewFilesTest, NoFileIsEverReplaced) {
  jex::test::TempDir dir;
  const std::string taken = dir.File("run.edf");
  // The file holds the four bytes "kept", so the size check after the refused Create shows it was
  // left unchanged.
  std::ofstream(taken) << "kept";
  demo::ReservedFile file;
  EXPECT_EQ(file.Create(taken), "File exists");
  EXPECT_EQ(std::filesystem::file_size(taken), 4u);
  // A path whose folder does not exist fails with some non-empty reason, and afterwards no file is
  // held.
  EXPECT_NE(file.Create(dir.File("missing/run.edf")), "");
  EXPECT_FALSE(file.IsHeld());

  std::string error;
  // run.edf is taken, so the first fresh name is run_2.edf and the next is run_3.edf; a free name
  // such as other.log gets no number.
  EXPECT_EQ(demo::CreateFreshFile(dir.File("run"), ".edf", &error), dir.File("run_2.edf"));
  EXPECT_EQ(demo::CreateFreshFile(dir.File("run"), ".edf", &error), dir.File("run_3.edf"));
  EXPECT_EQ(demo::CreateFreshFile(dir.File("other"), ".log", &error), dir.File("other.log"));
  // On failure the result is "" and the reason is left in error.
  EXPECT_EQ(demo::CreateFreshFile(dir.File("missing/run"), ".edf", &error), "");
  EXPECT_NE(error.find("cannot be created"), std::string::npos) << error;
}

// A run that made its file empty and is then refused removes that file, and
// only while it is still its own and unused: not the file another run put
// at the path meanwhile, nor one a recording holds.
TEST(DemoNewFilesTest, ARefusedRunRemovesOnlyTheFileItMade) {
  jex::test::TempDir dir;
  const std::string path = dir.File("run.edf");
  struct Case {
    const char* what;
    // Returns the file another party opened at the same path, or nullptr when none did.
    std::function<edf_file_t*()> meanwhile;  // the other file, held open
    bool removed;
  };
  const Case cases[] = {
      {"nothing else happened", [] { return nullptr; }, true},
      {"another run replaced it with a recording of its own", [&] { return edf_file_create(path.c_str(), 0); }, false},
      {"the experiment took it and records it", [&] { return edf_file_take(path.c_str(), 0); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    demo::ReservedFile reserved;
    ASSERT_EQ(reserved.Create(path), "");
    edf_file_t* other = c.meanwhile();
    // The reserved file may have been replaced or taken by now; only in the first case should it
    // go.
    reserved.RemoveIfUnused();
    // The reservation is released whether or not the file was removed.
    EXPECT_FALSE(reserved.IsHeld());
    EXPECT_EQ(std::filesystem::exists(path), !c.removed);
    if (other) {
      // The other party's descriptor must still name the file at path, which shows it was not
      // unlinked.
      EXPECT_TRUE(edf_lock::IsFileAtPath(other->descriptor, path.c_str())) << "the other file was removed";
      edf_file_close(other);
      // Removing the file lets the next case's Create succeed, since Create refuses a path that
      // already exists.
      std::filesystem::remove(path);
    }
  }
}

}  // namespace
