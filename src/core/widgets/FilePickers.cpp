/*
 * Two file pickers built alike: a text field and a "..." button in a horizontal sizer, the
 * button's click going to Browse. wxFileTextCtrl makes its file dialog on the first Browse, keeps
 * it until its destructor, points it at the working directory before each showing, and on OK
 * writes the path and posts a value-changed event. wxFileBrowserCtrl asks the file selector each
 * time, offering the current text, and replaces the text only when a path comes back. Text is
 * always written with ChangeValue, so no text events result.
 */
#include "core/widgets/FilePickers.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "core/widgets/WidgetEvents.h"
#include "platform/modal/ModalSeam.h"

namespace {

constexpr int kBrowseButtonId = 0;

// Example with "/" as separator: "/tmp" and "a.txt" give "/tmp/a.txt", and "/tmp/" and "a.txt"
// give the same; both empty gives an empty string.
wxString JoinPath(const wxString& dir, const wxString& file) {
  if (dir.empty()) return file;
  if (file.empty()) return dir;
  // Last() is safe here: the empty directory returned above.
  if (wxFileName::IsPathSeparator(dir.Last())) return dir + file;
  return dir + wxFileName::GetPathSeparator() + file;
}

}  // namespace

wxFileTextCtrl::wxFileTextCtrl(wxWindow* parent, wxWindowID id, const wxString& message, const wxString& defaultDir,
                               const wxString& defaultFile, const wxString& wildcard, long dialogStyle,
                               const wxPoint& pos, const wxSize& size, long style, const wxString& name)
    : wxPanel(parent, id, pos, size, style, name),
      message_(message),
      defaultDir_(defaultDir),
      defaultFile_(defaultFile),
      wildcard_(wildcard),
      dialogStyle_(dialogStyle) {
  text_ =
      new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "text");
  button_ = new wxButton(this, kBrowseButtonId, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT,
                         wxDefaultValidator, "button");
  jex::widgets::BindFrom(this, wxEVT_BUTTON, button_, [this](wxCommandEvent& event) { OnBrowse(event); });
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  sizer->Add(text_, 1, wxEXPAND | wxALL, 1);
  sizer->Add(button_, 0, wxEXPAND | wxALL, 1);
  SetSizer(sizer);
  // ChangeValue, not SetValue, so the start text raises no text event.
  text_->ChangeValue(JoinPath(defaultDir, defaultFile));
}

// A control that was never browsed holds null here, and deleting null does nothing.
wxFileTextCtrl::~wxFileTextCtrl() { delete dialog_; }

wxString wxFileTextCtrl::GetValue() const { return text_->GetValue(); }

void wxFileTextCtrl::SetValue(const wxString& path) { text_->ChangeValue(path); }

void wxFileTextCtrl::OnBrowse(wxCommandEvent&) { Browse(); }

void wxFileTextCtrl::Browse() {
  if (!dialog_)
    dialog_ = new wxFileDialog(this, message_, defaultDir_, defaultFile_, wildcard_, dialogStyle_, wxDefaultPosition,
                               wxDefaultSize, "filedlg");
  // Set before every showing, so the dialog opens in the working directory, not where the last
  // choice was made.
  dialog_->SetDirectory(wxGetCwd());
  wxString path;
  // Anything but OK leaves the text unchanged and posts nothing.
  if (jex::modal::ShowFileDialog(dialog_, &path) != wxID_OK) return;
  text_->ChangeValue(path);
  // Posted after the text is written, so receivers calling GetValue see the new path.
  jex::widgets::PostChange(this, wxEVT_COMMAND_VALUE_CHANGED);
}

wxFileBrowserCtrl::wxFileBrowserCtrl(wxWindow* parent, const wxString& message, const wxString& path,
                                     const wxString& defaultExtension, const wxString& wildcard, const wxPoint& pos,
                                     const wxSize& size, long style, const wxString& name)
    : wxPanel(parent, wxID_ANY, pos, size, style, name),
      message_(message),
      defaultExtension_(defaultExtension),
      wildcard_(wildcard),
      flags_(wxFD_OPEN) {
  button_ = new wxButton(this, kBrowseButtonId, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT,
                         wxDefaultValidator, "button");
  jex::widgets::BindFrom(this, wxEVT_BUTTON, button_, [this](wxCommandEvent& event) { OnBrowse(event); });
  text_ =
      new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "text");
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  sizer->Add(text_, 1, wxEXPAND | wxALL, 3);
  sizer->Add(button_, 0, wxEXPAND | wxALL, 3);
  SetSizer(sizer);
  // The text field was made after the button, so without this the button would come first in the
  // tab order.
  text_->MoveBeforeInTabOrder(button_);  // Tab goes as the row reads
  text_->ChangeValue(path);
}

wxString wxFileBrowserCtrl::GetValue() const { return text_->GetValue(); }

void wxFileBrowserCtrl::SetValue(const wxString& path) { text_->ChangeValue(path); }

void wxFileBrowserCtrl::OnBrowse(wxCommandEvent&) { Browse(); }

void wxFileBrowserCtrl::Browse() {
  // No default directory: the current text is offered as the file name.
  const wxString chosen =
      jex::modal::FileSelector(message_, wxEmptyString, text_->GetValue(), defaultExtension_, wildcard_, flags_, this);
  // An empty result, as from a cancel, keeps the text.
  if (!chosen.empty()) text_->ChangeValue(chosen);
}
