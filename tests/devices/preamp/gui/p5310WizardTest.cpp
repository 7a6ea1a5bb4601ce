// The zeroing wizard over an emulated 5310's BIO channel: the mean of the
// values taken, the old offset kept until then, Cancel, and the refusals.
#include <gtest/gtest.h>

#include <numeric>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "devices/preamp/gui/PreampPanelTest.h"
#include "devices/preamp/gui/p5310_PreampZeroWizard.h"
#include "devices/preamp/gui/p5310_SimpleChannelPanel.h"

namespace {

using namespace preamptest;

class WizardTest : public Preamp5310PanelTest {
 protected:
  void SetUp() override {
    Preamp5310PanelTest::SetUp();
    // Channel 0 is a BIO channel that passes every sample on.
    p5310_channel_t bio = p5310_channel_type_presets()[2];
    bio.desired_sample_rate = 4;
    ASSERT_EQ(device_->SetChannel(0, bio), kPodOk);
    // Offset 2.0 is the old offset that every test expects to see either kept or added to.
    device_->SetPreampOffset(0, 2.0f);
    panel_ = new p5310_SimpleChannelPanel(frame_);
    panel_->SetDevice(device_.get());
    Settle();
    panel_->SetChannel(0);
    // The wizard and its zeroing page are the ones the panel built, not ones made here.
    wizard_ = panel_->GetWizardForTesting();
    page_ = wizard_->GetZeroingPageForTesting();
  }
  bool Changing(wxWizardPage* page) {
    // The event asks to move forward from page. ProcessEvent lets the wizard's handlers veto it,
    // and IsAllowed reports whether they did.
    wxWizardEvent event(wxEVT_WIZARD_PAGE_CHANGING, wizard_->GetId(), true, page);
    event.SetEventObject(wizard_);
    wizard_->GetEventHandler()->ProcessEvent(event);
    Settle();
    return event.IsAllowed();
  }

  p5310_SimpleChannelPanel* panel_ = nullptr;
  p5310_PreampZeroWizard* wizard_ = nullptr;
  p5310_ZeroingPreampWizardPage* page_ = nullptr;
};

TEST_F(WizardTest, EightValuesGiveTheirMeanAndStreamingStopsThroughTheDevice) {
  StreamRecorder values(*device_);
  unit().SetSampleCodes({40, 0, 0, 0});
  EXPECT_EQ(page_->GetCountLabelForTesting()->GetLabel(), "000 / 008 Samples");
  page_->Begin();
  EXPECT_EQ(page_->GetOffsetLabelForTesting()->GetLabel(), "Offset = -Calculating-");
  EXPECT_EQ(device_->GetPreampOffset(0), 2.0f);  // kept while measuring
  EXPECT_FALSE(Changing(page_));                 // the page holds the user
  // PumpUntil runs events until measuring ends, and Settle then lets the stream be switched off
  // before the checks.
  ASSERT_TRUE(PumpUntil([&] { return !page_->IsMeasuring(); }));
  Settle();  // the stream switched off

  // The new offset is the old 2.0 plus the mean of the first eight values the stream delivered.
  // Any values past eight do not count.
  const auto taken = values.Of(0);
  ASSERT_GE(taken.size(), 8u);
  const double mean = std::accumulate(taken.begin(), taken.begin() + 8, 0.0) / 8;
  EXPECT_FLOAT_EQ(device_->GetPreampOffset(0), static_cast<float>(2.0 + mean));
  EXPECT_EQ(page_->GetCountLabelForTesting()->GetLabel(), "008 / 008 Samples");
  EXPECT_EQ(page_->GetGaugeForTesting()->GetValue(), 8);
  // While the page measures, the label carries the channel's unit, nA for BIO; after SetChannel it
  // shows the bare number.
  EXPECT_EQ(page_->GetOffsetLabelForTesting()->GetLabel(), wxString::Format("Offset = %0.3f nA", 2.0 + mean));
  // Streaming was off before: switched off through the device, so that its
  // watchdog does not switch it on again.
  EXPECT_FALSE(device_->IsStreaming());
  EXPECT_FALSE(usb_.pod().IsStreaming());
  // With measuring over, the page no longer vetoes leaving.
  EXPECT_TRUE(Changing(page_));
  page_->SetChannel(0);
  EXPECT_EQ(page_->GetOffsetLabelForTesting()->GetLabel(), wxString::Format("Offset = %0.3f", 2.0 + mean));
}

TEST_F(WizardTest, CancelKeepsTheOldOffset) {
  // Streaming is on before Begin, and the silent unit keeps the measurement open until Cancel.
  device_->SetStreaming(true);
  unit().SetSilent(true);  // no value arrives
  page_->Begin();
  ASSERT_TRUE(page_->IsMeasuring());
  wxWizardEvent cancel(wxEVT_WIZARD_CANCEL, wizard_->GetId(), true, page_);
  cancel.SetEventObject(wizard_);
  // Cancel stops measuring at once, leaves the offset at 2.0, and leaves streaming on, as it was
  // found.
  wizard_->GetEventHandler()->ProcessEvent(cancel);
  EXPECT_FALSE(page_->IsMeasuring());
  EXPECT_EQ(device_->GetPreampOffset(0), 2.0f);
  EXPECT_EQ(page_->GetOffsetLabelForTesting()->GetLabel(), "Offset = 2.000");
  EXPECT_TRUE(device_->IsStreaming());  // it was streaming before
  unit().SetSilent(false);
}

TEST_F(WizardTest, RefusalsAreToldAndChangeNothing) {
  jex::test::MessageBoxRecorder boxes;
  // This wizard has no device, so its Begin is the first refusal.
  p5310_PreampZeroWizard loose(frame_);
  loose.GetZeroingPageForTesting()->Begin();
  Settle();
  // Channel 4 is out of range: the label shows Unknown at once, and Begin refuses it.
  page_->SetChannel(4);
  EXPECT_EQ(page_->GetOffsetLabelForTesting()->GetLabel(), "Offset = Unknown");
  page_->Begin();
  // Each Begin below is refused in turn: an EEG channel is not BIO, and a sample count of 0 is too
  // few.
  page_->SetChannel(1);  // an EEG channel
  page_->Begin();
  page_->SetChannel(0);
  page_->GetSampleCountForTesting()->SetValue(0);
  page_->Begin();
  // Four refusals give four message boxes, in order, each captioned "Message". None of them
  // touches the offset or starts streaming.
  ASSERT_EQ(boxes.shown().size(), 4u);
  EXPECT_EQ(boxes.shown()[0].message, "Error:  Unable to update a NULL 5310");
  EXPECT_EQ(boxes.shown()[1].message, "Error:  4 is not a valid channel");
  EXPECT_EQ(boxes.shown()[2].message, "Error:  Channel 1 is not a BIO channel");
  EXPECT_EQ(boxes.shown()[3].message, "Error:  Choose at least one sample");
  EXPECT_EQ(boxes.shown()[0].caption, "Message");
  EXPECT_EQ(device_->GetPreampOffset(0), 2.0f);
  EXPECT_FALSE(device_->IsStreaming());
}

TEST_F(WizardTest, MeasureOffsetRunsTheWizardFromItsFirstPage) {
  wxWizardPage* shown = nullptr;
  // The answer closes the wizard with wxID_CANCEL, first recording the page it was showing.
  ModalAnswer answer(wxID_CANCEL, [&](wxDialog* dialog) {
    auto* wizard = dynamic_cast<wxWizard*>(dialog);
    if (wizard) shown = wizard->GetCurrentPage();
  });
  Press(panel_, p5310_SimpleChannelPanel::kMeasureOffsetId);
  EXPECT_EQ(answer.Shown(), 1);
  // Measure Offset starts the wizard on its first page, not on the zeroing page.
  EXPECT_EQ(shown, wizard_->GetFirstPageForTesting());

  // The zeroing page as the user sees it.
  wizard_->ShowPage(page_);
  wizard_->Show();
  wizard_->SetSize(wxSize(420, 300));
  jex::test::PumpEvents();
  CheckScreenshot(wizard_, "p5310_zeroing_wizard", wxSize(300, 200));
  wizard_->Hide();
}

}  // namespace
