// The condition editor: one rule condition's channel, band edges (typed or
// taken from a named band) and thresholds, with its last value and truth.
// Every change is written into the condition at once, under the edit lock
// (the rule set's, which evaluation holds), and announced with
// wxEVT_COMMAND_VALUE_CHANGED (the panel's id) to the parent.
//
// The channel choices are the live acquisition channels: a condition's
// channel is always one of them. A baseline recording is matched to the
// chosen channel by name (GetChannelName) only when it is analysed.
#pragma once

#include <wx/panel.h>

#include <vector>

#include "core/dsp/ComplexArray.h"

class ScoreRuleAtom;
class cpMutex;
class wxComboBox;
class wxFloatSpinCtrl;
class wxStaticText;

class ScoreRuleAtomPanel : public wxPanel {
 public:
  static constexpr int kWindowId = 1;
  enum ControlId {
    ID_CHANNEL = 0,
    ID_FREQ_HIGH = 1,
    ID_FREQ_LOW = 2,
    ID_THRESH_HIGH = 3,
    ID_THRESH_LOW = 4,
    ID_PRESET = 5,
  };

  explicit ScoreRuleAtomPanel(wxWindow* parent, const wxString& name = "ScoreRuleAtomPanel",
                              const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);
  ~ScoreRuleAtomPanel() override;

  // Shows a condition (not owned) and enables the panel; null disables it.
  void SetAtom(ScoreRuleAtom* atom);
  ScoreRuleAtom* GetAtom() const { return atom_; }
  // The lock every change of the condition is made under; null: none.
  void SetEditLock(cpMutex* lock) { editLock_ = lock; }
  cpMutex* GetEditLock() const { return editLock_; }

  // The channel choices, in channel order (null: none).
  void SetChannelNames(const wxString* names, int count);

  // Each does nothing while no condition is shown; the control follows.
  // A channel without a choice is refused.
  void SetChannel(int index);
  // A band edge change makes the condition rebuild its band mask.
  void SetFreqLow(double hz);
  void SetFreqHigh(double hz);
  void SetThreshLow(double value);
  void SetThreshHigh(double value);
  // A named band (BandPreset): both edges for every band but "User".
  void SetPreset(int index);

  // Hides the column labels (every condition editor but the first).
  void HideLabels();
  bool AreLabelsShown() const;
  // The chosen channel's name.
  wxString GetChannelName() const;
  // Stores baseline values in the shown condition.
  void SetBaselineValues(const ComplexArray& values);
  void SetBaselineFile(const wxString& path) { baselineFile_ = path; }
  wxString GetBaselineFile() const { return baselineFile_; }
  // Shows the condition's last value ("%f") and truth ("True"/"False").
  void RefreshValues();

  wxComboBox* GetChannelBox() const { return channel_; }
  wxComboBox* GetPresetBox() const { return preset_; }
  wxFloatSpinCtrl* GetFreqLowCtrl() const { return freqLow_; }
  wxFloatSpinCtrl* GetFreqHighCtrl() const { return freqHigh_; }
  wxFloatSpinCtrl* GetThreshLowCtrl() const { return threshLow_; }
  wxFloatSpinCtrl* GetThreshHighCtrl() const { return threshHigh_; }
  wxStaticText* GetValueText() const { return valueText_; }
  wxStaticText* GetTruthText() const { return truthText_; }

 private:
  void OnChange(wxCommandEvent& event);
  // The fields wrap onto a second line when the panel is narrow: its
  // height follows the width it is given.
  void OnSize(wxSizeEvent& event);
  // One setting of the condition, under the edit lock; the control follows.
  void WriteSetting(void (ScoreRuleAtom::*set)(float), wxFloatSpinCtrl* control, double value);
  void ShowChannel();
  void Announce();

  ScoreRuleAtom* atom_ = nullptr;
  cpMutex* editLock_ = nullptr;
  wxString baselineFile_;
  int channelCount_ = 0;
  wxComboBox* channel_;
  wxFloatSpinCtrl* freqLow_;
  wxFloatSpinCtrl* freqHigh_;
  wxComboBox* preset_;
  wxFloatSpinCtrl* threshLow_;
  wxFloatSpinCtrl* threshHigh_;
  wxStaticText* valueText_;
  wxStaticText* truthText_;
  std::vector<wxWindow*> labels_;
};
