// Files the run command makes: created anew, never replacing a file, so
// that two runs started in the same second never write into one file.
#pragma once

#include <string>

namespace demo {

// A file this run made, empty, to hold its name until the experiment takes
// it. The descriptor it was made with stays open, so that the run knows its
// own file from one another run put at the path meanwhile.
class ReservedFile {
 public:
  ReservedFile() = default;
  ~ReservedFile();  // closes; the file stays
  ReservedFile(const ReservedFile&) = delete;
  ReservedFile& operator=(const ReservedFile&) = delete;

  // Makes the file, empty, only when nothing of that name exists; "" when
  // done, otherwise the reason ("File exists", "No such file or directory").
  std::string Create(const std::string& path);
  // Makes the first free one of stem + suffix, stem + "_2" + suffix, ...
  // (at most 1000 tries); false, with the reason in *error, when none can be made.
  bool CreateFresh(const std::string& stem, const std::string& suffix, std::string* error);

  const std::string& Path() const { return path_; }
  bool IsHeld() const { return fd_ >= 0; }

  // The run ends without the file: it is removed while the path still
  // names this run's own file, empty, and no recording holds it; otherwise
  // it is left as it is. Either way the descriptor is closed.
  void RemoveIfUnused();

 private:
  void Close();

  std::string path_;
  int fd_ = -1;
};

// Creates the first free one of stem + suffix, stem + "_2" + suffix, ...
// and closes it again; its path, or "" with the reason in *error.
std::string CreateFreshFile(const std::string& stem, const std::string& suffix, std::string* error);

}  // namespace demo
