// A rule built in the rule-set editor, tuned against a baseline recording in
// the OpenGL baseline view, then scoring the same signal live through the
// engine's epoch cycle.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/spinctrl.h>

#include <memory>

#include "app/engine/EngineDefaults.h"
#include "app/engine/EngineDoubles.h"
#include "app/engine/EngineState.h"
#include "app/engine/EpochCycle.h"
#include "core/widgets/FloatSpinCtrl.h"
#include "plot/pgl/pglAxis.h"
#include "plot/pgl/pglGLCanvas.h"
#include "plot/pgl/pglTimePlot.h"
#include "scoring/BandPreset.h"
#include "scoring/BaselineFixtures.h"
#include "scoring/GeneratedSignalFixtures.h"
#include "scoring/gui/BaselineProgressDialog.h"
#include "scoring/gui/ScoreRuleAtomPanel.h"
#include "scoring/gui/ScoreRuleAtomWithBaselinePanel.h"
#include "scoring/gui/ScoreRulePanel.h"
#include "scoring/gui/ScoreRuleSetPanel.h"
#include "support/GuiTest.h"
#include "support/ScreenshotChecks.h"
#include "support/TestPaths.h"

namespace {

using jex::test::PumpEvents;
using jex::test::PumpUntil;
using namespace baseline_fixture;

constexpr double kRate = 400.0;
constexpr double kAmplitude = 100.0;  // uV of the 2 Hz sine on EEG1
constexpr double kModulation = 0.3;   // its amplitude steps from window to window
const wxString kChannels[] = {"EEG1", "EEG2", "EMG"};

class BaselineViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(WriteApplicationBaseline(baseline_, 60, kRate, kAmplitude, 2.0, &why, kModulation)) << why;
    ApplyDefaultRules(state_.rules, kDefaultWakeOffDelay, 10.0);
    frame_ = new wxFrame(nullptr, wxID_ANY, "rules", wxPoint(0, 0), wxDefaultSize);
    editor_ = new ScoreRuleSetPanel(frame_, &state_.rules, kChannels, 3);
    frame_->SetClientSize(1280, 600);
    frame_->Show();
    PumpEvents();
  }
  void TearDown() override {
    frame_->Destroy();
    PumpEvents();
  }

  void Click(wxWindow* button) {
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
    PumpEvents();
  }
  void Pick(wxComboBox* box, int index) {
    box->SetSelection(index);
    wxCommandEvent picked(wxEVT_COMBOBOX, box->GetId());
    picked.SetEventObject(box);
    box->GetEventHandler()->ProcessEvent(picked);
  }
  ScoreRuleAtomWithBaselinePanel* Condition(size_t i = 0) { return editor_->GetRulePanel()->GetConditionPanel(i); }
  // A mouse event on the condition's canvas at a pixel.
  void Mouse(pgl_wxGLCanvas* canvas, wxEventType type, wxPoint at, bool leftHeld) {
    wxMouseEvent e(type);
    e.SetPosition(at);
    e.m_leftDown = leftHeld;
    e.SetEventObject(canvas);
    canvas->GetEventHandler()->ProcessEvent(e);
  }
  int PixelOfY(pglViewport* view, double y) {
    return static_cast<int>(view->GetHeight() - (y - view->GetBox().min.y) / view->GetYPerPixel());
  }

  // Epochs of the baseline's signals through the engine's epoch cycle.
  void ScoreLive(int epochs) {
    jex::test::TempDir dir;
    EDFFile file;
    ASSERT_TRUE(file.Open(dir.File("layout.edf"), true));
    ASSERT_TRUE(file.SetRecordDuration(10.0));
    EpochLayout layout;
    ASSERT_TRUE(ExperimentSignalSet(file, "1740", engine_test::FileChannels(kRate), &layout.signals));
    layout.channelCount = 3;
    layout.samplesPerEpoch = layout.signals.channel_samples[0];
    layout.samplePeriod = 1.0 / kRate;
    layout.epochLength = 10.0;
    cpHighTime now(1700000000, 0.0);
    state_.rules.SetClock([&] { return now; });
    EpochCycle cycle(state_, layout, file.MakeRecord(), nullptr, nullptr, nullptr, [&] { return now; });
    for (int e = 0; e < epochs; ++e) {
      for (int j = 0; j < layout.samplesPerEpoch; ++j) {
        const double t = e * 10.0 + j / kRate;
        cycle.OnSample(EegSample(kAmplitude, 2.0, t, kModulation));
        cycle.OnSample(Eeg2Sample(t));
        cycle.OnSample(EmgSample(t));
      }
      cycle.WaitForScoring();  // scored at its own end's time
      now = now + 10.0;
    }
    EXPECT_EQ(cycle.GetEpochCount(), epochs);
    state_.rules.SetClock(nullptr);
  }

  jex::test::TempDir dir_;
  std::string baseline_ = dir_.File("baseline.edf");
  EngineState state_;
  wxFrame* frame_ = nullptr;
  ScoreRuleSetPanel* editor_ = nullptr;
};

TEST_F(BaselineViewTest, ARuleTunedOnTheBaselineScoresTheSameSignalAsSleep) {
  editor_->SetBaselineFile(baseline_);
  Click(editor_->GetButton(ScoreRuleSetPanel::ID_CLEAR_RULES));
  Click(editor_->GetButton(ScoreRuleSetPanel::ID_ADD_RULE));
  ASSERT_EQ(state_.rules.GetRules().GetCount(), 1u);
  ScoreRule* rule = state_.rules.GetRules().Get(0);
  ScoreRulePanel* rulePanel = editor_->GetRulePanel();
  Pick(rulePanel->GetScoreBox(), 4);  // "sleep"
  EXPECT_EQ(rule->GetScore(), kScoreSleep);

  ScoreRuleAtomWithBaselinePanel* view = Condition();
  ScoreRuleAtomPanel* fields = view->GetAtomPanel();
  ScoreRuleAtom* atom = rule->GetAtom(0);
  ASSERT_EQ(view->GetAtom(), atom);
  EXPECT_EQ(fields->GetBaselineFile(), baseline_);
  EXPECT_EQ(fields->GetChannelName(), "EEG1");
  Pick(fields->GetPresetBox(), kBandDelta);
  fields->SetThreshHigh(1000.0);
  EXPECT_EQ(view->GetSmoothingCtrl()->GetValue(), 100);  // the condition's width

  // "View Band": 30 windows of the 2 Hz sine, each at about 2A/pi of its amplitude A.
  Click(view->GetViewBandButton());
  const ComplexArray& values = view->GetBaselineValues();
  ASSERT_EQ(values.GetCount(), 30u);
  for (uint32_t i = 0; i < 30; ++i) {
    const double expected = scoring_test::MeanAbsSine(WindowAmplitude(kAmplitude, kModulation, i));
    EXPECT_NEAR(values.Get(i).re, expected, 0.02 * expected) << i;
  }
  EXPECT_EQ(atom->GetBaselineValues().GetCount(), 30u);
  EXPECT_EQ(view->GetCurve().GetPointCount(), 30u);  // width 100 narrowed to the 30 there are
  EXPECT_FLOAT_EQ(view->GetCurve().GetLastPoint().x, 58.0f);

  // Width 1 draws the values themselves.
  view->GetSmoothingCtrl()->SetValue(1);
  view->ApplySmoothing();
  EXPECT_EQ(atom->GetSmoothingWidth(), 1);
  for (uint32_t i = 0; i < 30; ++i) EXPECT_DOUBLE_EQ(view->GetSmoothedValues().Get(i).re, values.Get(i).re);

  // Drag the low threshold line (at 0, the bottom of the fitted view) up to
  // about 55, through the curve's lower swings.
  pgl_wxGLCanvas* canvas = view->GetPlot()->GetCanvas();
  ASSERT_TRUE(PumpUntil([&] { return canvas->IsShownOnScreen() && canvas->GetViewport()->GetHeight() > 60; }));
  pglViewport* port = canvas->GetViewport();
  // A relayout (the float fields settle their width during their first
  // second on the screen) moves the canvas. The drag runs without events in
  // between, against the mapping the canvas last drew with, so the pixels
  // aimed at are the pixels the view reads.
  view->FitView();
  canvas->RenderNow();
  const wxPoint onLine(port->GetWidth() / 2, PixelOfY(port, 0.0));
  const wxPoint target(onLine.x + 20, PixelOfY(port, 55.0));
  Mouse(canvas, wxEVT_MOTION, onLine, false);
  Mouse(canvas, wxEVT_LEFT_DOWN, onLine, true);
  Mouse(canvas, wxEVT_MOTION, target, true);
  Mouse(canvas, wxEVT_LEFT_UP, target, false);
  const double dragged = port->PixelToWorldY(target.y + 4);
  PumpEvents();
  EXPECT_NEAR(atom->GetLowThreshold(), dragged, 1e-3);
  EXPECT_GT(atom->GetLowThreshold(), 45.0f);
  EXPECT_LT(atom->GetLowThreshold(), 60.0f);
  EXPECT_NEAR(fields->GetThreshLowCtrl()->GetValue(), dragged, 1e-3);
  EXPECT_NEAR(view->GetBand().GetFrom(), dragged, 1e-3);

  // A picture of the editor with the rule and its baseline view.
  editor_->RefreshValues();
  canvas->RenderNow();
  const std::string shot = jex::test::SaveScreenshot(editor_, "rule_set_editor_baseline");
  ASSERT_FALSE(shot.empty());
  EXPECT_TRUE(jex::test::IsPictureOf(shot, editor_));
  EXPECT_TRUE(jex::test::TextFieldsFit(rulePanel));  // the baseline's path may scroll in its field
  wxImage picture(shot, wxBITMAP_TYPE_PNG);
  ASSERT_TRUE(picture.IsOk());
  int red = 0, black = 0;
  const wxPoint at = canvas->GetScreenPosition() - editor_->GetScreenPosition();
  for (int y = 0; y < canvas->GetSize().y; ++y)
    for (int x = 0; x < canvas->GetSize().x; ++x) {
      const int px = at.x + x, py = at.y + y;
      if (px >= picture.GetWidth() || py >= picture.GetHeight()) continue;
      const int r = picture.GetRed(px, py), g = picture.GetGreen(px, py), b = picture.GetBlue(px, py);
      red += r > 200 && g < 60 && b < 60;
      black += r < 60 && g < 60 && b < 60;
    }
  EXPECT_GT(red, canvas->GetSize().x / 2);    // the dragged threshold line crosses the view
  EXPECT_GT(black, canvas->GetSize().x / 2);  // the curve and the zero line
  // No value label hides behind the range fields at the axis's ends.
  pgl_wxAxis* axis = view->GetPlot()->GetValueAxis();
  ASSERT_FALSE(axis->GetDrawnLabels().empty());
  for (const pgl_wxAxis::DrawnLabel& label : axis->GetDrawnLabels()) {
    EXPECT_FALSE(label.rect.Intersects(axis->GetLowerBox()->GetRect())) << label.value;
    EXPECT_FALSE(label.rect.Intersects(axis->GetUpperBox()->GetRect())) << label.value;
  }
  EXPECT_TRUE(jex::test::ChildrenFit(editor_));

  // The edited rule set scores the same signal, live, as sleep.
  ScoreLive(2);
  cpMutexLocker locker(state_.decisionMutex);
  EXPECT_EQ(state_.score, kScoreSleep);
  ASSERT_TRUE(state_.matchedRule.has_value());
  EXPECT_EQ(state_.matchedRule->name, "Rule");
  EXPECT_EQ(state_.motorDecision.load(), 1);
}

// The analysis's progress dialog offers Cancel; pressed, the next report
// stops the analysis (which then leaves the condition as it was).
TEST_F(BaselineViewTest, CancelInTheProgressDialogStopsTheAnalysis) {
  BaselineProgressDialog progress(frame_);
  EXPECT_TRUE(progress.Report(0, 60));
  wxProgressDialog* dialog = progress.GetDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(progress.Report(2, 60));
  wxWindow* cancel = dialog->FindWindow(wxID_CANCEL);
  ASSERT_NE(cancel, nullptr) << "the dialog offers Cancel";
  wxCommandEvent press(wxEVT_BUTTON, wxID_CANCEL);
  press.SetEventObject(cancel);
  cancel->GetEventHandler()->ProcessEvent(press);
  EXPECT_FALSE(progress.Report(4, 60));
  EXPECT_TRUE(progress.Cancelled());
}

TEST_F(BaselineViewTest, ABaselineThatCannotBeAnalysedIsReportedAndChangesNothing) {
  Click(editor_->GetButton(ScoreRuleSetPanel::ID_ADD_RULE));
  ScoreRuleAtomWithBaselinePanel* view = Condition();
  ScoreRuleAtom* atom = view->GetAtom();
  ASSERT_NE(atom, nullptr);
  ComplexArray earlier;
  earlier.Append({5, 0});
  atom->SetBaselineValues(earlier);
  view->SetAtom(atom);
  EXPECT_EQ(view->GetCurve().GetPointCount(), 1u);

  jex::test::MessageBoxRecorder boxes;
  Click(view->GetViewBandButton());  // no baseline file yet
  editor_->SetBaselineFile(baseline_);
  view->GetAtomPanel()->SetChannel(2);  // "EMG" is not sampled data in the application's file
  Click(view->GetViewBandButton());
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_NE(boxes.shown()[0].message.Find("Choose a baseline file"), wxNOT_FOUND);
  EXPECT_NE(boxes.shown()[1].message.Find("\"EMG\""), wxNOT_FOUND);
  EXPECT_EQ(boxes.shown()[1].caption, "View Band");
  EXPECT_EQ(atom->GetBaselineValues().GetCount(), 1u);
  EXPECT_EQ(view->GetCurve().GetPointCount(), 1u);
  EXPECT_EQ(view->GetBaselineValues().GetCount(), 1u);
}

}  // namespace
