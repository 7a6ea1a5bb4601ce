// Starting and ending an experiment in the main window with units that stop
// answering: the start and the end wait for the units on the window's
// worker, never on the window's thread (the waited pod calls made there are
// counted by the pod layer). Meanwhile the window answers, says what it is
// doing and refuses what would race; a close asked meanwhile is carried out
// once the start or end is done, with the last record written.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/weakref.h>

#include "app/engine/ExperimentEngine.h"
#include "app/engine/PodUnits.h"
#include "app/gui/DialogTestSupport.h"
#include "app/gui/SleepDepFrame.h"
#include "core/io/FTDI_IOConnection.h"
#include "core/pod/PodWaitWatch.h"
#include "devices/EmulatedPods.h"
#include "platform/modal/ModalSeam.h"
#include "storage/edf/EDFFile.h"
#include "support/GuiTest.h"
#include "support/TestPaths.h"
#include "support/Wait.h"
#include "units/Rotavex.h"
#include "units/Tamsel1740.h"

namespace {

using devicetest::EmulatedPodOnUsb;
using devicetest::PodKind;
using namespace dialogtest;
using jex::test::PumpUntil;

// Only an answer ends a wait on a held unit: far beyond any test's patience.
constexpr int kHeldReplyWaitMs = 120000;

class ExperimentCourseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new SleepDep_wxFrame();
    frame_->Show();
    jex::test::PumpEvents();
    PodWaitWatch::Clear();
    PodWaitWatch::WatchThread(std::this_thread::get_id());
  }
  void TearDown() override {
    PodWaitWatch::WatchThread(std::thread::id());
    if (frame_) {
      WaitForCourse(frame_);
      frame_->Destroy();
    }
    jex::test::PumpEvents();
  }
  ExperimentEngine& Engine() { return frame_->GetEngine(); }

  // The 5730 at 400 Hz; a held unit's waits last until it is let go.
  std::unique_ptr<AcquisitionUnit> OpenMouse(EmulatedPodOnUsb& pod) {
    const FTDI_ConnectionSettings& settings = settings_.emplace_back(pod.Settings(Tamsel1740::kBaudRate));
    auto device = MakePodDevice<Tamsel1740>(std::make_unique<FTDI_IOConnection>(&settings));
    EXPECT_EQ(device->SetConfig(4000, 0, 10000, 0, 400), kPodOk);
    device->GetPacketEngine()->replyTimeout = kHeldReplyWaitMs;
    device->GetPacketEngine()->retries = 0;
    return MakeAcquisitionUnit(std::move(device));
  }
  std::unique_ptr<DeprivationUnit> OpenRotor(EmulatedPodOnUsb& pod) {
    std::string error;
    std::unique_ptr<DeprivationUnit> unit = OpenDeprivationUnit(pod.serial, &error);
    EXPECT_TRUE(unit) << error;
    return unit;
  }
  // The units as the dialog hands them over (opened on its slots' workers,
  // so the test's own waits are not counted).
  ExperimentSetup Setup(EmulatedPodOnUsb& mouse, EmulatedPodOnUsb* rotor, const std::string& file) {
    PodWaitWatch::WatchThread(std::thread::id());
    struct Watch {
      ~Watch() { PodWaitWatch::WatchThread(std::this_thread::get_id()); }
    } watchAgain;
    ExperimentSetup setup;
    setup.acquisition = OpenMouse(mouse);
    if (rotor) setup.deprivation = OpenRotor(*rotor);
    setup.filePath = dir_.File(file);
    setup.epochLength = 1.0;
    return setup;
  }

  // An event posted now is handled while the start or end still runs; the
  // window says what it does and the commands that would race are off.
  void ExpectAnsweringWhile(const wxString& text) {
    bool handled = false, busy = false;
    wxString shown;
    wxTheApp->CallAfter([&] {
      handled = true;
      busy = frame_->IsStartingOrEnding();
      shown = frame_->GetStatusBar()->GetStatusText();
    });
    ASSERT_TRUE(PumpUntil([&] { return handled; }, 120000));
    EXPECT_TRUE(busy) << "the window waited for the unit";
    EXPECT_EQ(shown, text);
    for (int id : {frame::kNewExperimentId, frame::kEndExperimentId, frame::kPlayBackId})
      EXPECT_FALSE(frame_->GetMenuBar()->IsEnabled(id)) << id;
    for (int id : {frame::kNewExperimentId, frame::kRecordId, frame::kStopId})
      EXPECT_FALSE(frame_->GetWindows().toolBar->GetToolEnabled(id)) << id;
    EXPECT_FALSE(frame_->GetWindows().deprivationPage->IsEnabled());
    // A command that comes through all the same changes nothing.
    jex::test::MessageBoxRecorder boxes;
    for (int id : {frame::kNewExperimentId, frame::kPlayBackId, frame::kRecordId})
      MenuCommand(static_cast<wxWindow*>(frame_), id);
    EXPECT_TRUE(boxes.shown().empty());
  }
  void ExpectIdle() {
    EXPECT_FALSE(frame_->IsStartingOrEnding());
    EXPECT_EQ(frame_->GetStatusBar()->GetStatusText(), "");
    EXPECT_TRUE(frame_->GetMenuBar()->IsEnabled(frame::kNewExperimentId));
    EXPECT_TRUE(frame_->GetWindows().toolBar->GetToolEnabled(frame::kRecordId));
    EXPECT_TRUE(frame_->GetWindows().deprivationPage->IsEnabled());
  }
  static void ExpectNoWaitOnTheWindowsThread() {
    for (const PodWaitRecord& wait : PodWaitWatch::Records())
      ADD_FAILURE() << "the window's thread waited for the reply to command " << wait.commandId;
  }
  static int64_t Records(const std::string& path) {
    EDFFile file;
    return file.Open(path, false) ? file.GetRecordCount() : -1;
  }

  jex::test::TempDir dir_;
  std::deque<FTDI_ConnectionSettings> settings_;
  SleepDep_wxFrame* frame_ = nullptr;
};

TEST_F(ExperimentCourseTest, UnitsThatFallSilentAtOkOrAtEndLeaveTheWindowAnswering) {
  EmulatedPodOnUsb mouse(PodKind::k5730);
  {
    SCOPED_TRACE("OK with a 5730 that has fallen silent");
    ExperimentSetup setup = Setup(mouse, nullptr, "first.edf");
    mouse.emulated->Hold(true);
    frame_->StartExperiment(setup);
    ExpectAnsweringWhile("Starting the experiment...");
    EXPECT_FALSE(frame_->GetWindows().acquisitionPage->IsEnabled());
    mouse.emulated->Hold(false);
    ASSERT_TRUE(WaitForCourse(frame_));
    ExpectIdle();
    ASSERT_TRUE(Engine().IsRunning());
    ASSERT_TRUE(frame_->StartRecording());
    EXPECT_TRUE(frame_->GetDisplayTimer().IsRunning());
    ASSERT_TRUE(PumpUntil([&] { return Engine().GetEpochCount().value_or(0) >= 1; }, 60000));
  }
  {
    SCOPED_TRACE("End with a 5730 that falls silent");
    mouse.emulated->Hold(true);
    MenuCommand(static_cast<wxWindow*>(frame_), frame::kEndExperimentId);
    ExpectAnsweringWhile("Ending the experiment...");
    EXPECT_FALSE(frame_->GetDisplayTimer().IsRunning());
    mouse.emulated->Hold(false);
    ASSERT_TRUE(WaitForCourse(frame_));
    ExpectIdle();
    EXPECT_FALSE(Engine().IsRunning());
    EXPECT_FALSE(mouse.usb->IsOpen()) << "the 5730 is released";
    // The epoch, and the last, partial record when samples came after it.
    EXPECT_GE(Records(dir_.File("first.edf")), 1);
  }
  {
    SCOPED_TRACE("End with a silent 5790");
    EmulatedPodOnUsb rotor(PodKind::k5790);
    ExperimentSetup setup = Setup(mouse, &rotor, "second.edf");
    ASSERT_TRUE(StartAndWait(frame_, setup));
    ASSERT_TRUE(Engine().HasDeprivationUnit());
    rotor.deprivation->SetSilent(true);
    rotor.emulated->ClearReceived();
    MenuCommand(frame_, frame::kEndExperimentId);
    ExpectIdle();
    EXPECT_FALSE(Engine().IsRunning());
    EXPECT_GE(rotor.emulated->CountReceived("SetMotorState"), 1) << "the motor-off went out";
    EXPECT_FALSE(rotor.usb->IsOpen());
    EXPECT_FALSE(mouse.usb->IsOpen());
    EXPECT_EQ(Records(dir_.File("second.edf")), 0) << "recording was never on: a header and no record";
  }
  ExpectNoWaitOnTheWindowsThread();
}

// New, End, New again, End, as a user goes through a day; then the window
// closed while an experiment starts (asked first) and while one ends (the
// close that cannot be refused, as at a signal): each close is carried out
// once the start or end is done, the last record written, the units released.
TEST_F(ExperimentCourseTest, ExperimentsInARowAndClosingWhileStartingOrEnding) {
  EmulatedPodOnUsb mouse(PodKind::k5730);
  EmulatedPodOnUsb rotor(PodKind::k5790);
  for (const char* file : {"one.edf", "two.edf"}) {
    SCOPED_TRACE(file);
    ExperimentSetup setup = Setup(mouse, &rotor, file);
    ASSERT_TRUE(StartAndWait(frame_, setup));
    ExpectIdle();
    EXPECT_TRUE(frame_->GetWindows().connectionText->GetLabel().StartsWith("Connect To:"));
    ASSERT_TRUE(frame_->StartRecording());
    ASSERT_TRUE(PumpUntil([&] { return Engine().GetEpochCount().value_or(0) >= 1; }, 60000));
    MenuCommand(frame_, frame::kEndExperimentId);
    ExpectIdle();
    EXPECT_EQ(frame_->GetWindows().connectionText->GetLabel(), "Unconnected");
    EXPECT_FALSE(mouse.usb->IsOpen());
    EXPECT_FALSE(rotor.usb->IsOpen());
    EXPECT_GE(Records(dir_.File(file)), 2);
  }

  {
    SCOPED_TRACE("closed while starting");
    ExperimentSetup setup = Setup(mouse, &rotor, "closed_starting.edf");
    mouse.emulated->Hold(true);
    frame_->StartExperiment(setup);
    wxWeakRef<SleepDep_wxFrame> closing(frame_);
    {
      jex::test::MessageBoxRecorder yes(wxYES);
      frame_->Close();
      ASSERT_EQ(yes.shown().size(), 1u);
      EXPECT_EQ(yes.shown().front().message, "End the running experiment?");
    }
    ExpectAnsweringWhile("Starting the experiment...");
    EXPECT_TRUE(closing) << "the window waits for the start, without waiting on its thread";
    mouse.emulated->Hold(false);
    frame_ = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return !closing; }, 120000));
    EXPECT_FALSE(mouse.usb->IsOpen());
    EXPECT_FALSE(rotor.usb->IsOpen());
    EXPECT_EQ(rotor.deprivation->GetMotor().state, 0);
    EXPECT_EQ(Records(dir_.File("closed_starting.edf")), 0) << "never recorded: a header and no record";
  }

  {
    SCOPED_TRACE("closed while ending");
    frame_ = new SleepDep_wxFrame();
    frame_->Show();
    ExperimentSetup setup = Setup(mouse, &rotor, "closed_ending.edf");
    ASSERT_TRUE(StartAndWait(frame_, setup));
    ASSERT_TRUE(frame_->StartRecording());
    ASSERT_TRUE(PumpUntil([&] { return Engine().GetEpochCount().value_or(0) >= 1; }, 60000));
    mouse.emulated->Hold(true);
    MenuCommand(static_cast<wxWindow*>(frame_), frame::kEndExperimentId);
    wxWeakRef<SleepDep_wxFrame> closing(frame_);
    jex::test::MessageBoxRecorder none;
    frame_->Close(true);
    ExpectAnsweringWhile("Ending the experiment...");
    EXPECT_TRUE(closing);
    mouse.emulated->Hold(false);
    frame_ = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return !closing; }, 120000));
    EXPECT_TRUE(none.shown().empty());
    EXPECT_FALSE(mouse.usb->IsOpen());
    EXPECT_FALSE(rotor.usb->IsOpen());
    EXPECT_GE(Records(dir_.File("closed_ending.edf")), 1);
  }
  ExpectNoWaitOnTheWindowsThread();
}

}  // namespace
