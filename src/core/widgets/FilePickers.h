// Two panels in which the user names a file by typing its path or choosing it
// in a file dialog. Both dialogs go through the modal seam.
#pragma once

#include <wx/panel.h>

class wxButton;
class wxFileDialog;
class wxTextCtrl;

// A text field and a "..." button. The button opens one file dialog, made at
// the first click (a toolkit file dialog is costly to make, and most pickers
// are never clicked) and kept for the control's life; choosing a file there writes its path into the field and
// posts wxEVT_COMMAND_VALUE_CHANGED (id: the control's, object: the control).
// Typing posts nothing; readers call GetValue.
class wxFileTextCtrl : public wxPanel {
 public:
  // The field starts with the directory and the file name joined by the path
  // separator, or with whichever of them is not empty.
  wxFileTextCtrl(wxWindow* parent, wxWindowID id, const wxString& message = wxFileSelectorPromptStr,
                 const wxString& defaultDir = wxEmptyString, const wxString& defaultFile = wxEmptyString,
                 const wxString& wildcard = wxFileSelectorDefaultWildcardStr, long dialogStyle = 0,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                 long style = wxTAB_TRAVERSAL, const wxString& name = "wxFileTextCtrl");
  ~wxFileTextCtrl() override;

  // The current text, typed or chosen.
  wxString GetValue() const;
  // Replaces the text; posts nothing.
  void SetValue(const wxString& path);

  wxTextCtrl* GetTextCtrl() const { return text_; }
  // Null until the first browse.
  wxFileDialog* GetFileDialogForTesting() const { return dialog_; }

  // What the browse button does: shows the dialog in the working directory.
  void Browse();

 private:
  void OnBrowse(wxCommandEvent& event);

  wxTextCtrl* text_;
  wxButton* button_;
  wxFileDialog* dialog_ = nullptr;
  // What the dialog is made with.
  wxString message_;
  wxString defaultDir_;
  wxString defaultFile_;
  wxString wildcard_;
  long dialogStyle_;
};

// A text field and a "..." button that asks the file selector afresh on every
// click, offering the current text as the file name. Posts no event.
class wxFileBrowserCtrl : public wxPanel {
 public:
  wxFileBrowserCtrl(wxWindow* parent, const wxString& message = "Open File", const wxString& path = wxEmptyString,
                    const wxString& defaultExtension = wxEmptyString, const wxString& wildcard = "*",
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
                    const wxString& name = "wxFileBrowserCtrl");

  wxString GetValue() const;
  void SetValue(const wxString& path);

  wxTextCtrl* GetTextCtrl() const { return text_; }

  // What the browse button does.
  void Browse();

 private:
  void OnBrowse(wxCommandEvent& event);

  wxButton* button_;
  wxTextCtrl* text_;
  wxString message_;
  wxString defaultExtension_;
  wxString wildcard_;
  int flags_;
};
