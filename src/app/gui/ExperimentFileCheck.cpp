#include "app/gui/ExperimentFileCheck.h"

#include <fcntl.h>
#include <unistd.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <cerrno>
#include <cstring>

#include "core/util/Utf8String.h"
#include "storage/edf/recording_lock.h"

namespace {

bool Refuse(wxString* problem, const wxString& text) {
  if (problem) *problem = text;
  return false;
}

}  // namespace

bool CheckExperimentFilePath(const wxString& path, wxString* problem) {
  if (path.Strip(wxString::both).IsEmpty())
    return Refuse(problem, "Name the experiment's EDF file on the \"Experiment Information\" page.");
  if (wxDirExists(path)) return Refuse(problem, wxString::Format("%s is a folder: name a file in it.", path));
  wxFileName name(path);
  name.MakeAbsolute();
  if (name.GetFullName().IsEmpty())
    return Refuse(problem, wxString::Format("%s names no file: name a file in that folder.", path));
  const wxString folder = name.GetPath();
  if (!wxDirExists(folder)) return Refuse(problem, wxString::Format("The folder %s does not exist.", folder));
  if (!wxFileName::IsDirWritable(folder))
    return Refuse(problem, wxString::Format("The folder %s cannot be written to.", folder));
  if (wxFileExists(path) && !wxFileName::IsFileWritable(path))
    return Refuse(problem, wxString::Format("%s exists and cannot be written to.", path));
  // Before the user is asked to replace it: a file being recorded never is.
  if (edf_lock::IsBeingRecorded(jex::utf8::ToFileName(jex::utf8::FromWx(path)).c_str()))
    return Refuse(problem, jex::utf8::ToWx(edf_lock::BeingRecordedMessage(jex::utf8::FromWx(path))));
  return true;
}

bool MakeExperimentFile(const wxString& path, wxString* problem) {
  const wxScopedCharBuffer name = path.utf8_str();
  int fd = open(name.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EEXIST) fd = open(name.data(), O_WRONLY | O_CLOEXEC);
  if (fd < 0 || close(fd) != 0) {
    return Refuse(problem, wxString::Format("The experiment file %s cannot be made: %s.", path,
                                            wxString::FromUTF8(std::strerror(errno))));
  }
  return true;
}
