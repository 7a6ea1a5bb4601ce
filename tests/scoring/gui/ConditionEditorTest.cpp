// The condition editor writing into a live condition.
#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/util/cpMutex.h"
#include "core/widgets/FloatSpinCtrl.h"
#include "core/widgets/WidgetEvents.h"
#include "scoring/BandPreset.h"
#include "scoring/GeneratedSignalFixtures.h"
#include "scoring/ScoreRuleAtom.h"
#include "scoring/gui/ScoreRuleAtomPanel.h"
#include "support/WidgetTest.h"

namespace {

// Index 1 shows as "EEG2", and index 3 or higher lies past these three names, which the last test
// relies on.
const wxString kChannels[] = {"EEG1", "EEG2", "EMG"};

class ConditionEditorTest : public jex::test::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    editor_ = new ScoreRuleAtomPanel(panel_);
    editor_->SetChannelNames(kChannels, 3);
    // Every value-changed event the editor sends from here on is recorded, so each test can count
    // its edits with CountSeen.
    Watch(wxEVT_COMMAND_VALUE_CHANGED);
  }
  // Types a value into a spin control and presses Enter, as the user does.
  void Type(wxFloatSpinCtrl* control, const wxString& text) {
    // ChangeValue puts the text in without a text event, so only the Enter sent next makes the
    // control take the value, as a typing user does.
    control->GetTextCtrl()->ChangeValue(text);
    wxCommandEvent enter(wxEVT_TEXT_ENTER, control->GetTextCtrl()->GetId());
    Send(control->GetTextCtrl(), enter);
    jex::test::PumpEvents();
  }
  // Picks an item of a combo box, as the user does.
  void Pick(wxComboBox* box, int index) {
    // SetSelection alone sends no event, so the pick is sent by hand with the index also set on
    // the event.
    box->SetSelection(index);
    wxCommandEvent picked(wxEVT_COMBOBOX, box->GetId());
    picked.SetInt(index);
    Send(box, picked);
  }

  ScoreRuleAtomPanel* editor_ = nullptr;
};

TEST_F(ConditionEditorTest, TypedEdgesMakeTheBandTheUsersAndAPresetSetsBothEdges) {
  // Channel 1, band edges 0.5 to 4.0 Hz, thresholds 0 to 25.
  ScoreRuleAtom atom(1, 0.5f, 4.0f, 0.0f, 25.0f);
  atom.SetPreset(kBandDelta);
  editor_->SetAtom(&atom);
  EXPECT_EQ(editor_->GetId(), 1);
  EXPECT_EQ(editor_->GetChannelName(), "EEG2");
  EXPECT_EQ(editor_->GetPresetBox()->GetValue(), "Delta");
  EXPECT_EQ(editor_->GetFreqHighCtrl()->GetTextCtrl()->GetValue(), "4.000");

  Type(editor_->GetFreqLowCtrl(), "1.5");
  EXPECT_FLOAT_EQ(atom.GetLowFrequency(), 1.5f);
  EXPECT_EQ(atom.GetPreset(), kBandUser);
  EXPECT_EQ(editor_->GetPresetBox()->GetValue(), "User");
  // The typed edge sends exactly one event, even though it also turns the preset to User.
  EXPECT_EQ(CountSeen(wxEVT_COMMAND_VALUE_CHANGED), 1u);
  EXPECT_EQ(seen_.back().id, ScoreRuleAtomPanel::kWindowId);

  Pick(editor_->GetPresetBox(), kBandTheta);
  EXPECT_FLOAT_EQ(atom.GetLowFrequency(), 5.0f);
  EXPECT_FLOAT_EQ(atom.GetHighFrequency(), 7.0f);
  EXPECT_EQ(atom.GetPreset(), kBandTheta);
  EXPECT_EQ(editor_->GetFreqLowCtrl()->GetTextCtrl()->GetValue(), "5.000");
  EXPECT_EQ(editor_->GetFreqHighCtrl()->GetTextCtrl()->GetValue(), "7.000");
  // "User" keeps the edges.
  Pick(editor_->GetPresetBox(), kBandUser);
  EXPECT_FLOAT_EQ(atom.GetHighFrequency(), 7.0f);
  EXPECT_EQ(atom.GetPreset(), kBandUser);

  Type(editor_->GetThreshHighCtrl(), "40");
  Type(editor_->GetThreshLowCtrl(), "2.25");
  EXPECT_FLOAT_EQ(atom.GetHighThreshold(), 40.0f);
  EXPECT_FLOAT_EQ(atom.GetLowThreshold(), 2.25f);
  Pick(editor_->GetChannelBox(), 2);
  EXPECT_EQ(atom.GetChannel(), 2);
  // One event per edit: the typed edge, the Theta and User picks, the two thresholds and the
  // channel make 6.
  EXPECT_EQ(CountSeen(wxEVT_COMMAND_VALUE_CHANGED), 6u);
}

TEST_F(ConditionEditorTest, AnEdgeChangeRebuildsTheMaskAndAThresholdChangeDoesNot) {
  ScoreRuleAtom atom(0, 0.5f, 4.0f, 0.0f, 1000.0f);
  editor_->SetAtom(&atom);
  // A 2 Hz sine of amplitude 100; its mean absolute value is 2A/pi, about 63.7, which the delta
  // band should read within 1.
  ComplexArray spectrum = scoring_test::SineSpectrum(100.0, 2.0, 400.0, 10.0);
  atom.Evaluate(spectrum, 0.1f);
  const double delta = atom.GetValue();
  EXPECT_NEAR(delta, scoring_test::MeanAbsSine(100.0), 1.0);
  const uint32_t builds = atom.GetRebuildCountForTesting();

  Type(editor_->GetThreshLowCtrl(), "10");
  atom.Evaluate(spectrum, 0.1f);
  // A threshold change alone leaves the band's mask as it was.
  EXPECT_EQ(atom.GetRebuildCountForTesting(), builds);

  Type(editor_->GetFreqLowCtrl(), "8");
  Type(editor_->GetFreqHighCtrl(), "13");
  atom.Evaluate(spectrum, 0.1f);
  // Two typed edges, yet one rebuild: the mask is rebuilt once, at the next Evaluate.
  EXPECT_EQ(atom.GetRebuildCountForTesting(), builds + 1);
  EXPECT_LT(atom.GetValue(), delta / 10);  // the 2 Hz sine is out of the new band
}

TEST_F(ConditionEditorTest, ReadOutsChannelsAndNoCondition) {
  // With no condition set, the editor is disabled.
  EXPECT_FALSE(editor_->IsEnabled());
  editor_->RefreshValues();  // nothing shown: nothing to read
  EXPECT_EQ(editor_->GetValueText()->GetLabel(), " ");

  ScoreRuleAtom atom(0, 0.5f, 4.0f, 10.0f, 1000.0f);
  editor_->SetAtom(&atom);
  EXPECT_TRUE(editor_->IsEnabled());
  ComplexArray spectrum = scoring_test::SineSpectrum(100.0, 2.0, 400.0, 10.0);
  atom.Evaluate(spectrum, 0.1f);
  editor_->RefreshValues();
  // The value, about 63.7, lies between the thresholds 10 and 1000, so the condition reads True.
  EXPECT_EQ(editor_->GetTruthText()->GetLabel(), "True");
  EXPECT_EQ(editor_->GetValueText()->GetLabel(), wxString::Format("%f", atom.GetValue()));
  // "%f" always prints six decimals.
  EXPECT_EQ(editor_->GetValueText()->GetLabel().AfterFirst('.').length(), 6u);

  // A condition on a channel the choices do not hold shows none chosen, and
  // a choice past the live channels is refused.
  ScoreRuleAtom far(4, 0.0f, 10.0f, 0.0f, 1.0f);
  editor_->SetAtom(&far);
  EXPECT_EQ(editor_->GetChannelName(), "");
  // Index 3 is past the three names, so it is refused and the condition keeps channel 4.
  editor_->SetChannel(3);
  EXPECT_EQ(far.GetChannel(), 4);
  editor_->SetChannel(1);
  EXPECT_EQ(far.GetChannel(), 1);
  EXPECT_EQ(editor_->GetChannelName(), "EEG2");

  // Changes go through the edit lock and release it.
  cpMutex lock;
  editor_->SetEditLock(&lock);
  editor_->SetThreshHigh(5.0);
  // A count of zero after the change shows the lock was taken and released.
  EXPECT_EQ(lock.GetLockCount(), 0);
  EXPECT_FLOAT_EQ(far.GetHighThreshold(), 5.0f);

  editor_->SetAtom(nullptr);
  EXPECT_FALSE(editor_->IsEnabled());
  // With no condition set, the change has nowhere to go, so the earlier condition keeps its low
  // edge of 0.
  editor_->SetFreqLow(3.0);  // nothing shown: nothing changes
  EXPECT_FLOAT_EQ(far.GetLowFrequency(), 0.0f);
}

}  // namespace
