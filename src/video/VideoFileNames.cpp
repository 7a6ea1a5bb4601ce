/*
 * Derives and inspects the file names of a recording: one "<base>.avi", or a "<base>.avi.multi"
 * index with numbered "<base>_<digits>.avi" parts beside it. RecordingBaseName strips either
 * ending, and PartFileName and ExistingRecordingFiles agree on the part pattern. The list from
 * ExistingRecordingFiles is what CheckRecordingTargets and RemoveFiles work through, and both stop
 * at the first failing path. Paths are UTF-8 strings, converted at each wx, filesystem or POSIX
 * call.
 */
#include "video/VideoFileNames.h"

#include <unistd.h>
#include <wx/filename.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/util/PosixFile.h"
#include "core/util/TextFormat.h"
#include "core/util/Utf8String.h"

namespace jex::video {

namespace {

bool Exists(const std::string& path) { return wxFileName::Exists(jex::utf8::ToWx(path)); }

}  // namespace

bool IsMultiPartName(const std::string& fileName) { return fileName.ends_with(".avi.multi"); }

bool IsAviName(const std::string& fileName) { return fileName.ends_with(".avi"); }

std::string RecordingBaseName(const std::string& fileName) {
  // 10 is the length of ".avi.multi", so "run.avi.multi" gives "run"; the next line strips the 4
  // characters of ".avi".
  if (IsMultiPartName(fileName)) return fileName.substr(0, fileName.size() - 10);
  if (IsAviName(fileName)) return fileName.substr(0, fileName.size() - 4);
  return fileName;
}

std::string PartFileName(const std::string& name, unsigned part) {
  // Part 7 of "run" gives "run_0007.avi".
  return jex::text::Format("%s_%04u.avi", name.c_str(), part);
}

std::string VideoFileForExperiment(const std::string& experimentFile, bool multiPart) {
  wxFileName name(jex::utf8::ToWx(experimentFile));
  // Only the last extension goes: "/d/exp.dat" becomes "/d/exp.avi", and "/d/a.b.dat" becomes
  // "/d/a.b.avi".
  name.ClearExt();
  return jex::utf8::FromWx(name.GetFullPath()) + (multiPart ? ".avi.multi" : ".avi");
}

std::vector<std::string> ExistingRecordingFiles(const std::string& fileName, bool multiPart) {
  std::vector<std::string> files;
  if (!multiPart) {
    if (Exists(fileName)) files.push_back(fileName);
    return files;
  }
  // The index name comes from the base, so "run.avi" with multiPart set still finds
  // "run.avi.multi".
  const std::string index = RecordingBaseName(fileName) + ".avi.multi";
  if (Exists(index)) files.push_back(index);
  const wxFileName base(jex::utf8::ToWx(RecordingBaseName(fileName)));
  // A bare name is looked up in the current directory, and its parts are returned as "./<name>".
  const std::string folder = base.GetPath().empty() ? std::string(".") : jex::utf8::FromWx(base.GetPath());
  const std::string prefix = jex::utf8::FromWx(base.GetFullName()) + "_";
  std::error_code error;
  std::filesystem::directory_iterator entries(jex::utf8::ToFileName(folder), error), end;
  // A folder that cannot be opened, or an error while reading it, ends the scan; what was found so
  // far is returned.
  for (; !error && entries != end; entries.increment(error)) {
    const std::filesystem::directory_entry& entry = *entries;
    std::string name = entry.path().filename().string();
    // Needs the prefix in front and ".avi" at the end: "run_0003.avi" passes, "run2_0003.avi" and
    // "run_0003.AVI" do not.
    if (name.size() < prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - 4, 4, ".avi") != 0)
      continue;
    std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    bool numbered =
        digits.size() >= 4 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    std::error_code kind;
    // The non-throwing exists follows links, so a dangling link or an entry that vanished is
    // skipped instead of throwing.
    if (numbered && entry.exists(kind)) files.push_back(folder + "/" + name);
  }
  return files;
}

bool CheckRecordingTargets(const std::vector<std::string>& files, std::string* error) {
  for (const std::string& file : files) {
    const std::string kind = jex::posix_file::OtherKindBehind(jex::utf8::ToFileName(file).c_str());
    // An empty kind lets the path through; any text stops the check at this path.
    if (!kind.empty()) {
      if (error)
        *error =
            jex::text::Format("Cannot record to %s: %s.", file.c_str(), jex::posix_file::NotRegularFile(kind).c_str());
      return false;
    }
  }
  return true;
}

bool RemoveFiles(const std::vector<std::string>& files, std::string* error) {
  for (const std::string& file : files) {
    // ENOENT counts as removed, so a file that is already gone is no failure. Any other error
    // stops the loop, and the files after it are left in place.
    if (::unlink(jex::utf8::ToFileName(file).c_str()) != 0 && errno != ENOENT) {
      if (error) *error = jex::text::Format("Cannot remove %s: %s", file.c_str(), std::strerror(errno));
      return false;
    }
  }
  return true;
}

}  // namespace jex::video
