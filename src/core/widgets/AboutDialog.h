// The About box: the product logo, a product line, a version line and the
// build date and time ("Built: %s %s"), with an OK button that hides it so the
// same dialog can be shown again.
#pragma once

#include <wx/bitmap.h>
#include <wx/dialog.h>

class wxButton;

class AboutDialog : public wxDialog {
 public:
  AboutDialog(wxWindow* parent, const wxString& productLine, const wxString& versionLine, const wxString& buildDate,
              const wxString& buildTime, wxWindowID id = wxID_ANY, const wxString& title = "About",
              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(640, 480), long style = 0,
              const wxString& name = "AboutDialog");

  const wxString& GetProductLine() const { return product_; }
  const wxString& GetVersionLine() const { return version_; }
  const wxString& GetBuildLine() const { return build_; }
  const wxBitmap& GetLogo() const { return logo_; }

  // Draws the logo and the three lines as the dialog shows them; returns
  // where the product line went.
  wxRect Draw(wxDC& dc);

 private:
  void OnPaint(wxPaintEvent& event);
  void OnOk(wxCommandEvent& event);

  wxBitmap logo_;
  wxString product_;
  wxString version_;
  wxString build_;
  wxPoint productAt_{225, 50};
  wxPoint versionAt_{225, 90};
  wxPoint buildAt_{225, 110};
  wxColour productColour_ = *wxBLACK;
  wxColour versionColour_ = *wxBLACK;
  wxButton* ok_;
};
