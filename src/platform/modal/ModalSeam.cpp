#include "platform/modal/ModalSeam.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <mutex>
#include <vector>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/menu.h>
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

// The modal dialogs and pop-up menus shown now, innermost last (GUI thread):
// each entry is one or the other.
struct Shown {
  wxDialog* dialog = nullptr;
  wxMenu* menu = nullptr;
};
std::vector<Shown> g_shown;
// Those already asked to close, by their close box as the user would.
std::vector<wxDialog*> g_closeAsked;
bool g_ending = false;
// Calls of this seam's pop-ups that have not returned yet (GUI thread).
int g_seamCalls = 0;

// Counts one call of the seam's pop-ups while it runs.
class SeamCall {
 public:
  SeamCall() { ++g_seamCalls; }
  ~SeamCall() { --g_seamCalls; }
  SeamCall(const SeamCall&) = delete;
  SeamCall& operator=(const SeamCall&) = delete;
};

class ShownDialogs : public wxModalDialogHook {
 protected:
  int Enter(wxDialog* dialog) override {
    if (g_ending) return wxID_CANCEL;  // not shown: the program is ending
    // A dialog class may pass through here twice for one showing.
    if (g_shown.empty() || g_shown.back().dialog != dialog) g_shown.push_back({dialog, nullptr});
    return wxID_NONE;
  }
  void Exit(wxDialog* dialog) override {
    std::erase_if(g_shown, [dialog](const Shown& shown) { return shown.dialog == dialog; });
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

// Ends a pop-up menu's showing as a click beside it would: its loop ends once it hides.
void EndShowing(wxMenu* menu) {
  if (menu->m_menu && GTK_IS_MENU(menu->m_menu)) gtk_menu_popdown(GTK_MENU(menu->m_menu));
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
  if (g_shown.empty()) return;
  const Shown innermost = g_shown.back();
  if (innermost.dialog) {
    EndShowing(innermost.dialog);
  } else {
    EndShowing(innermost.menu);
  }
}

bool IsEndingModalDialogs() { return g_ending; }

void StopEndingModalDialogsForTesting() {
  g_ending = false;
  g_closeAsked.clear();
}

size_t ShownModalDialogCount() {
  return static_cast<size_t>(std::count_if(g_shown.begin(), g_shown.end(), [](const Shown& s) { return s.dialog; }));
}

bool IsPopUpOpen() {
  const wxEventLoopBase* active = wxEventLoopBase::GetActive();
  return g_seamCalls > 0 || !g_shown.empty() || (active && active->IsYielding());
}

bool IsMenuOpen(const wxMenuBar* bar) {
  if (!bar) return false;
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
    const wxMenu* menu = bar->GetMenu(i);
    if (menu && menu->m_menu && gtk_widget_get_mapped(menu->m_menu)) return true;
  }
  return false;
}

ShowingPopupMenu::ShowingPopupMenu(wxMenu* menu) : menu_(menu) { g_shown.push_back({nullptr, menu}); }

ShowingPopupMenu::~ShowingPopupMenu() {
  std::erase_if(g_shown, [this](const Shown& shown) { return shown.menu == menu_; });
}

int MessageBox(const wxString& message, const wxString& caption, long style, wxWindow* parent) {
  if (g_ending) return wxCANCEL;
  SeamCall open;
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
  SeamCall open;
  if (auto handler = Current(g_fileSelector))
    return handler(message, defaultPath, defaultFile, extension, wildcard, flags, parent);
  return wxFileSelector(message, defaultPath, defaultFile, extension, wildcard, flags, parent);
}

int ShowModal(wxDialog* dialog) {
  if (g_ending) return wxID_CANCEL;
  SeamCall open;
  if (auto handler = Current(g_showModal)) return handler(dialog);
  return dialog->ShowModal();
}

int ShowModal(wxDialog* dialog, const std::function<int()>& show) {
  if (g_ending) return wxID_CANCEL;
  SeamCall open;
  if (auto handler = Current(g_showModal)) return handler(dialog);
  return show();
}

int ShowFileDialog(wxFileDialog* dialog, wxString* path) {
  if (g_ending) return wxID_CANCEL;
  SeamCall open;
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
