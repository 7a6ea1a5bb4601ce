// Where tests find the source tree and put what they write.
#pragma once

#include <string>

namespace jex::test {

// The source tree (for fixtures) and the build tree (for screenshots and
// other files left for people to look at).
std::string SourceDir();
std::string BinaryDir();

// A fresh, empty folder for one test, removed by the caller's TempDir object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace jex::test
