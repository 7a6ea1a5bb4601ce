/*
 * Each settings panel keeps its own pen or brush, fills its controls from SetPen or SetBrush, and
 * on every control event updates that copy and posts a change event for the dialog. The lists come
 * from style tables, whose positions map to toolkit constants through PositionOf and ValueAt. A
 * colour button opens the panel's own colour dialog through jex::modal::ShowModal and shows the
 * chosen colour as its background. The sample panel draws a line, a circle and a square with the
 * pen and brush it is given.
 */
#include "core/widgets/PenBrushPanels.h"

#include <wx/button.h>
#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/dcbuffer.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "core/widgets/PenBrushStyles.h"
#include "core/widgets/WidgetEvents.h"
#include "platform/modal/ModalSeam.h"

namespace {

using jex::widgets::StyleList;

constexpr int kPenPanelId = 0;
constexpr int kBrushPanelId = 1;

wxArrayString NamesOf(const StyleList& list) {
  wxArrayString names;
  // Names go in table order, so list position i is table entry i; PositionOf and ValueAt rely on
  // that.
  for (std::size_t i = 0; i < list.count; ++i) names.Add(list.entries[i].name);
  return names;
}

wxComboBox* MakeList(wxWindow* parent, int id, const StyleList& list) {
  return new wxComboBox(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, NamesOf(list), 0,
                        wxDefaultValidator, "comboBox");
}

wxStaticText* MakeLabel(wxWindow* parent, const wxString& text) {
  return new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
}

wxButton* MakeColourButton(wxWindow* parent, int id) {
  // A single space keeps the button small with wxBU_EXACTFIT; its background colour is what it
  // shows.
  return new wxButton(parent, id, " ", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT, wxDefaultValidator, "button");
}

// Selects the list entry of a toolkit constant; a constant the list lacks
// leaves the selection as it was.
void SelectValue(wxComboBox* combo, const StyleList& list, int value) {
  // A constant at table position 2 selects the third entry; one missing from the table gives a
  // negative position and nothing is selected.
  const int position = list.PositionOf(value);
  if (position >= 0) combo->SetSelection(position);
}

// Shows the colour dialog starting at `current`; true and the chosen colour on OK.
bool ChooseColour(wxColourDialog* dialog, const wxColour& current, wxColour* chosen) {
  // An invalid `current`, passed before any pen or brush exists, leaves the dialog at the colour
  // it last had.
  if (current.IsOk()) dialog->GetColourData().SetColour(current);
  if (jex::modal::ShowModal(dialog) != wxID_OK) return false;
  *chosen = dialog->GetColourData().GetColour();
  return true;
}

const int kCell = wxEXPAND | wxALL;

}  // namespace

// ---- pen ------------------------------------------------------------------

wxPenSettingsPanel::wxPenSettingsPanel(wxWindow* parent)
    : wxPanel(parent, kPenPanelId, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxRAISED_BORDER, "panel") {
  // One dialog per panel, reused at every click and deleted in the destructor.
  colourDialog_ = new wxColourDialog(this);
  style_ = MakeList(this, ID_STYLE, jex::widgets::PenStyles());
  cap_ = MakeList(this, ID_CAP, jex::widgets::PenCaps());
  join_ = MakeList(this, ID_JOIN, jex::widgets::PenJoins());
  width_ =
      new wxSpinCtrl(this, ID_WIDTH, "1", wxDefaultPosition, wxSize(60, -1), wxSP_ARROW_KEYS, 1, 2048, 1, "wxSpinCtrl");
  colour_ = MakeColourButton(this, ID_COLOUR);

  // Three ints mean columns, vertical gap and horizontal gap: five columns, so the five labels
  // fill the first row and the controls the second.
  auto* grid = new wxFlexGridSizer(5, 2, 0);
  for (const char* label : {"Color", "Width", "Style", "Cap", "Join"}) grid->Add(MakeLabel(this, label), 0, kCell, 3);
  grid->Add(colour_, 0, kCell, 3);
  grid->Add(width_, 0, kCell, 3);
  grid->Add(style_, 0, kCell, 3);
  grid->Add(cap_, 0, kCell, 3);
  grid->Add(join_, 0, kCell, 3);
  SetSizer(grid);
  // Tab goes as the row reads: the colour and the width, then the lists.
  colour_->MoveBeforeInTabOrder(style_);
  width_->MoveAfterInTabOrder(colour_);
  using jex::widgets::BindFrom;
  BindFrom(this, wxEVT_COMBOBOX, style_, [this](wxCommandEvent& event) { OnStyle(event); });
  BindFrom(this, wxEVT_COMBOBOX, cap_, [this](wxCommandEvent& event) { OnCap(event); });
  BindFrom(this, wxEVT_COMBOBOX, join_, [this](wxCommandEvent& event) { OnJoin(event); });
  BindFrom(this, wxEVT_SPINCTRL, width_, [this](wxSpinEvent& event) { OnWidth(event); });
  BindFrom(this, wxEVT_BUTTON, colour_, [this](wxCommandEvent& event) { OnColour(event); });
}

wxPenSettingsPanel::~wxPenSettingsPanel() { delete colourDialog_; }

void wxPenSettingsPanel::SetPen(const wxPen& pen) {
  // An invalid pen is ignored: the controls and pen_ keep their earlier values.
  if (!pen.IsOk()) return;
  pen_ = pen;
  SelectValue(style_, jex::widgets::PenStyles(), pen.GetStyle());
  SelectValue(cap_, jex::widgets::PenCaps(), pen.GetCap());
  SelectValue(join_, jex::widgets::PenJoins(), pen.GetJoin());
  width_->SetValue(pen.GetWidth());
  colour_->SetBackgroundColour(pen.GetColour());
}

void wxPenSettingsPanel::EnsurePen() {
  // A change before any pen was handed in edits a plain black pen.
  if (!pen_.IsOk()) pen_ = wxPen(*wxBLACK, 1, wxPENSTYLE_SOLID);
}

void wxPenSettingsPanel::Changed() { jex::widgets::PostChange(this, wxEVT_COMMAND_PEN_CHANGED); }

void wxPenSettingsPanel::OnStyle(wxCommandEvent&) {
  const int position = style_->GetSelection();
  // No entry is selected while the text matches none; the pen then stays as it was, but the change
  // is posted all the same.
  if (position != wxNOT_FOUND) {
    EnsurePen();
    pen_.SetStyle(static_cast<wxPenStyle>(jex::widgets::PenStyles().ValueAt(position, pen_.GetStyle())));
  }
  Changed();
}

void wxPenSettingsPanel::OnCap(wxCommandEvent&) {
  const int position = cap_->GetSelection();
  if (position != wxNOT_FOUND) {
    EnsurePen();
    pen_.SetCap(static_cast<wxPenCap>(jex::widgets::PenCaps().ValueAt(position, pen_.GetCap())));
  }
  Changed();
}

void wxPenSettingsPanel::OnJoin(wxCommandEvent&) {
  const int position = join_->GetSelection();
  if (position != wxNOT_FOUND) {
    EnsurePen();
    pen_.SetJoin(static_cast<wxPenJoin>(jex::widgets::PenJoins().ValueAt(position, pen_.GetJoin())));
  }
  Changed();
}

void wxPenSettingsPanel::OnWidth(wxSpinEvent&) {
  EnsurePen();
  pen_.SetWidth(width_->GetValue());
  Changed();
}

void wxPenSettingsPanel::OnColour(wxCommandEvent&) {
  wxColour chosen;
  // Cancel leaves the pen and button as they were, yet Changed still posts, and the dialog rereads
  // unchanged values.
  if (ChooseColour(colourDialog_, pen_.IsOk() ? pen_.GetColour() : wxColour(), &chosen)) {
    EnsurePen();
    pen_.SetColour(chosen);
    colour_->SetBackgroundColour(chosen);
  }
  Changed();
}

// ---- brush ----------------------------------------------------------------

wxBrushSettingsPanel::wxBrushSettingsPanel(wxWindow* parent, const wxString& name)
    : wxPanel(parent, kBrushPanelId, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxRAISED_BORDER, name) {
  colourDialog_ = new wxColourDialog(this);
  style_ = MakeList(this, ID_STYLE, jex::widgets::BrushStyles());
  colour_ = MakeColourButton(this, ID_COLOUR);

  // Two columns: labels in the first row, controls beneath them.
  auto* grid = new wxFlexGridSizer(2, 2, 0);
  grid->Add(MakeLabel(this, "Color"), 0, kCell, 3);
  grid->Add(MakeLabel(this, "Style"), 0, kCell, 3);
  grid->Add(colour_, 0, kCell, 3);
  grid->Add(style_, 0, kCell, 3);
  SetSizer(grid);
  colour_->MoveBeforeInTabOrder(style_);  // as the row reads
  jex::widgets::BindFrom(this, wxEVT_BUTTON, colour_, [this](wxCommandEvent& event) { OnColour(event); });
  jex::widgets::BindFrom(this, wxEVT_COMBOBOX, style_, [this](wxCommandEvent& event) { OnStyle(event); });
}

wxBrushSettingsPanel::~wxBrushSettingsPanel() { delete colourDialog_; }

void wxBrushSettingsPanel::SetBrush(const wxBrush& brush) {
  if (!brush.IsOk()) return;
  brush_ = brush;
  SelectValue(style_, jex::widgets::BrushStyles(), brush.GetStyle());
  colour_->SetBackgroundColour(brush.GetColour());
}

void wxBrushSettingsPanel::EnsureBrush() {
  if (!brush_.IsOk()) brush_ = wxBrush(*wxWHITE, wxBRUSHSTYLE_SOLID);
}

void wxBrushSettingsPanel::Changed() { jex::widgets::PostChange(this, wxEVT_COMMAND_BRUSH_CHANGED); }

void wxBrushSettingsPanel::OnStyle(wxCommandEvent&) {
  const int position = style_->GetSelection();
  if (position != wxNOT_FOUND) {
    EnsureBrush();
    brush_.SetStyle(static_cast<wxBrushStyle>(jex::widgets::BrushStyles().ValueAt(position, brush_.GetStyle())));
  }
  Changed();
}

void wxBrushSettingsPanel::OnColour(wxCommandEvent&) {
  wxColour chosen;
  if (ChooseColour(colourDialog_, brush_.IsOk() ? brush_.GetColour() : wxColour(), &chosen)) {
    EnsureBrush();
    brush_.SetColour(chosen);
    colour_->SetBackgroundColour(chosen);
  }
  Changed();
}

// ---- sample ---------------------------------------------------------------

wxSampleDrawPanel::wxSampleDrawPanel(wxWindow* parent, const wxString& name)
    : FocuslessPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxSUNKEN_BORDER, name),
      pen_(wxNullPen),
      brush_(wxNullBrush) {
  SetMinSize(wxSize(90, 60));
  // The paint style lets wxAutoBufferedPaintDC draw the whole area; Draw clears the background
  // itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &wxSampleDrawPanel::OnPaint, this);
}

void wxSampleDrawPanel::Draw(wxDC& dc, int width) {
  dc.SetBackground(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
  dc.Clear();
  // An invalid pen or brush becomes transparent, so that part of the sample shows nothing.
  dc.SetPen(pen_.IsOk() ? pen_ : *wxTRANSPARENT_PEN);
  dc.SetBrush(brush_.IsOk() ? brush_ : *wxTRANSPARENT_BRUSH);
  // At width 200 with all three parts, the line runs from (5,5) to (195,5), the circle sits at
  // (5,15) and the square at (45,15); without the line the shapes start at y 5, and without the
  // circle the square moves to x 5.
  int y = 5;
  if (drawLine_) {
    dc.DrawLine(5, 5, width - 5, 5);
    y = 15;
  }
  int x = 5;
  if (drawCircle_) {
    dc.DrawEllipse(5, y, 30, 30);
    x = 45;
  }
  if (drawSquare_) dc.DrawRectangle(x, y, 30, 30);
}

void wxSampleDrawPanel::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  Draw(dc, GetClientSize().x);
}
