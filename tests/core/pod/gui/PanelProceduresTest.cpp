// A window's procedures: the window stays responsive and shows that it is
// busy while one runs; nothing reaches it after a cancel or its end.
#include <atomic>
#include <wx/button.h>
#include <wx/stattext.h>

#include "core/pod/PodCancel.h"
#include "core/pod/gui/PanelProcedures.h"
#include "support/GuiTest.h"
#include "support/Wait.h"
#include "support/WidgetTest.h"

namespace {

// A window with procedures, as a device panel holds them.
class Holder : public wxPanel {
 public:
  explicit Holder(wxWindow* parent) : wxPanel(parent) {
    status = procedures.CreateStatusLine(this);
    section = new wxButton(this, wxID_ANY, "Section");
    procedures.AddRacingWindow(section);
  }
  wxStaticText* status = nullptr;
  wxButton* section = nullptr;
  PanelProcedures procedures{this, "test-panel"};
};

// Held until the test lets go or the procedure is cancelled; no clock.
struct Gate {
  std::atomic<bool> open{false};
  std::atomic<bool> entered{false};
  // On the worker: false when cancelled instead.
  bool Pass() {
    entered = true;
    while (!open.load())
      if (!PodPause(1)) return false;
    return true;
  }
};

class PanelProceduresTest : public jex::test::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    holder_ = new Holder(panel_);
  }
  // Runs a procedure held at the gate; its result goes to `delivered`.
  void RunHeld(const wxString& what, bool reading) {
    holder_->procedures.Run<int>(
        what,
        [this](const PanelProcedures::Context& context) {
          context.Progress("Halfway");
          return gate_.Pass() ? 7 : -1;
        },
        [this](const int& result) { delivered_ = result; }, reading);
  }
  Holder* holder_ = nullptr;
  Gate gate_;
  int delivered_ = 0;
};

TEST_F(PanelProceduresTest, TheWindowWorksAndShowsItIsBusyWhileAProcedureWaits) {
  std::vector<bool> busyChanges;
  holder_->procedures.onBusyChanged = [&](bool busy) { busyChanges.push_back(busy); };
  RunHeld("Reading the unit", true);
  EXPECT_TRUE(holder_->procedures.IsBusy());
  EXPECT_EQ(holder_->status->GetLabel(), "Reading the unit");
  EXPECT_FALSE(holder_->section->IsEnabled());

  // An event posted while the procedure is held is handled meanwhile.
  ASSERT_TRUE(jex::test::WaitUntil([&] { return gate_.entered.load(); }));
  bool handled = false;
  holder_->CallAfter([&] { handled = true; });
  ASSERT_TRUE(jex::test::PumpUntil([&] { return handled; }));
  EXPECT_EQ(holder_->status->GetLabel(), "Halfway");
  EXPECT_TRUE(holder_->procedures.IsBusy());
  EXPECT_EQ(delivered_, 0);

  gate_.open = true;
  ASSERT_TRUE(jex::test::PumpUntil([&] { return !holder_->procedures.IsBusy(); }));
  EXPECT_EQ(delivered_, 7);
  EXPECT_TRUE(holder_->section->IsEnabled());
  EXPECT_EQ(holder_->status->GetLabel(), "");
  EXPECT_EQ(busyChanges, (std::vector<bool>{true, false}));
}

TEST_F(PanelProceduresTest, ACancelEndsTheProcedureAndItsResultNeverArrives) {
  RunHeld("First", true);
  RunHeld("Queued", false);
  ASSERT_TRUE(jex::test::WaitUntil([&] { return gate_.entered.load(); }));
  holder_->procedures.Cancel();
  EXPECT_FALSE(holder_->procedures.IsBusy());
  EXPECT_TRUE(holder_->section->IsEnabled());
  EXPECT_EQ(holder_->status->GetLabel(), "");
  jex::test::PumpEvents();
  EXPECT_EQ(delivered_, 0);

  // The window goes on: the next procedure runs and reports.
  gate_.open = true;
  RunHeld("Next", false);
  EXPECT_TRUE(holder_->section->IsEnabled());  // not a reading one
  ASSERT_TRUE(jex::test::PumpUntil([&] { return !holder_->procedures.IsBusy(); }));
  EXPECT_EQ(delivered_, 7);
}

TEST_F(PanelProceduresTest, AWindowDestroyedMidProcedureHearsNothingMore) {
  RunHeld("Reading the unit", true);
  ASSERT_TRUE(jex::test::WaitUntil([&] { return gate_.entered.load(); }));
  holder_->Destroy();  // its procedures end with it; what they posted goes with it
  holder_ = nullptr;
  jex::test::PumpEvents();
  EXPECT_EQ(delivered_, 0);
}

}  // namespace
