/*
 * Tests the widget library's dialogs and helpers: GenericDialog, wxWorkingMessage, CentreOnPanel,
 * AboutDialog, GetBitmapFromMemory and ForceRelayout. The fixture builds on WidgetTest's frame and
 * panel. Modal display goes through the jex::modal seam. ClickInModalLoop installs a handler that
 * really calls ShowModal and queues a button click to run inside that loop, and TearDown puts the
 * previous handler back.
 */
#include <wx/button.h>
#include <wx/display.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "core/widgets/AboutDialog.h"
#include "core/widgets/GenericDialog.h"
#include "core/widgets/GuiUtil.h"
#include "core/widgets/WidgetImages.h"
#include "core/widgets/WorkingMessage.h"
#include "platform/modal/ModalSeam.h"
#include "support/WidgetTest.h"

namespace {

class DialogsTest : public jex::test::WidgetTest {
 protected:
  void TearDown() override {
    jex::modal::SetShowModalHandler(previousModal_);
    WidgetTest::TearDown();
  }
  // Shows dialogs really modally and, once the modal loop runs, clicks the
  // button with `id` as a person would.
  void ClickInModalLoop(int id) {
    // The handler being replaced is kept in previousModal_, which TearDown installs again.
    previousModal_ = jex::modal::SetShowModalHandler([id](wxDialog* dialog) {
      // CallAfter defers the click until ShowModal's own event loop dispatches it, which is why
      // IsModal is already true there.
      dialog->CallAfter([dialog, id] {
        EXPECT_TRUE(dialog->IsModal());
        auto* button = wxDynamicCast(dialog->FindWindow(id), wxButton);
        ASSERT_NE(button, nullptr);
        wxCommandEvent click(wxEVT_BUTTON, id);
        Send(button, click);
      });
      // The handler's result is ShowModal's return value, the id the clicked button ends the loop
      // with.
      return dialog->ShowModal();
    });
  }
  static void Click(wxButton* button) {
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    Send(button, click);
  }

  jex::modal::ShowModalHandler previousModal_;
};

// ---- GenericDialog --------------------------------------------------------

TEST_F(DialogsTest, GenericDialogHostsOnePanelAndSizesToIt) {
  auto* dialog = new GenericDialog(frame_, wxID_ANY, "Set Viewport");
  auto* first = new wxPanel(frame_, wxID_ANY);
  first->SetMinSize(wxSize(200, 100));
  // SetPanel returns the panel it replaces, nullptr when there was none, and reparents the new
  // panel into the dialog.
  EXPECT_EQ(dialog->SetPanel(first), nullptr);
  EXPECT_EQ(first->GetParent(), dialog) << "moved into the dialog";
  dialog->AddButton(wxID_OK, "Ok");
  dialog->AddButton(wxID_CANCEL, "Cancel");
  const wxSize minimum = dialog->GetSizer()->GetMinSize();
  // The dialog is sized to its sizer's minimum plus 20 pixels in width and 30 in height, and the
  // minimum is at least the panel's 200 width.
  EXPECT_EQ(dialog->GetSize(), minimum + wxSize(20, 30));
  EXPECT_GE(minimum.x, 200);
  EXPECT_EQ(dialog->GetButton(wxID_OK)->GetName(), "button");

  auto* second = new wxPanel(dialog, wxID_ANY);
  EXPECT_EQ(dialog->SetPanel(second), first) << "the old panel is handed back, not destroyed";
  EXPECT_EQ(dialog->GetPanel(), second);
  first->Destroy();
  dialog->Destroy();
}

TEST_F(DialogsTest, GenericDialogButtonsEndTheModalLoopOrHide) {
  auto* dialog = new GenericDialog(frame_, wxID_ANY, "Edit Schedule Entry");
  dialog->SetPanel(new wxPanel(dialog, wxID_ANY, wxDefaultPosition, wxSize(120, 60)));
  dialog->AddButton(wxID_OK, "Ok");
  dialog->AddButton(42, "Other");

  // Both the standard OK id and the custom id 42 end the modal loop with their own id and leave
  // the dialog hidden.
  for (int id : {static_cast<int>(wxID_OK), 42}) {
    ClickInModalLoop(id);
    EXPECT_EQ(jex::modal::ShowModal(dialog), id);
    EXPECT_FALSE(dialog->IsShown());
  }

  // When the dialog is shown modelessly, the same button hides it and does not delete it.
  dialog->Show();
  jex::test::PumpEvents();
  Click(dialog->GetButton(42));
  EXPECT_FALSE(dialog->IsShown()) << "modeless: the click hides it";
  EXPECT_FALSE(dialog->IsBeingDeleted());
  dialog->Destroy();
}

// ---- wxWorkingMessage -----------------------------------------------------

TEST_F(DialogsTest, WorkingMessageDotsCycleOncePerTick) {
  auto* busy = new wxWorkingMessage("", frame_, wxID_ANY, "", "wxWorkingMessage");
  EXPECT_FALSE(busy->IsShown()) << "created hidden";
  busy->SetMessage("Retrieving Bias");
  EXPECT_EQ(busy->GetShownText(), "Retrieving Bias");

  // The timer only gives wxTimerEvent a source. Each tick builds the event by hand with id 0 and
  // processes it, so no real timer runs.
  wxTimer stand_in;
  auto tick = [&] {
    wxTimerEvent event(stand_in);
    event.SetId(0);
    busy->GetEventHandler()->ProcessEvent(event);
    return busy->GetShownText();
  };
  std::vector<wxString> shown;
  // The dots grow from one to four and then vanish, a cycle of five ticks: the sixth tick shows
  // one dot again.
  for (int i = 0; i < 6; ++i) shown.push_back(tick());
  EXPECT_EQ(shown, (std::vector<wxString>{"Retrieving Bias.", "Retrieving Bias..", "Retrieving Bias...",
                                          "Retrieving Bias....", "Retrieving Bias", "Retrieving Bias."}));

  // A new message resets the cycle, so it shows with no dots and the next tick adds one.
  busy->SetMessage("Retrieving Biasses");
  EXPECT_EQ(busy->GetShownText(), "Retrieving Biasses");
  EXPECT_EQ(tick(), "Retrieving Biasses.");

  // The frame is always wide enough for four dots.
  wxClientDC dc(busy);
  wxFont bold = busy->FindWindow("staticText")->GetFont();
  EXPECT_TRUE(bold.GetWeight() >= wxFONTWEIGHT_BOLD);
  dc.SetFont(bold);
  const wxSize extent = dc.GetTextExtent("Retrieving Biasses....");
  // The window is the bold extent of the message with four dots plus 20 pixels in each direction,
  // so the widest frame of the cycle fits.
  EXPECT_EQ(busy->GetSize(), extent + wxSize(20, 20));
  busy->Destroy();
}

TEST_F(DialogsTest, CentreOnPanelCentresTheMessage) {
  auto* busy = new wxWorkingMessage("Working", frame_);
  panel_->SetSize(10, 20, 300, 200);
  jex::test::PumpEvents();
  CentreOnPanel(panel_, busy);
  // The message is centred on the panel's screen rectangle: for a 300×200 panel, x is the panel's
  // left + (300 − width) / 2.
  const wxRect on = wxRect(panel_->GetScreenPosition(), panel_->GetSize());
  const wxSize size = busy->GetSize();
  EXPECT_EQ(busy->GetPosition(), wxPoint(on.x + (on.width - size.x) / 2, on.y + (on.height - size.y) / 2));

  // With no panel, the message is centred on the whole display instead.
  CentreOnPanel(nullptr, busy);
  const wxSize display = wxGetDisplaySize();
  EXPECT_EQ(busy->GetPosition(), wxPoint((display.x - size.x) / 2, (display.y - size.y) / 2));

  CentreOnPanel(panel_, nullptr);  // nothing to move
  busy->Destroy();
}

// ---- AboutDialog ----------------------------------------------------------

TEST_F(DialogsTest, AboutDialogShowsItsLinesAndHidesOnOk) {
  auto* about = new AboutDialog(frame_, "Sleep Deprivation", "1.10.2", "Mar  5 2024", "09:07:45", wxID_ANY, "About",
                                wxDefaultPosition, wxSize(640, 480), 0, "AboutDialog");
  // The build line is "Built: " followed by the date and the time, joined by one space.
  EXPECT_EQ(about->GetBuildLine(), "Built: Mar  5 2024 09:07:45");
  ASSERT_TRUE(about->GetLogo().IsOk());
  // The logo is given the size the dialog was created with, 640×480.
  EXPECT_EQ(about->GetLogo().GetSize(), wxSize(640, 480));
  auto* ok = wxDynamicCast(about->FindWindow(0), wxButton);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->GetLabel(), "OK");
  EXPECT_EQ(ok->GetPosition(), wxPoint(290, 425));

  about->Show();
  jex::test::PumpEvents();
  Click(ok);
  EXPECT_FALSE(about->IsShown());
  // OK only hid the dialog, so the same object can be shown again.
  about->Show();  // the same dialog again
  EXPECT_TRUE(about->IsShown());
  about->Destroy();
}

// ---- helpers --------------------------------------------------------------

class CountingLog : public wxLog {
 public:
  // Counts every record that reaches this target, whatever its level.
  int count = 0;

 protected:
  void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override { ++count; }
};

TEST_F(DialogsTest, BitmapsFromMemoryDecodeOrFailQuietly) {
  namespace img = jex::widgets::images;
  // With no type given the data is still decoded, here to a 16×16 image.
  EXPECT_EQ(GetBitmapFromMemory(img::tool_popout_png, img::tool_popout_png_size).GetSize(), wxSize(16, 16));
  EXPECT_EQ(GetBitmapFromMemory(img::shade_open_png, img::shade_open_png_size, wxBITMAP_TYPE_PNG).GetSize(),
            wxSize(9, 9));

  auto* counting = new CountingLog;
  // SetActiveTarget returns the old target without deleting it, so it can be put back and the
  // counter deleted by hand afterwards.
  wxLog* previous = wxLog::SetActiveTarget(counting);
  const unsigned char garbage[] = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
  EXPECT_FALSE(GetBitmapFromMemory(garbage, sizeof garbage).IsOk());
  // Unreadable bytes, a picture cut off after 100 bytes, and a null pointer with zero length each
  // give an invalid bitmap.
  EXPECT_FALSE(GetBitmapFromMemory(img::logo_png, 100).IsOk()) << "a truncated picture";
  EXPECT_FALSE(GetBitmapFromMemory(nullptr, 0).IsOk());
  // Flushing before the old target is restored makes any buffered message reach the counter.
  wxLog::FlushActive();
  wxLog::SetActiveTarget(previous);
  EXPECT_EQ(counting->count, 0) << "no message about unreadable data";
  delete counting;
}

TEST_F(DialogsTest, ForceRelayoutLaysOutAnewAndKeepsTheSize) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  panel_->SetSizer(sizer);
  panel_->SetSize(300, 200);
  jex::test::PumpEvents();
  auto* late = new wxStaticText(panel_, wxID_ANY, "added after layout");
  sizer->Add(new wxPanel(panel_, wxID_ANY, wxDefaultPosition, wxSize(10, 50)), 0);
  sizer->Add(late, 0);
  // The controls were added after the panel's first layout, so the new text still sits at y 0.
  EXPECT_EQ(late->GetPosition().y, 0) << "not laid out yet";
  ForceRelayout(panel_);
  // After relayout it sits below the 10×50 panel added before it, at y 50, and the panel keeps its
  // 300×200 size.
  EXPECT_EQ(late->GetPosition().y, 50);
  EXPECT_EQ(panel_->GetSize(), wxSize(300, 200));
}

}  // namespace
