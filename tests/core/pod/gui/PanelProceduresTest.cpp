// A window's procedures: the window stays responsive and shows that it is
// busy while one runs; nothing reaches it after a cancel or its end.
#include <atomic>
#include <optional>
#include <vector>
#include <wx/button.h>
#include <wx/stattext.h>

#include "core/pod/PodCancel.h"
#include "core/pod/gui/PanelProcedures.h"
#include "core/util/LogWriter.h"
#include "platform/modal/ModalSeam.h"
#include "support/FileBytes.h"
#include "support/TestPaths.h"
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
  void RunHeld(const wxString& what, bool reading, std::optional<bool> sends = std::nullopt) {
    holder_->procedures.Run<int>(
        what,
        [this](const PanelProcedures::Context& context) {
          context.Progress("Halfway");
          return gate_.Pass() ? 7 : -1;
        },
        [this](const int& result) { delivered_ = result; }, reading, sends);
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

// Whoever lets the unit go asks what it would cut short (what sends, not
// what reads; the running one with its progress) and may wait instead: a
// wait goes on from the event loop once the last result arrived, or once
// a cancel cut everything short, and at once when nothing runs.
TEST_F(PanelProceduresTest, WhatACancelWouldCutIsToldAndAWaitForIdleGoesOnAfterTheLastResult) {
  std::vector<std::string> ran;
  holder_->procedures.WhenIdle([&] { ran.push_back("idle at once"); });
  EXPECT_EQ(ran, std::vector<std::string>{"idle at once"});

  RunHeld("Setting Schedule", true, true);
  RunHeld("Reading the unit", true);
  RunHeld("Setting the speed", false);
  ASSERT_TRUE(jex::test::WaitUntil([&] { return gate_.entered.load(); }));
  ASSERT_TRUE(jex::test::PumpUntil([&] { return holder_->status->GetLabel() == "Halfway"; }));
  EXPECT_EQ(holder_->procedures.UnfinishedSends(),
            (std::vector<wxString>{"Setting Schedule (Halfway)", "Setting the speed"}));
  holder_->procedures.WhenIdle([&] { ran.push_back("after the last"); });
  gate_.open = true;
  ASSERT_TRUE(jex::test::PumpUntil([&] { return ran.size() == 2; }));
  EXPECT_FALSE(holder_->procedures.IsBusy());
  EXPECT_EQ(delivered_, 7);
  EXPECT_TRUE(holder_->procedures.UnfinishedSends().empty());

  gate_.open = false;
  RunHeld("Setting Schedule", true, true);
  holder_->procedures.WhenIdle([&] { ran.push_back("after a cancel"); });
  holder_->procedures.Cancel();
  EXPECT_EQ(ran.size(), 2u) << "ran inside the cancel";
  ASSERT_TRUE(jex::test::PumpUntil([&] { return ran.size() == 3; }));
  EXPECT_EQ(ran.back(), "after a cancel");
}

// A wait for what the window sends goes on once the last procedure that
// sends is done, while one that only reads still runs.
TEST_F(PanelProceduresTest, AWaitForWhatIsSentGoesOnWhileAReadingStillRuns) {
  holder_->procedures.Run<int>("Setting the speed", [](const PanelProcedures::Context&) { return 1; });
  RunHeld("Reading the unit", true);
  EXPECT_TRUE(holder_->procedures.IsSending());
  bool sent = false;
  holder_->procedures.WhenSent([&] { sent = true; });
  ASSERT_TRUE(jex::test::PumpUntil([&] { return sent; }));
  EXPECT_FALSE(holder_->procedures.IsSending());
  EXPECT_TRUE(holder_->procedures.IsBusy()) << "the reading is done";
  gate_.open = true;
  ASSERT_TRUE(jex::test::PumpUntil([&] { return !holder_->procedures.IsBusy(); }));
}

// What a result tells in a box is in the run log before the box opens, and
// the box opens once the result is delivered: whoever waits for the window
// goes on while it is open.
TEST_F(PanelProceduresTest, AResultsBoxIsLoggedAndHoldsUpNobodyWhoWaitsForTheWindow) {
  jex::test::TempDir dir;
  const std::string logPath = dir.File("run.log");
  LogWriter::Instance().AttachFile(std::fopen(logPath.c_str(), "w"));
  bool idle = false, sent = false;
  struct Open {
    wxString message;
    std::string log;
    bool busy = true;
    bool waitersWentOn = false;
  };
  std::vector<Open> boxes;
  const jex::modal::MessageBoxHandler before =
      jex::modal::SetMessageBoxHandler([&](const wxString& message, const wxString&, long, wxWindow*) -> int {
        Open open{message, jex::test::ReadFileBytes(logPath), holder_->procedures.IsBusy()};
        open.waitersWentOn = jex::test::PumpUntil([&] { return idle && sent; });
        boxes.push_back(open);
        return wxOK;
      });
  holder_->procedures.Run<int>(
      "Setting the clock", [](const PanelProcedures::Context&) { return 1; },
      [this](const int&) {
        holder_->procedures.Tell("clock set", "Message", wxOK, "The unit's clock was set.");
      });
  holder_->procedures.WhenIdle([&] { idle = true; });
  holder_->procedures.WhenSent([&] { sent = true; });
  ASSERT_TRUE(jex::test::PumpUntil([&] { return !boxes.empty(); }));
  jex::modal::SetMessageBoxHandler(before);
  LogWriter::Instance().Close();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].message, "clock set");
  EXPECT_NE(boxes[0].log.find("The unit's clock was set."), std::string::npos) << boxes[0].log;
  EXPECT_FALSE(boxes[0].busy);
  EXPECT_TRUE(boxes[0].waitersWentOn);
}

}  // namespace
