// The run log: appended to, never erased, and a log that cannot be opened
// leaves the writer without a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/util/LogWriter.h"
#include "core/util/RunLog.h"
#include "support/FileBytes.h"
#include "support/TestPaths.h"

namespace {

TEST(RunLog, ASecondRunOfTheSameSecondAddsToTheLogInsteadOfErasingIt) {
  jex::test::TempDir dir;
  std::string error;
  std::string path;
  // Retried should the clock pass a second between naming and opening.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::string expected = jex::runlog::LogFilePath(dir.path(), "prog");
    jex::test::WriteFileBytes(expected, "an earlier run's line\n");
    path = jex::runlog::OpenLogFile(dir.path(), "prog", &error);
    if (path == expected) break;
  }
  ASSERT_FALSE(path.empty()) << error;
  EXPECT_TRUE(LogWriter::Instance().WriteLogLine("this run"));
  jex::runlog::StopLogging();
  const std::string text = jex::test::ReadFileBytes(path);
  EXPECT_EQ(text.rfind("an earlier run's line\n", 0), 0u) << text;
  EXPECT_NE(text.find(": this run\n"), std::string::npos) << text;
  EXPECT_NE(text.find(": Stopped Logging\n"), std::string::npos) << text;
  EXPECT_FALSE(LogWriter::Instance().HasFile());
}

TEST(RunLog, ALogThatCannotBeOpenedSaysWhyAndDropsTheLines) {
  jex::test::TempDir dir;
  std::string error;
  EXPECT_TRUE(jex::runlog::OpenLogFile(dir.File("missing/folder"), "prog", &error).empty());
  EXPECT_NE(error.find("missing/folder"), std::string::npos) << error;
  EXPECT_FALSE(LogWriter::Instance().HasFile());
  EXPECT_FALSE(LogWriter::Instance().WriteLogLine("dropped"));
}

}  // namespace
