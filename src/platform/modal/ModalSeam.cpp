#include "platform/modal/ModalSeam.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <mutex>
#include <vector>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/modalhook.h>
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

// The modal dialogs shown now, innermost last (GUI thread).
std::vector<wxDialog*> g_shown;
// Those already asked to close, by their close box as the user would.
std::vector<wxDialog*> g_closeAsked;
bool g_ending = false;

class ShownDialogs : public wxModalDialogHook {
 protected:
  int Enter(wxDialog* dialog) override {
    if (g_ending) return wxID_CANCEL;  // not shown: the program is ending
    // A dialog class may pass through here twice for one showing.
    if (g_shown.empty() || g_shown.back() != dialog) g_shown.push_back(dialog);
    return wxID_NONE;
  }
  void Exit(wxDialog* dialog) override {
    std::erase(g_shown, dialog);
    std::erase(g_closeAsked, dialog);
  }
};

// Ends one dialog's modal showing: first as its close box would (its own
// Cancel runs) or, for a native message box, as its own Cancel; then, should
// it still show, at once.
void EndShowing(wxDialog* dialog) {
  if (std::find(g_closeAsked.begin(), g_closeAsked.end(), dialog) != g_closeAsked.end()) {
    if (dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
    return;
  }
  g_closeAsked.push_back(dialog);
  if (dialog->IsModal()) {
    dialog->Close();
    return;
  }
  // A native message box runs the toolkit's own loop (gtk_dialog_run).
  GtkWidget* widget = static_cast<GtkWidget*>(dialog->GetHandle());
  if (widget && GTK_IS_DIALOG(widget)) gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_CANCEL);
}

}  // namespace

void TrackModalDialogs() {
  static ShownDialogs* hook = nullptr;
  if (hook) return;
  // Never deleted: it stays registered while any dialog may be shown.
  hook = new ShownDialogs;
  hook->Register();
}

void EndModalDialogs() {
  g_ending = true;
  if (!g_shown.empty()) EndShowing(g_shown.back());
}

bool IsEndingModalDialogs() { return g_ending; }

size_t ShownModalDialogCount() { return g_shown.size(); }

int MessageBox(const wxString& message, const wxString& caption, long style, wxWindow* parent) {
  if (g_ending) return wxCANCEL;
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
  if (g_ending) return wxString();
  if (auto handler = Current(g_fileSelector))
    return handler(message, defaultPath, defaultFile, extension, wildcard, flags, parent);
  return wxFileSelector(message, defaultPath, defaultFile, extension, wildcard, flags, parent);
}

int ShowModal(wxDialog* dialog) {
  if (g_ending) return wxID_CANCEL;
  if (auto handler = Current(g_showModal)) return handler(dialog);
  return dialog->ShowModal();
}

int ShowModal(wxDialog* dialog, const std::function<int()>& show) {
  if (g_ending) return wxID_CANCEL;
  if (auto handler = Current(g_showModal)) return handler(dialog);
  return show();
}

int ShowFileDialog(wxFileDialog* dialog, wxString* path) {
  if (g_ending) return wxID_CANCEL;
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
