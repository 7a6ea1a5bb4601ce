// "Pen/Brush Settings": a modal dialog in which the user edits a line pen and
// a fill brush while a sample shows the result. The caller hands the pen and
// brush in, hides the brush part for items drawn as lines only, shows the
// dialog through jex::modal::ShowModal and, after OK (wxID_OK), reads them back.
#pragma once

#include <wx/dialog.h>

#include "core/widgets/PenBrushPanels.h"

class wxStaticText;

class wxPenBrushDialog : public wxDialog {
 public:
  wxPenBrushDialog(wxWindow* parent, const wxString& title = "Pen/Brush Settings",
                   const wxSize& size = wxSize(420, 350), const wxString& name = "dialogBox");

  void SetPen(const wxPen& pen);
  void SetBrush(const wxBrush& brush);
  wxPen GetPen() const;
  wxBrush GetBrush() const;
  // Shows or hides the brush part; the sample then draws only the line.
  void ShowBrush(bool show);

  wxPenSettingsPanel* GetPenPanelForTesting() const { return penPanel_; }
  wxBrushSettingsPanel* GetBrushPanelForTesting() const { return brushPanel_; }
  wxSampleDrawPanel* GetSample() const { return sample_; }

 private:
  void OnSettingsChanged(wxCommandEvent& event);

  wxPenSettingsPanel* penPanel_;
  wxBrushSettingsPanel* brushPanel_;
  wxSampleDrawPanel* sample_;
  wxStaticText* brushLabel_;
};
