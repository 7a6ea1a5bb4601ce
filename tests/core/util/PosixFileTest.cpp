// What a path names when it is no regular file, in the one set of words
// every refusal uses, by the look at the name, behind a link, and at an
// open descriptor.
#include "core/util/PosixFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/NonRegularFiles.h"
#include "support/TestPaths.h"

namespace {

using jex::posix_file::OtherKind;
using jex::posix_file::OtherKindBehind;
using jex::posix_file::OtherKindOpen;

// The kind at an open descriptor; O_PATH opens a socket too, and a link itself.
std::string KindOpen(const std::string& path) {
  const int fd = open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return "cannot open";
  std::string kind = OtherKindOpen(fd);
  close(fd);
  return kind;
}

TEST(PosixFileTest, NamesWhatAPathIsWhenItIsNoRegularFile) {
  jex::test::TempDir dir;
  const jex::test::NonRegularFiles nodes = jex::test::MakeNonRegularFiles(dir.path());
  ASSERT_TRUE(nodes.made.size() >= 3 && !nodes.linkToPipe.empty());
  for (const jex::test::MadeNonRegularFile& node : nodes.made) {
    const std::string kind = jex::test::NonRegularName(node.kind);
    EXPECT_EQ(OtherKind(node.path.c_str()), kind);
    EXPECT_EQ(OtherKindBehind(node.path.c_str()), kind);
    EXPECT_EQ(KindOpen(node.path), kind);
    EXPECT_EQ(jex::posix_file::NotRegularFile(kind), "it is " + kind + ", not a regular file");
  }
  // A link is the caller's to decide about at its name; behind it, the pipe.
  EXPECT_EQ(OtherKind(nodes.linkToPipe.c_str()), "");
  EXPECT_EQ(KindOpen(nodes.linkToPipe), "");
  EXPECT_EQ(OtherKindBehind(nodes.linkToPipe.c_str()), "a named pipe");

  const std::string file = dir.File("file.edf");
  std::ofstream(file) << "data";
  const std::string missing = dir.File("missing.edf");
  for (const std::string& path : {file, missing}) {
    EXPECT_EQ(OtherKind(path.c_str()), "") << path;
    EXPECT_EQ(OtherKindBehind(path.c_str()), "") << path;
  }
  EXPECT_EQ(KindOpen(file), "");
  EXPECT_EQ(OtherKindOpen(-1), "a file that cannot be looked at");
}

}  // namespace
