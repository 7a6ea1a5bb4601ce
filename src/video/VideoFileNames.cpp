#include "video/VideoFileNames.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <wx/filename.h>

namespace jex::video {

bool IsMultiPartName(const wxString& fileName) { return fileName.Matches("*.avi.multi"); }

bool IsAviName(const wxString& fileName) { return fileName.Matches("*.avi"); }

wxString RecordingBaseName(const wxString& fileName) {
  if (IsMultiPartName(fileName)) return fileName.Left(fileName.length() - 10);
  if (IsAviName(fileName)) return fileName.Left(fileName.length() - 4);
  return fileName;
}

wxString PartFileName(const wxString& name, unsigned part) { return wxString::Format("%s_%04u.avi", name, part); }

wxString VideoFileForExperiment(const wxString& experimentFile, bool multiPart) {
  wxFileName name(experimentFile);
  name.ClearExt();
  return name.GetFullPath() + (multiPart ? ".avi.multi" : ".avi");
}

std::vector<wxString> ExistingRecordingFiles(const wxString& fileName, bool multiPart) {
  std::vector<wxString> files;
  if (!multiPart) {
    if (wxFileName::Exists(fileName)) files.push_back(fileName);
    return files;
  }
  wxString index = RecordingBaseName(fileName) + ".avi.multi";
  if (wxFileName::Exists(index)) files.push_back(index);
  wxFileName base(RecordingBaseName(fileName));
  wxString folder = base.GetPath().empty() ? wxString(".") : base.GetPath();
  std::string prefix(wxString(base.GetFullName() + "_").utf8_str());
  std::error_code error;
  std::filesystem::directory_iterator entries(std::string(folder.fn_str()), error), end;
  for (; !error && entries != end; entries.increment(error)) {
    const std::filesystem::directory_entry& entry = *entries;
    std::string name = entry.path().filename().string();
    if (name.size() < prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - 4, 4, ".avi") != 0)
      continue;
    std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    bool numbered =
        digits.size() >= 4 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    std::error_code kind;
    if (numbered && entry.is_regular_file(kind))
      files.push_back(folder + wxFileName::GetPathSeparator() + wxString::FromUTF8(name));
  }
  return files;
}

bool RemoveFiles(const std::vector<wxString>& files, wxString* error) {
  for (const wxString& file : files) {
    if (::unlink(file.fn_str()) != 0 && errno != ENOENT) {
      if (error) *error = wxString::Format("Cannot remove %s: %s", file, std::strerror(errno));
      return false;
    }
  }
  return true;
}

}  // namespace jex::video
