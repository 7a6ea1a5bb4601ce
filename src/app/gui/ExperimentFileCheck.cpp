#include "app/gui/ExperimentFileCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <cerrno>
#include <cstring>

#include "core/util/PosixFile.h"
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
  const std::string file = jex::utf8::ToFileName(jex::utf8::FromWx(path));
  // Only a file is recorded or replaced: a named pipe would keep the window
  // waiting, and a device must stay as it is.
  const std::string kind = jex::posix_file::OtherKind(file.c_str());
  if (!kind.empty())
    return Refuse(problem, wxString::Format("%s is %s, not a regular file: name a file.", name.GetFullPath(),
                                            jex::utf8::ToWx(kind)));
  if (wxFileExists(path) && !wxFileName::IsFileWritable(path))
    return Refuse(problem, wxString::Format("%s exists and cannot be written to.", path));
  // Before the user is asked to replace it: a file being recorded never is.
  if (edf_lock::IsBeingRecorded(file.c_str()))
    return Refuse(problem, jex::utf8::ToWx(edf_lock::BeingRecordedMessage(jex::utf8::FromWx(path))));
  return true;
}

bool MakeExperimentFile(const wxString& path, wxString* problem) {
  const auto refuse = [&](const wxString& reason) {
    wxFileName whole(path);
    whole.MakeAbsolute();
    return Refuse(problem, wxString::Format("The experiment file %s cannot be made: %s.", whole.GetFullPath(), reason));
  };
  const std::string name = jex::utf8::ToFileName(jex::utf8::FromWx(path));
  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EEXIST) {
    // What is there, a link followed: a named pipe would keep this thread
    // waiting for a reader, a device is not to be opened.
    std::string kind = jex::posix_file::OtherKindBehind(name.c_str());
    if (kind.empty()) {
      fd = open(name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) kind = jex::posix_file::OtherKindOpen(fd);  // put there since the look
    }
    if (!kind.empty()) {
      if (fd >= 0) close(fd);
      return refuse(jex::utf8::ToWx(jex::posix_file::NotRegularFile(kind)));
    }
  }
  if (fd < 0 || close(fd) != 0) return refuse(wxString::FromUTF8(std::strerror(errno)));
  return true;
}
