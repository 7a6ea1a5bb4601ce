#include "platform/modal/ModalSeam.h"

#include <mutex>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/msgdlg.h>

namespace jex::modal {
namespace {

std::mutex g_lock;
MessageBoxHandler g_messageBox;
FileSelectorHandler g_fileSelector;
ShowModalHandler g_showModal;
FileDialogHandler g_fileDialog;

template <typename Handler>
Handler Current(const Handler& handler) {
  std::lock_guard<std::mutex> lock(g_lock);
  return handler;
}

template <typename Handler>
Handler Replace(Handler& slot, Handler handler) {
  std::lock_guard<std::mutex> lock(g_lock);
  Handler previous = std::move(slot);
  slot = std::move(handler);
  return previous;
}

}  // namespace

int MessageBox(const wxString& message, const wxString& caption, long style, wxWindow* parent) {
  if (auto handler = Current(g_messageBox)) return handler(message, caption, style, parent);
  return wxMessageBox(message, caption, style, parent);
}

int DefaultAnswer(long style) {
  if ((style & wxCANCEL) && (style & wxCANCEL_DEFAULT)) return wxCANCEL;
  if (style & wxYES_NO) return (style & wxNO_DEFAULT) ? wxNO : wxYES;
  return wxOK;
}

bool AskBeforeLoss(const wxString& question, const wxString& caption, long style, wxWindow* parent) {
  return MessageBox(question, caption, (style & ~wxOK) | wxYES_NO | wxNO_DEFAULT, parent) == wxYES;
}

bool AskToReplaceFile(const wxString& path, wxWindow* parent) {
  return !wxFileExists(path) ||
         AskBeforeLoss(wxString::Format("File %s exists.  Overwrite?", path), "File Exists", wxICON_QUESTION, parent);
}

wxString FileSelector(const wxString& message, const wxString& defaultPath, const wxString& defaultFile,
                      const wxString& extension, const wxString& wildcard, int flags, wxWindow* parent) {
  if (auto handler = Current(g_fileSelector))
    return handler(message, defaultPath, defaultFile, extension, wildcard, flags, parent);
  return wxFileSelector(message, defaultPath, defaultFile, extension, wildcard, flags, parent);
}

int ShowModal(wxDialog* dialog) {
  if (auto handler = Current(g_showModal)) return handler(dialog);
  return dialog->ShowModal();
}

int ShowModal(wxDialog* dialog, const std::function<int()>& show) {
  if (auto handler = Current(g_showModal)) return handler(dialog);
  return show();
}

int ShowFileDialog(wxFileDialog* dialog, wxString* path) {
  if (auto handler = Current(g_fileDialog)) return handler(dialog, path);
  const int result = ShowModal(dialog);
  if (result == wxID_OK) *path = dialog->GetPath();
  return result;
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) { return Replace(g_messageBox, std::move(handler)); }
FileSelectorHandler SetFileSelectorHandler(FileSelectorHandler handler) {
  return Replace(g_fileSelector, std::move(handler));
}
ShowModalHandler SetShowModalHandler(ShowModalHandler handler) { return Replace(g_showModal, std::move(handler)); }
FileDialogHandler SetFileDialogHandler(FileDialogHandler handler) { return Replace(g_fileDialog, std::move(handler)); }

}  // namespace jex::modal
