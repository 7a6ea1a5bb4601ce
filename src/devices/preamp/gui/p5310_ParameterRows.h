// The rows the preamplifier's channel panels are built from: a label with a
// tooltip and one control, added to a two-column grid. Each builder gives
// the control its window id, choices or range and initial value.
#pragma once

#include <cstdint>
#include <wx/string.h>

class wxComboBox;
class wxFloatSpinCtrl;
class wxSizer;
class wxStaticText;
class wxTextCtrl;
class wxWindow;

namespace p5310_rows {

// The label of the last row built, for panels that hide rows.
struct Row {
  wxStaticText* label = nullptr;
  wxWindow* control = nullptr;
};

// "Type": the channel presets by name ("EEG", "EMG", "BIO", "Unused").
wxComboBox* AddType(wxWindow* parent, wxSizer* grid, int id, Row* row = nullptr);
wxTextCtrl* AddName(wxWindow* parent, wxSizer* grid, int id, Row* row = nullptr);
// Reports the Enter key as an event.
wxTextCtrl* AddUnit(wxWindow* parent, wxSizer* grid, int id, Row* row = nullptr);
wxComboBox* AddDcType(wxWindow* parent, wxSizer* grid, int id, Row* row = nullptr);
wxComboBox* AddHighPass(wxWindow* parent, wxSizer* grid, int id, Row* row = nullptr);
// 10.5 to 10000 Hz in steps of 0.25, 40 at first.
wxFloatSpinCtrl* AddLowPass(wxWindow* parent, wxSizer* grid, int id, Row* row = nullptr);
wxComboBox* AddPgaGain(wxWindow* parent, wxSizer* grid, int id, Row* row = nullptr);
wxFloatSpinCtrl* AddPreampGain(wxWindow* parent, wxSizer* grid, int id, Row* row = nullptr);
// "System" selected at first.
wxComboBox* AddDesiredRate(wxWindow* parent, wxSizer* grid, int id, Row* row = nullptr);
// -2.048 to 2.048 V in steps of one DAC code.
wxFloatSpinCtrl* AddBias(wxWindow* parent, wxSizer* grid, int id, Row* row = nullptr);
wxFloatSpinCtrl* AddPreampOffset(wxWindow* parent, wxSizer* grid, int id, Row* row = nullptr);

// Selects the index when the box has it, else nothing.
void Select(wxComboBox* box, int index);
// Tells the user that the unit did not take a setting (the panel then shows
// what the unit keeps): "The 5310 did not take the <setting>; ...".
void ShowRefused(const wxString& setting);

}  // namespace p5310_rows
