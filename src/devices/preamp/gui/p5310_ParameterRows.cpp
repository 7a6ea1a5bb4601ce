/*
 * Builds the labelled rows of the channel panels. Each public builder makes its control and sets
 * its choices, range, step or starting value. It then hands the control to Add, which puts the
 * label and the control into the grid as two cells and, if asked, records both in a Row. Select
 * and ShowRefused serve the panels after construction: one sets a combo box without going out of
 * range, the other reports a setting the unit refused.
 */
#include "devices/preamp/gui/p5310_ParameterRows.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/widgets/FloatSpinCtrl.h"
#include "devices/preamp/BiasDac.h"
#include "devices/preamp/p5310_config.h"
#include "platform/modal/ModalSeam.h"

namespace p5310_rows {

namespace {

// Adds two cells, so the grid needs two columns to keep labels and controls aligned. It returns
// the control with its own type, so callers keep the specific pointer.
template <typename Control>
Control* Add(wxWindow* parent, wxSizer* grid, const wxString& text, const wxString& tip, Control* control, Row* row) {
  auto* label = new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  label->SetToolTip(tip);
  grid->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  grid->Add(control, 1, wxEXPAND | wxALL, 2);
  if (row) *row = {label, control};
  return control;
}

// Read-only, so only the listed choices can be picked and no free text reaches the record.
wxComboBox* Combo(wxWindow* parent, int id, const wxArrayString& choices) {
  return new wxComboBox(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, choices, wxCB_READONLY,
                        wxDefaultValidator, "comboBox");
}

// Copies any iterable of names into the string array that a combo box takes.
template <typename Names>
wxArrayString Texts(const Names& names) {
  wxArrayString texts;
  for (const auto& name : names) texts.Add(name);
  return texts;
}

wxFloatSpinCtrl* Spin(wxWindow* parent, int id, double minimum, double maximum, double step, double value) {
  // Every spin shows three decimals.
  auto* spin = new wxFloatSpinCtrl(parent, id, minimum, maximum, step, "%0.3f", "FloatSpinButton");
  spin->GetTextCtrl()->SetMinSize(wxSize(90, -1));  // room for "10000.000"
  // The starting value is set after construction.
  spin->SetValue(value);
  return spin;
}

}  // namespace

wxComboBox* AddType(wxWindow* parent, wxSizer* grid, int id, Row* row) {
  wxArrayString names;
  // The choices are the names of the channel presets, in the presets' order.
  for (const p5310_channel_t& preset : p5310_channel_type_presets()) names.Add(preset.name);
  return Add(parent, grid, "Type", "What type of data are we recording from this channel, EEG, EMG, BIO, etc.",
             Combo(parent, id, names), row);
}

wxTextCtrl* AddName(wxWindow* parent, wxSizer* grid, int id, Row* row) {
  return Add(parent, grid, "Name", "Name of the channel, like EEG, EMG, Glucose, Temperature, etc.",
             new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "text"),
             row);
}

wxTextCtrl* AddUnit(wxWindow* parent, wxSizer* grid, int id, Row* row) {
  // wxTE_PROCESS_ENTER makes Enter raise wxEVT_TEXT_ENTER, the event the channel panel binds for
  // the unit.
  return Add(parent, grid, "Unit", "Unit of the value being recorded, uA, pV, F, C, etc",
             new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER,
                            wxDefaultValidator, "text"),
             row);
}

wxComboBox* AddDcType(wxWindow* parent, wxSizer* grid, int id, Row* row) {
  return Add(parent, grid, "DC Type",
             "This determines if the bias is taken into account for recording.\nUseful for BIO sensors.",
             Combo(parent, id, Texts(p5310_dc_type_names)), row);
}

wxComboBox* AddHighPass(wxWindow* parent, wxSizer* grid, int id, Row* row) {
  return Add(parent, grid, "High Pass", "Sets the high pass filter. ( Lower band limit )",
             Combo(parent, id, Texts(p5310_high_pass_names)), row);
}

wxFloatSpinCtrl* AddLowPass(wxWindow* parent, wxSizer* grid, int id, Row* row) {
  return Add(parent, grid, "Low Pass", "Sets the low pass filter. ( Upper band limit )",
             Spin(parent, id, 10.5, 10000.0, 0.25, 40.0), row);
}

wxComboBox* AddPgaGain(wxWindow* parent, wxSizer* grid, int id, Row* row) {
  wxArrayString gains;
  for (int gain : p5310_pga_gains) gains.Add(wxString::Format("%d", gain));
  return Add(parent, grid, "PGA Gain", "Sets the programmable gain amplifier on the 5310.", Combo(parent, id, gains),
             row);
}

wxFloatSpinCtrl* AddPreampGain(wxWindow* parent, wxSizer* grid, int id, Row* row) {
  // The lower bound of 1e-9 keeps the gain above zero; DBL_MAX leaves it with no practical upper
  // bound.
  return Add(parent, grid, "Preamp Gain", "Sets the preamp gain multiplier, this is combined with the 5310 base gain.",
             Spin(parent, id, 1e-9, DBL_MAX, 1.0, 1.0), row);
}

wxComboBox* AddDesiredRate(wxWindow* parent, wxSizer* grid, int id, Row* row) {
  wxComboBox* box = Combo(parent, id, Texts(p5310_desired_rate_names));
  // The fifth name is selected before the row is added, so the box starts with a choice rather
  // than empty.
  box->SetSelection(4);
  return Add(parent, grid, "Desired Sample Rate", "Sets the desired sample rate of this channel", box, row);
}

wxFloatSpinCtrl* AddBias(wxWindow* parent, wxSizer* grid, int id, Row* row) {
  // The step is the voltage between DAC codes 0 and 1, so one arrow press moves the bias by one
  // code.
  const double step = bias_dac::VoltsOfCode(1) - bias_dac::VoltsOfCode(0);
  return Add(parent, grid, "Bias (V)", "Sets the apply voltage bias to the BIO channel.",
             Spin(parent, id, -2.048, 2.048, step, 0.0), row);
}

// Unbounded in both directions, in steps of 0.001, starting at 0.
wxFloatSpinCtrl* AddPreampOffset(wxWindow* parent, wxSizer* grid, int id, Row* row) {
  return Add(parent, grid, "Preamp Offset", "Measured offset of the preamp.  Could come from any number of sources.",
             Spin(parent, id, -DBL_MAX, DBL_MAX, 0.001, 0.0), row);
}

void Select(wxComboBox* box, int index) {
  // A null box is ignored. An index below 0 or past the last entry clears the selection; index 6
  // on a four-entry box leaves nothing selected.
  if (box) box->SetSelection(index >= 0 && index < static_cast<int>(box->GetCount()) ? index : wxNOT_FOUND);
}

void ShowRefused(const wxString& setting) {
  // The setting text is inserted as given; the channel panel passes "new value".
  jex::modal::MessageBox(wxString::Format("The 5310 did not take the %s; it keeps its previous value.", setting),
                         "Message", wxOK | wxCENTRE);
}

}  // namespace p5310_rows
