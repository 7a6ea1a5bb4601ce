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
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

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
// Calls of this seam's pop-ups that have not returned yet, innermost last
// (GUI thread): the dialog each shows, or null for a box or a file selector.
std::vector<const wxDialog*> g_seamCalls;

// Boxes waiting their turn (MessageBoxInTurn), in the order asked (GUI thread).
struct Waiting {
  wxString message;
  wxString caption;
  long style = 0;
  wxWeakRef<wxWindow> parent;
};
std::vector<Waiting> g_waiting;

// How soon a box that waits only for a yield looks again: a yield has no end to hear.
constexpr int kYieldLookMs = 20;

void GiveTurn();

// A waiting box is looked at from the event loop once whatever it may wait
// for has returned.
void PostTurn() {
  if (!g_waiting.empty() && wxTheApp) wxTheApp->CallAfter(&GiveTurn);
}

class YieldLook : public wxTimer {
  void Notify() override { GiveTurn(); }
};

void LookAfterTheYield() {
  // Never deleted: it lives as long as the program, and a delete at exit would come after the toolkit's end.
  static YieldLook* timer = new YieldLook;
  if (!timer->IsRunning()) timer->StartOnce(kYieldLookMs);
}

bool IsYielding() {
  const wxEventLoopBase* active = wxEventLoopBase::GetActive();
  return active && active->IsYielding();
}

// The box has nobody left to tell: its window is gone, going or hidden (the
// caller said it elsewhere too).
bool IsForNobody(const Waiting& box) {
  if (!box.parent || box.parent->IsBeingDeleted()) return true;
  const wxWindow* top = wxGetTopLevelParent(box.parent);
  return !top || top->IsBeingDeleted() || !top->IsShown();
}

// A pop-up open now other than `own` (the modal dialog a box's window is
// in, or its frame, which is never one) and what is inside it.
bool IsOtherPopUpOpen(const wxWindow* own) {
  if (!g_seamCalls.empty() && g_seamCalls.back() != own) return true;
  return !g_shown.empty() && g_shown.back().dialog != own;
}

// Opens the first waiting box that may open now; the rest wait for what
// holds them up to return (its return gives the next turn).
void GiveTurn() {
  std::erase_if(g_waiting, IsForNobody);
  for (auto box = g_waiting.begin(); box != g_waiting.end(); ++box) {
    if (IsOtherPopUpOpen(wxGetTopLevelParent(box->parent))) continue;
    if (IsYielding()) {
      LookAfterTheYield();
      return;
    }
    const Waiting open = std::move(*box);
    g_waiting.erase(box);
    MessageBox(open.message, open.caption, open.style, open.parent);
    return;
  }
}

// Keeps one call of the seam's pop-ups while it runs; its return gives a
// waiting box its turn.
class SeamCall {
 public:
  explicit SeamCall(const wxDialog* dialog = nullptr) { g_seamCalls.push_back(dialog); }
  ~SeamCall() {
    g_seamCalls.pop_back();
    PostTurn();
  }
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
    PostTurn();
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
  g_waiting.clear();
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
  std::erase_if(g_waiting, IsForNobody);
  return !g_seamCalls.empty() || !g_shown.empty() || IsYielding() || !g_waiting.empty();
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
  PostTurn();
}

int MessageBox(const wxString& message, const wxString& caption, long style, wxWindow* parent) {
  if (g_ending) return wxCANCEL;
  SeamCall open;
  if (auto handler = Current(g_messageBox)) return handler(message, caption, style, parent);
  return wxMessageBox(message, caption, style, parent);
}

void MessageBoxInTurn(const wxString& message, const wxString& caption, long style, wxWindow* parent) {
  if (g_ending || !parent) return;
  g_waiting.push_back({message, caption, style, parent});
  PostTurn();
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
  SeamCall open(dialog);
  if (auto handler = Current(g_showModal)) return handler(dialog);
  return dialog->ShowModal();
}

int ShowModal(wxDialog* dialog, const std::function<int()>& show) {
  if (g_ending) return wxID_CANCEL;
  SeamCall open(dialog);
  if (auto handler = Current(g_showModal)) return handler(dialog);
  return show();
}

int ShowFileDialog(wxFileDialog* dialog, wxString* path) {
  if (g_ending) return wxID_CANCEL;
  SeamCall open(dialog);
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
