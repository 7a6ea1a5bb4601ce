#include "video/VideoFileNames.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <wx/dir.h>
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
  wxString prefix = base.GetFullName() + "_";
  wxDir dir;
  if (!wxDir::Exists(folder) || !dir.Open(folder)) return files;
  wxString entry;
  for (bool more = dir.GetFirst(&entry, prefix + "*.avi", wxDIR_FILES); more; more = dir.GetNext(&entry)) {
    wxString digits = entry.Mid(prefix.length(), entry.length() - prefix.length() - 4);
    bool numbered = digits.length() >= 4 &&
                    std::all_of(digits.begin(), digits.end(), [](wxUniChar c) { return c >= '0' && c <= '9'; });
    if (numbered && entry.StartsWith(prefix)) files.push_back(folder + wxFileName::GetPathSeparator() + entry);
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
