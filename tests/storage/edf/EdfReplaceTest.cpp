// A new recording replaces only a regular file: anything else at its path
// is refused, named by its kind, and stays as it was; nothing waits on a
// named pipe. A link is replaced as before, whatever it leads to.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "storage/edf/EDFFile.h"
#include "support/PipeWatchdog.h"
#include "support/NonRegularFiles.h"
#include "support/TestPaths.h"

namespace {

using jex::test::KindAt;
using jex::test::NonRegularName;

TEST(EdfReplaceTest, OnlyARegularFileIsReplaced) {
  jex::test::TempDir dir;
  const jex::test::NonRegularFiles nodes = jex::test::MakeNonRegularFiles(dir.path());
  ASSERT_TRUE(nodes.made.size() >= 3 && !nodes.linkToPipe.empty());
  const std::string old = dir.File("old.edf");
  std::ofstream(old) << "an earlier experiment";

  jex::test::PipeWatchdog watchdog({nodes.pipe});
  for (const jex::test::MadeNonRegularFile& node : nodes.made) {
    const std::string kind = NonRegularName(node.kind);
    SCOPED_TRACE(kind);
    EDFFile file;
    EXPECT_FALSE(file.Open(node.path, true));
    EXPECT_EQ(file.GetLastError(),
              "EDF file \"" + node.path + "\": it is " + kind + ", not a regular file, so it is not replaced");
    EXPECT_EQ(KindAt(node.path), kind);
  }
  // What was replaced before still is: a file, and a link (its pipe kept).
  for (const std::string& path : {old, nodes.linkToPipe}) {
    SCOPED_TRACE(path);
    EDFFile file;
    EXPECT_TRUE(file.Open(path, true)) << file.GetLastError();
    EXPECT_EQ(KindAt(path), "a regular file");
  }
  EXPECT_EQ(KindAt(nodes.pipe), "a named pipe");
  EXPECT_FALSE(watchdog.Disarm()) << "a replace waited on the named pipe";
}

}  // namespace
