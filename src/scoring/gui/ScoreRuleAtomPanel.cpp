/*
 * Edits one score-rule condition through six labelled controls set in a wrapping row beside
 * readouts of its value and truth. A user change reaches OnChange, which calls the matching Set
 * method; each Set writes into the condition under the edit lock, sets the control to the written
 * value, and OnChange then posts a change notice. SetAtom chooses the condition to show; with null
 * the panel is disabled and every Set returns early. Channel names arrive separately through
 * SetChannelNames, and ShowChannel recomputes the chosen channel whenever either the condition or
 * the names change.
 */
#include "scoring/gui/ScoreRuleAtomPanel.h"

#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/wrapsizer.h>

#include <algorithm>
#include <cfloat>
#include <iterator>

#include "core/util/cpMutex.h"
#include "core/widgets/FloatSpinCtrl.h"
#include "core/widgets/WidgetEvents.h"
#include "scoring/BandPreset.h"
#include "scoring/ScoreRuleAtom.h"

namespace {

// The range spans every finite double, with a step of 1.0 and three decimals shown.
wxFloatSpinCtrl* MakeSpin(wxWindow* parent, int id) {
  return new wxFloatSpinCtrl(parent, id, -DBL_MAX, DBL_MAX, 1.0, "%0.3f", "FloatSpinButton");
}

// Read-only dropdown: only listed entries can be chosen, so GetSelection is a list index or
// wxNOT_FOUND.
wxComboBox* MakeChoice(wxWindow* parent, int id) {
  return new wxComboBox(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                        wxCB_DROPDOWN | wxCB_READONLY, wxDefaultValidator, "comboBox");
}

}  // namespace

ScoreRuleAtomPanel::ScoreRuleAtomPanel(wxWindow* parent, const wxString& name, const wxPoint& position,
                                       const wxSize& size)
    : wxPanel(parent, kWindowId, position, size, wxTAB_TRAVERSAL, name) {
  channel_ = MakeChoice(this, ID_CHANNEL);
  freqLow_ = MakeSpin(this, ID_FREQ_LOW);
  freqHigh_ = MakeSpin(this, ID_FREQ_HIGH);
  preset_ = MakeChoice(this, ID_PRESET);
  // Presets are appended in index order, so a selection index is also the preset's index.
  for (int i = 0; i < kBandPresetCount; ++i) preset_->Append(band_preset_name(i));
  preset_->SetSelection(kBandUser);
  threshLow_ = MakeSpin(this, ID_THRESH_LOW);
  threshHigh_ = MakeSpin(this, ID_THRESH_HIGH);

  // Two columns: each label stands beside its readout, and the readouts start 75 pixels wide.
  auto* readouts = new wxFlexGridSizer(2, 0, 0);
  valueText_ = new wxStaticText(this, wxID_ANY, " ", wxDefaultPosition, wxSize(75, -1));
  truthText_ = new wxStaticText(this, wxID_ANY, " ", wxDefaultPosition, wxSize(75, -1));
  readouts->Add(new wxStaticText(this, wxID_ANY, "Value:"), 0, wxALL, 2);
  readouts->Add(valueText_, 0, wxALL, 2);
  readouts->Add(new wxStaticText(this, wxID_ANY, "Truth:"), 0, wxALL, 2);
  readouts->Add(truthText_, 0, wxALL, 2);

  // Each field is a column of its label over its control. The columns stand
  // in one row where there is room and wrap onto the next where there is not.
  auto* row = new wxWrapSizer(wxHORIZONTAL);
  row->Add(readouts, 0, wxALIGN_BOTTOM | wxRIGHT, 6);
  const char* labels[] = {"Name", "Freq Low", "Freq High", "Preset", "Thresh Low", "Thresh High"};
  wxWindow* controls[] = {channel_, freqLow_, freqHigh_, preset_, threshLow_, threshHigh_};
  for (size_t i = 0; i < std::size(labels); ++i) {
    auto* text = new wxStaticText(this, wxID_ANY, labels[i]);
    // Kept in the same order as the controls so HideLabels and AreLabelsShown can reach them.
    labels_.push_back(text);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(text, 0, 0, 0);
    column->Add(controls[i], 0, wxEXPAND, 0);
    row->Add(column, 0, wxALIGN_BOTTOM | wxRIGHT, 4);
  }
  SetSizer(row);

  Bind(wxEVT_SIZE, &ScoreRuleAtomPanel::OnSize, this);
  Bind(wxEVT_COMBOBOX, &ScoreRuleAtomPanel::OnChange, this, ID_CHANNEL);
  Bind(wxEVT_COMBOBOX, &ScoreRuleAtomPanel::OnChange, this, ID_PRESET);
  // One binding covers the id range ID_FREQ_HIGH to ID_THRESH_LOW, that is ids 1 to 4, the four
  // spin controls; this relies on the enum values staying contiguous.
  Bind(wxEVT_COMMAND_FLOATSPIN_UPDATED, &ScoreRuleAtomPanel::OnChange, this, ID_FREQ_HIGH, ID_THRESH_LOW);
  // Starts disabled, showing no condition.
  SetAtom(nullptr);
}

ScoreRuleAtomPanel::~ScoreRuleAtomPanel() { atom_ = nullptr; }

void ScoreRuleAtomPanel::OnSize(wxSizeEvent& event) {
  // Skipped so the default size handling still lays out the children.
  event.Skip();
  const int width = GetClientSize().x;
  // A zero width, as before the panel is first sized, would give a meaningless height.
  if (width <= 0) return;
  // The height the fields' lines take at this width; the parent lays out
  // again (once the present layout is done) when it changed.
  GetSizer()->InformFirstDirection(wxHORIZONTAL, width, -1);
  const int height = GetSizer()->CalcMin().y;
  // Returning when the height is unchanged stops the parent's relayout from triggering another
  // size event and relayout.
  if (height == GetMinSize().y) return;
  SetMinSize(wxSize(wxDefaultCoord, height));
  CallAfter([this] {
    if (GetParent()) GetParent()->Layout();
  });
}

void ScoreRuleAtomPanel::SetAtom(ScoreRuleAtom* atom) {
  atom_ = atom;
  if (!atom_) {
    Disable();
    return;
  }
  Enable();
  ShowChannel();
  freqLow_->SetValue(atom_->GetLowFrequency());
  freqHigh_->SetValue(atom_->GetHighFrequency());
  threshLow_->SetValue(atom_->GetLowThreshold());
  threshHigh_->SetValue(atom_->GetHighThreshold());
  const int preset = atom_->GetPreset();
  // A stored preset outside the list shows as none chosen.
  preset_->SetSelection(preset >= 0 && preset < kBandPresetCount ? preset : wxNOT_FOUND);
}

void ScoreRuleAtomPanel::ShowChannel() {
  if (!atom_) return;
  const int channel = atom_->GetChannel();
  // A channel outside the choices (a file's, say) shows as none chosen.
  channel_->SetSelection(channel < channelCount_ ? channel : wxNOT_FOUND);
}

void ScoreRuleAtomPanel::SetChannelNames(const wxString* names, int count) {
  channel_->Clear();
  // Null names give zero choices, so every channel then shows as none chosen.
  channelCount_ = names ? std::max(count, 0) : 0;
  for (int i = 0; i < channelCount_; ++i) channel_->Append(names[i]);
  ShowChannel();
}

void ScoreRuleAtomPanel::SetChannel(int index) {
  // wxNOT_FOUND (-1) or an index past the choices writes nothing and leaves the control as the
  // user left it.
  if (!atom_ || index < 0 || index >= channelCount_) return;
  {
    cpMutexLocker locker(editLock_);
    atom_->SetChannel(static_cast<uint16_t>(index));
  }
  channel_->SetSelection(index);
}

// The setter is a member pointer, so the four numeric fields share one locked write; the condition
// gets the value narrowed to float while the control is set to the double.
void ScoreRuleAtomPanel::WriteSetting(void (ScoreRuleAtom::*set)(float), wxFloatSpinCtrl* control, double value) {
  if (!atom_) return;
  {
    cpMutexLocker locker(editLock_);
    (atom_->*set)(static_cast<float>(value));
  }
  control->SetValue(value);
}

void ScoreRuleAtomPanel::SetFreqLow(double hz) { WriteSetting(&ScoreRuleAtom::SetLowFrequency, freqLow_, hz); }
void ScoreRuleAtomPanel::SetFreqHigh(double hz) { WriteSetting(&ScoreRuleAtom::SetHighFrequency, freqHigh_, hz); }
void ScoreRuleAtomPanel::SetThreshLow(double value) {
  WriteSetting(&ScoreRuleAtom::SetLowThreshold, threshLow_, value);
}
void ScoreRuleAtomPanel::SetThreshHigh(double value) {
  WriteSetting(&ScoreRuleAtom::SetHighThreshold, threshHigh_, value);
}

void ScoreRuleAtomPanel::SetPreset(int index) {
  if (!atom_ || index < 0 || index >= kBandPresetCount) return;
  {
    cpMutexLocker locker(editLock_);
    atom_->ApplyPreset(index);  // both edges at once: no epoch sees half a band
  }
  // The edit fields are refilled from the condition so they show the edges the preset left there.
  freqLow_->SetValue(atom_->GetLowFrequency());
  freqHigh_->SetValue(atom_->GetHighFrequency());
  preset_->SetSelection(index);
}

void ScoreRuleAtomPanel::OnChange(wxCommandEvent& event) {
  if (atom_) {
    switch (event.GetId()) {
      // With nothing chosen GetSelection gives wxNOT_FOUND, which SetChannel refuses.
      case ID_CHANNEL: SetChannel(channel_->GetSelection()); break;
      case ID_FREQ_HIGH:
      case ID_FREQ_LOW: {
        // A typed edge is the user's own band.
        {
          cpMutexLocker locker(editLock_);
          // The preset is switched to User before the edge is written, each under its own lock.
          atom_->SetPreset(kBandUser);
        }
        preset_->SetSelection(kBandUser);
        if (event.GetId() == ID_FREQ_HIGH)
          SetFreqHigh(static_cast<float>(freqHigh_->GetValue()));
        else
          SetFreqLow(static_cast<float>(freqLow_->GetValue()));
        break;
      }
      case ID_THRESH_HIGH: SetThreshHigh(threshHigh_->GetValue()); break;
      case ID_THRESH_LOW: SetThreshLow(threshLow_->GetValue()); break;
      case ID_PRESET: SetPreset(preset_->GetSelection()); break;
      default: break;
    }
  }
  // The notice is posted even when no condition is shown.
  Announce();
}

void ScoreRuleAtomPanel::Announce() { jex::widgets::PostChange(this, wxEVT_COMMAND_VALUE_CHANGED); }

void ScoreRuleAtomPanel::HideLabels() {
  for (wxWindow* label : labels_) label->Hide();
  Layout();
}

// Only the first label is checked because HideLabels hides them all together; with no labels the
// answer is false.
bool ScoreRuleAtomPanel::AreLabelsShown() const { return !labels_.empty() && labels_.front()->IsShown(); }

wxString ScoreRuleAtomPanel::GetChannelName() const {
  const int chosen = channel_->GetSelection();
  return chosen == wxNOT_FOUND ? wxString() : channel_->GetString(static_cast<unsigned>(chosen));
}

void ScoreRuleAtomPanel::SetBaselineValues(const ComplexArray& values) {
  if (!atom_) return;
  // The lock is held to the end of the function, across the whole store.
  cpMutexLocker locker(editLock_);
  atom_->SetBaselineValues(values);
}

void ScoreRuleAtomPanel::RefreshValues() {
  if (!atom_) return;
  // Value is formatted with "%f", six decimals.
  truthText_->SetLabel(atom_->GetTruth() ? "True" : "False");
  valueText_->SetLabel(wxString::Format("%f", atom_->GetValue()));
}
