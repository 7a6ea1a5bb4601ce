// Every modal pop-up the program shows goes through these functions, so that
// tests (and headless runs) can answer them instead of a person.
//
// The program's end can end them too: once the modal dialogs are tracked
// (TrackModalDialogs), EndModalDialogs ends the innermost one shown, and
// from then on every pop-up is answered at once as cancelled, unshown.
//
// While a pop-up is open, the code that opened it waits below on the stack
// (IsPopUpOpen): whatever it relies on must stay until it has returned.
#pragma once

#include <functional>
#include <wx/defs.h>
#include <wx/string.h>

class wxWindow;
class wxDialog;
class wxFileDialog;
class wxMenu;
class wxMenuBar;

namespace jex::modal {

// Same arguments and result as wxMessageBox.
using MessageBoxHandler =
    std::function<int(const wxString& message, const wxString& caption, long style, wxWindow* parent)>;

// Same arguments and result as wxFileSelector: the chosen path, or empty when cancelled.
using FileSelectorHandler =
    std::function<wxString(const wxString& message, const wxString& defaultPath, const wxString& defaultFile,
                           const wxString& extension, const wxString& wildcard, int flags, wxWindow* parent)>;

// Answers for a dialog shown modally (wxDialog::ShowModal): the handler gets the
// dialog and returns the id it would have ended with.
using ShowModalHandler = std::function<int(wxDialog* dialog)>;

int MessageBox(const wxString& message, const wxString& caption = "Message", long style = wxOK | wxCENTRE,
               wxWindow* parent = nullptr);

// A box that tells of something that came by itself (a unit's answer), not
// in answer to what the user does in the window now: it opens from the
// event loop, and only once no pop-up is open but the modal dialog that
// `parent` is in (a box of a dialog's page opens over that dialog, never
// over a question, a file chooser or another dialog of the program). Until
// then it waits and counts as open (IsPopUpOpen), so that whoever waits for
// the pop-ups to return sees it opened first. Boxes open one at a time, in
// the order asked. It is dropped unshown once `parent` is gone or its
// window no longer shows, and at the program's end (EndModalDialogs): say
// what it says elsewhere too (the run log) when it must not be lost. GUI thread.
void MessageBoxInTurn(const wxString& message, const wxString& caption, long style, wxWindow* parent);

// The answer a message box of this style gives to the Return key: its
// default button, as the toolkit's box sets it from wxNO_DEFAULT and
// wxCANCEL_DEFAULT. Escape gives wxCANCEL.
int DefaultAnswer(long style);

// A Yes/No question whose Yes destroys, replaces or ends something the
// user has: No is the default button, so Return keeps it, as Escape does.
// True only when Yes was chosen. `style` adds an icon or placement.
bool AskBeforeLoss(const wxString& question, const wxString& caption, long style, wxWindow* parent);

// Before a file is replaced: when one exists at the path, asks
// "File <path> exists.  Overwrite?" (caption "File Exists") with No as the
// default. True when there is none, or the user chose Yes.
bool AskToReplaceFile(const wxString& path, wxWindow* parent);

wxString FileSelector(const wxString& message, const wxString& defaultPath = wxString(),
                      const wxString& defaultFile = wxString(), const wxString& extension = wxString(),
                      const wxString& wildcard = "*", int flags = 0, wxWindow* parent = nullptr);

// Shows a dialog modally, or hands it to the installed handler.
int ShowModal(wxDialog* dialog);
// The same for a dialog class that routes its own ShowModal here (a wizard,
// whose RunWizard calls ShowModal): without a handler `show` runs, which
// calls the base class's ShowModal.
int ShowModal(wxDialog* dialog, const std::function<int()>& show);

// Answers for a file dialog: the id it ended with and, for wxID_OK, the chosen
// path (the native dialog cannot be given a path to report while not shown).
using FileDialogHandler = std::function<int(wxFileDialog* dialog, wxString* path)>;

// Shows a file dialog modally; on wxID_OK `path` receives the chosen path.
// Without a file-dialog handler it goes through ShowModal (and its handler).
int ShowFileDialog(wxFileDialog* dialog, wxString* path);

// Keeps the list of the modal dialogs shown now, whoever shows them (message
// boxes, file and colour dialogs, the program's own): once on the GUI thread
// at start-up.
void TrackModalDialogs();
// The program is ending: the innermost modal dialog shown now ends as if
// cancelled (the ones around it end as the caller asks again, each once the
// one inside it has returned), and every pop-up asked for from now on is
// answered at once as cancelled (wxCANCEL, wxID_CANCEL, an empty path)
// without being shown; boxes waiting their turn are dropped. GUI thread.
void EndModalDialogs();
bool IsEndingModalDialogs();
// Tests whose process goes on after a window's end: pop-ups are shown (or
// answered by the handlers) again. GUI thread, with none open.
void StopEndingModalDialogsForTesting();
// Modal dialogs shown now (tracked ones).
size_t ShownModalDialogCount();
// A pop-up is open now: one of the functions here has not returned yet
// (shown, or answered by a handler), a tracked modal dialog or a pop-up menu
// shows, a yield runs (a progress dialog's), or a box waits its turn
// (MessageBoxInTurn). GUI thread.
bool IsPopUpOpen();

// A menu of this menu bar shows now (the toolkit runs no loop of its own for it).
bool IsMenuOpen(const wxMenuBar* bar);

// A pop-up menu shown while this lives (the toolkit runs a loop of its own
// meanwhile) counts as open, and EndModalDialogs ends it in its turn. GUI thread.
class ShowingPopupMenu {
 public:
  explicit ShowingPopupMenu(wxMenu* menu);
  ~ShowingPopupMenu();
  ShowingPopupMenu(const ShowingPopupMenu&) = delete;
  ShowingPopupMenu& operator=(const ShowingPopupMenu&) = delete;

 private:
  wxMenu* menu_;
};

// Installing an empty handler restores the real pop-up. Each returns the previous one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
FileSelectorHandler SetFileSelectorHandler(FileSelectorHandler handler);
ShowModalHandler SetShowModalHandler(ShowModalHandler handler);
FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);

}  // namespace jex::modal
