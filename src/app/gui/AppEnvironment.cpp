#include "app/gui/AppEnvironment.h"

#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/utils.h>

#include <filesystem>
#include <string>

#include "core/util/HomeFolder.h"
#include "core/util/LogWriter.h"
#include "core/util/RunLog.h"
#include "core/util/Utf8String.h"
#include "platform/modal/ModalSeam.h"
#include "plot/pgl/pglDefaultFont.h"
#include "storage/database/PreferencesDatabase.h"

namespace {

void Log(const wxString& text) { LogWriter::Instance().WriteLogLine(text.utf8_str()); }

// The start-up cannot go on: say why (log and user) and close the log.
bool GiveUp(const wxString& why) {
  Log(why);
  jex::runlog::StopLogging();
  jex::modal::MessageBox(why, "Message", wxOK | wxCENTRE);
  return false;
}

}  // namespace

bool InitApplicationEnvironment(const wxString& appName) {
  // Every image type, for the pictures the program holds and the ones it
  // loads (once: the toolkit may have added the PNG handler by itself).
  if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxInitAllImageHandlers();

  std::string problem;
  if (!jex::home::SetupHomeFolder(&problem)) return GiveUp(wxString::FromUTF8(problem) + "\n Shutting down.");
  const std::string home = jex::home::HomeFolder();

  const wxString name = appName.empty() && wxTheApp ? wxTheApp->GetAppName() : appName;
  // Without a log the program still runs; its lines are dropped.
  jex::runlog::OpenLogFile(home, name.utf8_string(), &problem);

  const std::string preferences = (std::filesystem::path(home) / kPreferencesFileName).string();
  const PreferencesStartup startup = OpenOrCreatePreferencesDatabase(preferences);
  if (startup.result == PreferencesStartup::kFailed) {
    Log(jex::utf8::ToWx(startup.problem));
    return GiveUp(kPreferencesFailureMessage);
  }
  if (!startup.movedAside.empty()) {
    jex::modal::MessageBox("The preferences database could not be opened. It was kept as\n" +
                               jex::utf8::ToWx(startup.movedAside) +
                               "\nand a new one was made: your preferences start afresh.",
                           "Message", wxOK | wxCENTRE);
  }
  if (!SetPreferencesUser(jex::utf8::FromWx(wxGetUserId())))
    Log("The user's preferences table cannot be used: nothing is kept.");

  // Back to the folder the user worked in last time, when it still exists.
  std::string lastFolder;
  if (GetUserPreferenceString(kLastWorkingDirectoryKey, lastFolder) && !lastFolder.empty() &&
      wxDirExists(jex::utf8::ToWx(lastFolder))) {
    wxSetWorkingDirectory(jex::utf8::ToWx(lastFolder));
  }

  pglLoadDefaultFont();
  LogWriter::Instance().WriteLogLine("Started Logging");
  return true;
}

void ShutdownApplicationEnvironment() {
  if (!SaveLastWorkingFolder(wxGetCwd())) Log("The working folder could not be stored in the preferences.");
  jex::runlog::StopLogging();
  ClosePreferencesDatabase();
  pglFreeDefaultFont();
}

bool SaveLastWorkingFolder(const wxString& path) {
  return SetUserPreferenceString(kLastWorkingDirectoryKey, jex::utf8::FromWx(path));
}
