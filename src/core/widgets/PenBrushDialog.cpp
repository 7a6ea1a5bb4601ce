/*
 * Stacks labelled pen and brush panels, a sample and an OK/Cancel row. Every change a panel posts
 * reaches OnSettingsChanged, which hands both panels' current pen and brush to the sample and
 * redraws it; SetPen and SetBrush load one panel and then pass what it holds to the sample. GetPen
 * and GetBrush read the panels, so they return the last edits whichever button closed the dialog.
 */
#include "core/widgets/PenBrushDialog.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "core/widgets/WidgetEvents.h"

wxPenBrushDialog::wxPenBrushDialog(wxWindow* parent, const wxString& title, const wxSize& size, const wxString& name)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, size, wxDEFAULT_DIALOG_STYLE, name) {
  auto label = [this](const wxString& text) {
    return new wxStaticText(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  };
  penPanel_ = new wxPenSettingsPanel(this);
  brushPanel_ = new wxBrushSettingsPanel(this, "brush_settings_panel");
  sample_ = new wxSampleDrawPanel(this, "sample_draw_panel");
  jex::widgets::BindFrom(this, wxEVT_COMMAND_PEN_CHANGED, penPanel_,
                         [this](wxCommandEvent& event) { OnSettingsChanged(event); });
  jex::widgets::BindFrom(this, wxEVT_COMMAND_BRUSH_CHANGED, brushPanel_,
                         [this](wxCommandEvent& event) { OnSettingsChanged(event); });
  // Kept as a member so that ShowBrush can hide the label together with its panel.
  brushLabel_ = label("Brush Settings");

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(label("Pen Settings"), 0, wxEXPAND | wxALL, 5);
  sizer->Add(penPanel_, 0, wxEXPAND | wxALL, 5);
  sizer->Add(brushLabel_, 0, wxEXPAND | wxALL, 5);
  sizer->Add(brushPanel_, 0, wxEXPAND | wxALL, 5);
  sizer->Add(label("Sample"), 0, wxEXPAND | wxALL, 5);
  sizer->Add(sample_, 1, wxEXPAND | wxALL, 5);
  // These buttons carry wxID_OK and wxID_CANCEL, and the dialog's default handling ends the modal
  // loop with those ids.
  sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
  SetSizer(sizer);
  // The toolkit's lists may need more room than the size asked for.
  wxSize fitting = GetSize();
  // Each side takes the larger value: 420 x 350 asked for and a best size of 380 x 410 give 420 x
  // 410.
  fitting.IncTo(GetBestSize());
  SetSize(fitting);
  Layout();
}

void wxPenBrushDialog::SetPen(const wxPen& pen) {
  penPanel_->SetPen(pen);
  // The sample gets the panel's pen, not the argument, so an invalid pen, which the panel ignores,
  // leaves the sample as it was.
  sample_->SetPen(penPanel_->GetPen());
  sample_->Refresh();
}

void wxPenBrushDialog::SetBrush(const wxBrush& brush) {
  brushPanel_->SetBrush(brush);
  sample_->SetBrush(brushPanel_->GetBrush());
  sample_->Refresh();
}

wxPen wxPenBrushDialog::GetPen() const { return penPanel_->GetPen(); }

wxBrush wxPenBrushDialog::GetBrush() const { return brushPanel_->GetBrush(); }

void wxPenBrushDialog::ShowBrush(bool show) {
  brushLabel_->Show(show);
  brushPanel_->Show(show);
  sample_->SetDrawCircle(show);
  sample_->SetDrawSquare(show);
  sample_->Refresh();
  Refresh();
}

void wxPenBrushDialog::OnSettingsChanged(wxCommandEvent&) {
  sample_->SetPen(penPanel_->GetPen());
  sample_->Refresh();
  sample_->SetBrush(brushPanel_->GetBrush());
  sample_->Refresh();
}
