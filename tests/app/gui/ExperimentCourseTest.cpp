// Starting and ending an experiment in the main window with units that stop
// answering: the start and the end wait for the units on the window's
// worker, never on the window's thread (the waited pod calls made there are
// counted by the pod layer). Meanwhile the window answers, says what it is
// doing and refuses what would race; a close asked meanwhile is carried out
// once the start or end is done, with the last record written, and once no
// pop-up is open over the window. An answer to "End the running experiment?"
// applies to what runs when it is given.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <wx/menu.h>
#include <wx/spinctrl.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "app/engine/ExperimentEngine.h"
#include "app/engine/PodUnits.h"
#include "app/gui/DialogTestSupport.h"
#include "app/gui/NewExperimentDialog.h"
#include "app/gui/SleepDepFrame.h"
#include "app/gui/UnitSlot.h"
#include "core/io/FTDI_IOConnection.h"
#include "core/io/gui/FTDI_USB_ConnectionList.h"
#include "core/pod/PodWaitWatch.h"
#include "core/util/LogWriter.h"
#include "core/widgets/AboutDialog.h"
#include "core/widgets/FilePickers.h"
#include "core/widgets/FloatSpinCtrl.h"
#include "devices/EmulatedPods.h"
#include "platform/modal/ModalSeam.h"
#include "plot/plot2d/DefaultPlotter.h"
#include "storage/edf/EDFFile.h"
#include "storage/edf/gui/EDFSettingsPanel.h"
#include "support/FileBytes.h"
#include "support/GuiTest.h"
#include "support/TestPaths.h"
#include "support/Wait.h"
#include "units/Rotavex.h"
#include "units/Tamsel1740.h"
#include "video/VideoCaptureSettings.h"
#include "video/VideoDevices.h"
#include "video/VideoFileNames.h"
#include "video/gui/VideoCaptureSettingsPanel.h"
#include "video/gui/VideoPreviewCapturePlayCtrl.h"

namespace {

using devicetest::EmulatedPodOnUsb;
using devicetest::PodKind;
using namespace dialogtest;
using jex::test::PumpUntil;

// Only an answer ends a wait on a held unit: far beyond any test's patience.
constexpr int kHeldReplyWaitMs = 120000;

// Emulated cameras while it lives; then as many as the environment asks for.
class EmulatedCameras {
 public:
  explicit EmulatedCameras(int count) { jex::video::SetEmulatedCameraCountForTesting(count); }
  ~EmulatedCameras() { jex::video::SetEmulatedCameraCountForTesting(-1); }
  EmulatedCameras(const EmulatedCameras&) = delete;
  EmulatedCameras& operator=(const EmulatedCameras&) = delete;
};

// A capture in parts, "<base>.avi.multi", or into one file, "<base>.avi",
// from the last camera (or none chosen).
VideoCaptureSettings CaptureInto(const std::string& base, bool fromCamera, bool multiPart = true) {
  VideoCaptureSettings video;
  video.sourceIndex = fromCamera ? static_cast<int>(jex::video::ListVideoInputs().size()) - 1 : -1;
  video.compressorIndex = jex::video::PreferredCompressor(jex::video::ListVideoCompressors());
  video.fileName = base + (multiPart ? ".avi.multi" : ".avi");
  video.multipleFiles = multiPart;
  video.width = 320;
  video.height = 240;
  return video;
}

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
    wxRightClickMenuHandler::SetPopupHandler(nullptr);
    PodWaitWatch::WatchThread(std::thread::id());
    if (frame_) {
      WaitForCourse(frame_);
      frame_->Destroy();
    }
    jex::test::PumpEvents();
  }
  ExperimentEngine& Engine() { return frame_->GetEngine(); }
  // A new main window when a row before closed the last one.
  void ShowAWindowIfGone() {
    if (frame_) return;
    frame_ = new SleepDep_wxFrame();
    frame_->Show();
  }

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
  ExperimentSetup SetupOn(EmulatedPodOnUsb& mouse, EmulatedPodOnUsb* rotor, const std::string& file) {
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
  // Until `epochs` more epochs have ended with recording on (call it once
  // recording is on): each of them is a record of the file.
  bool WaitForRecordedEpochs(int64_t epochs) {
    const int64_t from = Engine().GetEpochCount().value_or(0);
    return PumpUntil([&] { return Engine().GetEpochCount().value_or(0) >= from + epochs; }, 60000);
  }
  static int64_t Records(const std::string& path) {
    EDFFile file;
    return file.Open(path, false) ? file.GetRecordCount() : -1;
  }
  // Every event queued so far has been handled, idle time included (a
  // window destroyed meanwhile is gone by then).
  static void Barrier() {
    bool reached = false;
    wxTheApp->CallAfter([&reached] { reached = true; });
    ASSERT_TRUE(PumpUntil([&] { return reached; }));
    jex::test::PumpEvents();
  }
  // Until the start or end on the window's worker is done (or the window gone).
  static bool CourseDone(const wxWeakRef<SleepDep_wxFrame>& window) {
    return PumpUntil([&] { return !window || !window->IsStartingOrEnding(); }, 120000);
  }
  // Fails when the window (or a dialog of it) is destroyed while the code
  // of a pop-up the test stands in for runs: that code returns into what is destroyed.
  void WatchDestruction(wxWindow* window) {
    window->Bind(wxEVT_DESTROY, [this, window](wxWindowDestroyEvent& event) {
      if (event.GetEventObject() == window) {
        EXPECT_EQ(openPopUps_, 0) << window->GetName() << " destroyed while a pop-up over it was open";
      }
      event.Skip();
    });
  }

  jex::test::TempDir dir_;
  std::deque<FTDI_ConnectionSettings> settings_;
  SleepDep_wxFrame* frame_ = nullptr;
  // Pop-ups the test stands in for, open now.
  int openPopUps_ = 0;
};

TEST_F(ExperimentCourseTest, UnitsThatFallSilentAtOkOrAtEndLeaveTheWindowAnswering) {
  EmulatedPodOnUsb mouse(PodKind::k5730);
  {
    SCOPED_TRACE("OK with a 5730 that has fallen silent");
    ExperimentSetup setup = SetupOn(mouse, nullptr, "first.edf");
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
    ASSERT_TRUE(WaitForRecordedEpochs(1));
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
    ExperimentSetup setup = SetupOn(mouse, &rotor, "second.edf");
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
    ExperimentSetup setup = SetupOn(mouse, &rotor, file);
    ASSERT_TRUE(StartAndWait(frame_, setup));
    ExpectIdle();
    EXPECT_TRUE(frame_->GetWindows().connectionText->GetLabel().StartsWith("Connect To:"));
    ASSERT_TRUE(frame_->StartRecording());
    ASSERT_TRUE(WaitForRecordedEpochs(2));
    MenuCommand(frame_, frame::kEndExperimentId);
    ExpectIdle();
    EXPECT_EQ(frame_->GetWindows().connectionText->GetLabel(), "Unconnected");
    EXPECT_FALSE(mouse.usb->IsOpen());
    EXPECT_FALSE(rotor.usb->IsOpen());
    EXPECT_GE(Records(dir_.File(file)), 2);
  }

  {
    SCOPED_TRACE("closed while starting");
    ExperimentSetup setup = SetupOn(mouse, &rotor, "closed_starting.edf");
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
    ExperimentSetup setup = SetupOn(mouse, &rotor, "closed_ending.edf");
    ASSERT_TRUE(StartAndWait(frame_, setup));
    ASSERT_TRUE(frame_->StartRecording());
    ASSERT_TRUE(WaitForRecordedEpochs(1));
    mouse.emulated->Hold(true);
    MenuCommand(static_cast<wxWindow*>(frame_), frame::kEndExperimentId);
    wxWeakRef<SleepDep_wxFrame> closing(frame_);
    jex::test::MessageBoxRecorder none;
    frame_->Close(true);
    // Nothing is asked or told any more, a problem reported meanwhile included.
    frame_->ReportProblem("The experiment file cannot be written.");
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

// The window closed while an experiment starts on a 5730 that holds it up:
// the start comes to its end inside "End the running experiment?" (the
// question's handler lets the 5730 go and waits until the start is done),
// started or refused, with or without video capture. Yes closes the window,
// ending what runs, and nothing of the start asks or tells anything more:
// no capture starts, no earlier recording is replaced. No arms nothing, the
// experiment after it runs on, and what the start had to ask or tell comes
// after the question, never over it.
// A signal ends the pop-ups first, the question or, after No, a box of the
// capture, and the window's close comes once the box has returned (as the
// program's own end does it): the ended box is no answer. No capture
// starts, no earlier recording is replaced, no part begins without its
// index, and the run log tells a capture failure only when the capture
// really failed (its camera gone, or none chosen), then the end as any
// close without asking.
TEST_F(ExperimentCourseTest, TheAnswerToTheCloseQuestionAppliesToWhatRunsWhenItIsGiven) {
  EmulatedPodOnUsb mouse(PodKind::k5730);
  EmulatedPodOnUsb rotor(PodKind::k5790);
  EmulatedCameras camera(1);
  // kIndexBlocked: Yes to replacing the earlier recording, and its index cannot be made.
  enum class Video { kNone, kNew, kEarlierParts, kEarlierFile, kCameraGone, kCannotStart, kIndexBlocked };
  enum class Signal { kNone, kInTheQuestion, kInTheCapturesBox };
  struct Case {
    const char* name;
    bool refused;
    int answer;
    Video video = Video::kNone;
    Signal signal = Signal::kNone;
  };
  const Case cases[] = {
      {"started inside the question, Yes", false, wxYES},
      {"started inside the question, No", false, wxNO},
      {"refused inside the question, Yes", true, wxYES},
      {"refused inside the question, No", true, wxNO},
      {"video, an earlier recording of its name, Yes", false, wxYES, Video::kEarlierParts},
      {"video, an earlier recording of its name, No", false, wxNO, Video::kEarlierParts},
      {"video from no camera, Yes", false, wxYES, Video::kCannotStart},
      {"video from no camera, No", false, wxNO, Video::kCannotStart},
      // An ended box answers as cancelled.
      {"video, a signal in the question", false, wxCANCEL, Video::kNew, Signal::kInTheQuestion},
      {"video, an earlier recording of its name, a signal in the question", false, wxCANCEL, Video::kEarlierParts,
       Signal::kInTheQuestion},
      {"video, No, a signal in the box of an earlier recording in parts", false, wxNO, Video::kEarlierParts,
       Signal::kInTheCapturesBox},
      {"video, No, a signal in the box of an earlier recording in one file", false, wxNO, Video::kEarlierFile,
       Signal::kInTheCapturesBox},
      {"video, No, a signal in the camera's own box", false, wxNO, Video::kCameraGone, Signal::kInTheCapturesBox},
      {"video from no camera, No, a signal in the box that says so", false, wxNO, Video::kCannotStart,
       Signal::kInTheCapturesBox},
      {"video, No, a signal in the box of an index that cannot be made", false, wxNO, Video::kIndexBlocked,
       Signal::kInTheCapturesBox},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShowAWindowIfGone();
    wxWeakRef<SleepDep_wxFrame> window(frame_);
    const std::string name = "question" + std::to_string(++n);
    const std::string logPath = dir_.File(name + ".log");
    if (c.signal != Signal::kNone) LogWriter::Instance().AttachFile(std::fopen(logPath.c_str(), "w"));
    ExperimentSetup setup = SetupOn(mouse, &rotor, name + ".edf");
    if (c.refused) {
      setup.acquisition.reset();  // the engine refuses a setup without a 5730
    } else {
      mouse.emulated->Hold(true);
    }
    jex::video::SetEmulatedCameraCountForTesting(1);
    const bool multiPart = c.video != Video::kEarlierFile && c.video != Video::kCameraGone;
    const VideoCaptureSettings video = CaptureInto(dir_.File(name), c.video != Video::kCannotStart, multiPart);
    const std::string earlier = dir_.File(multiPart ? jex::video::PartFileName(name, 0) : name + ".avi");
    const bool earlierRecording = c.video == Video::kEarlierParts || c.video == Video::kEarlierFile;
    if (earlierRecording || c.video == Video::kIndexBlocked) jex::test::WriteFileBytes(earlier, "an earlier recording");
    const std::string index = dir_.File(name + ".avi.multi");
    const std::string replace = "Video recording " + dir_.File(name) + ".avi.multi exists (1 files).  Overwrite?";
    frame_->StartExperiment(setup, c.video == Video::kNone ? nullptr : &video);
    ASSERT_TRUE(frame_->IsStartingOrEnding());
    if (c.video == Video::kCameraGone) jex::video::SetEmulatedCameraCountForTesting(0);

    int questions = 0;
    bool inQuestion = false;
    std::vector<std::string> over, after;  // other boxes, shown inside the question and after it
    jex::test::MessageBoxRecorder guards;
    jex::modal::SetMessageBoxHandler([&](const wxString& message, const wxString&, long style, wxWindow*) -> int {
      if (message != "End the running experiment?") {
        (inQuestion ? over : after).push_back(message.utf8_string());
        if (c.video == Video::kIndexBlocked && message == replace) {
          // Made after the capture's checks: only the index's creation meets it.
          EXPECT_EQ(::mkfifo(index.c_str(), 0600), 0);
          return wxYES;
        }
        if (c.signal == Signal::kInTheCapturesBox) {
          jex::modal::EndModalDialogs();
          return wxCANCEL;
        }
        return (style & wxYES_NO) ? wxYES : wxOK;  // an earlier recording is replaced
      }
      ++questions;
      inQuestion = true;
      mouse.emulated->Hold(false);
      EXPECT_TRUE(CourseDone(window));
      Barrier();
      inQuestion = false;
      if (c.signal == Signal::kInTheQuestion) jex::modal::EndModalDialogs();
      return c.answer;
    });
    frame_->Close();
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(over.empty()) << "over the question: " << over.front();
    // What the start had to ask or tell after the question.
    std::vector<std::string> told;
    if (c.refused && c.answer == wxNO) told = {"No Acquisition Device Selected"};
    if (c.answer == wxNO) {
      if (c.video == Video::kEarlierParts) told = {replace};
      if (c.video == Video::kIndexBlocked) {
        told = {replace, "Cannot replace the video index " + index +
                             ": it is a named pipe, not a regular file.\nThe video is recorded without its index."};
      }
      if (c.video == Video::kEarlierFile) told = {"Video file " + dir_.File(name) + ".avi exists.  Overwrite?"};
      if (c.video == Video::kCameraGone) told = {"Cannot find capture device"};
      if (c.video == Video::kCannotStart)
        told = {"The video capture could not be started; the experiment runs without video."};
    }
    if (c.signal != Signal::kNone) {
      ASSERT_TRUE(window) << "closed under the box";
      EXPECT_FALSE(window->GetWindows().videoControl->GetMode() == wxVideoPreviewCapturePlayCtrl::kCapture)
          << "a capture started as the program ends";
      // The program's end closes the window once the box has returned.
      window->Close(true);
    }
    if (c.answer != wxNO || c.signal != Signal::kNone) {
      if (c.signal == Signal::kNone) {
        // Applied at once: what runs is ending, or the window is on its way out.
        ASSERT_TRUE(!window || wxTheApp->IsScheduledForDestruction(window) || window->IsStartingOrEnding())
            << "nothing was done";
      }
      ASSERT_TRUE(PumpUntil([&] { return !window; }, 120000)) << "the window stayed";
      frame_ = nullptr;
      EXPECT_EQ(after, told) << "the window closed; nothing more is said";
      EXPECT_FALSE(mouse.usb->IsOpen()) << "the 5730 is released";
      EXPECT_FALSE(rotor.usb->IsOpen());
      EXPECT_EQ(rotor.deprivation->GetMotor().state, 0);
      if (!c.refused) {
        EXPECT_EQ(Records(dir_.File(name + ".edf")), 0) << "never recorded: a header and no record";
      }
      // No capture started, and the earlier recording is as it was (replaced
      // only with the user's Yes, before the signal).
      std::vector<std::string> kept;
      if (earlierRecording) kept = {earlier};
      if (c.video == Video::kIndexBlocked) kept = {index};
      EXPECT_EQ(jex::video::ExistingRecordingFiles(video.fileName, multiPart), kept);
      if (earlierRecording) {
        EXPECT_TRUE(jex::test::ReadFileBytes(earlier) == "an earlier recording")
            << "the earlier recording was replaced";
      }
      if (c.signal != Signal::kNone) {
        // A capture that really failed is told (its box ended or not); an
        // ended box that kept it from going on tells nothing.
        LogWriter::Instance().Close();
        const std::string log = jex::test::ReadFileBytes(logPath);
        EXPECT_EQ(log.find("The video capture could not be started") != std::string::npos,
                  c.video == Video::kCannotStart || c.video == Video::kCameraGone)
            << log;
        EXPECT_NE(log.find("Experiment ended (the program was closed without asking)"), std::string::npos) << log;
        jex::modal::StopEndingModalDialogsForTesting();
      }
      continue;
    }
    Barrier();
    ASSERT_TRUE(window) << "No closed the window";
    EXPECT_EQ(Engine().IsRunning(), !c.refused);
    // What the start had to ask or tell, after the question as before it.
    EXPECT_EQ(after, told);
    const wxVideoPreviewCapturePlayCtrl* control = frame_->GetWindows().videoControl;
    EXPECT_EQ(control->GetMode() == wxVideoPreviewCapturePlayCtrl::kCapture, c.video == Video::kEarlierParts)
        << "the capture runs once the earlier recording may be replaced";
    EXPECT_EQ(control->IsShown(), c.video == Video::kEarlierParts);
    // Nothing armed: End keeps the window, and the next experiment runs on.
    MenuCommand(frame_, frame::kEndExperimentId);
    Barrier();
    ASSERT_TRUE(window) << "End closed the window";
    ExperimentSetup next = SetupOn(mouse, &rotor, "next" + std::to_string(n) + ".edf");
    ASSERT_TRUE(StartAndWait(frame_, next));
    Barrier();
    ASSERT_TRUE(window) << "the next experiment closed the window";
    EXPECT_TRUE(Engine().IsRunning()) << "the next experiment was ended";
    MenuCommand(frame_, frame::kEndExperimentId);
    EXPECT_FALSE(mouse.usb->IsOpen());
  }
}

// A close asked while the experiment ends waits for the end, and the end
// comes while a pop-up is open over the window (its stand-in lets the 5730
// go and waits until the end is done): the window stays until the pop-up
// has returned, then closes without another question. Neither the window
// nor a dialog of it is destroyed while a pop-up's code is on the stack.
TEST_F(ExperimentCourseTest, AClosePendingWaitsForThePopUpsOpenOverTheWindow) {
  EmulatedPodOnUsb mouse(PodKind::k5730);
  EmulatedPodOnUsb rotor(PodKind::k5790);
  wxWeakRef<SleepDep_wxFrame> window;
  // What happens while the pop-up is open: the end comes to its end.
  const auto inside = [&] {
    ++openPopUps_;
    mouse.emulated->Hold(false);
    EXPECT_TRUE(CourseDone(window));
    Barrier();
    EXPECT_TRUE(window) << "closed under the pop-up";
    --openPopUps_;
  };
  struct Row {
    const char* name;
    std::function<void()> open;  // opens the pop-up, runs `inside` while it is open
  };
  const Row rows[] = {
      {"About",
       [&] {
         WatchDestruction(frame_->GetAboutDialog());
         jex::modal::SetShowModalHandler([&](wxDialog*) {
           inside();
           return static_cast<int>(wxID_OK);
         });
         MenuCommand(static_cast<wxWindow*>(frame_), frame::kAboutId);
       }},
      {"a problem box",
       [&] {
         jex::modal::SetMessageBoxHandler([&](const wxString&, const wxString&, long, wxWindow*) {
           inside();
           return static_cast<int>(wxOK);
         });
         frame_->ReportProblem("The experiment file cannot be written.");
       }},
      {"Open Baseline's chooser",
       [&] {
         jex::modal::SetFileSelectorHandler([&](const wxString&, const wxString&, const wxString&, const wxString&,
                                                const wxString&, int, wxWindow*) {
           inside();
           return wxString();
         });
         MenuCommand(static_cast<wxWindow*>(frame_), frame::kOpenBaselineId);
       }},
      {"a plot's context menu",
       [&] {
         wxRightClickMenuHandler::SetPopupHandler([&](wxWindow*, wxMenu*, const wxPoint&) { inside(); });
         DefaultPlotter* plot = frame_->GetWindows().plots[0];
         plot->PopupMenuAt(plot, wxPoint(20, 20));
       }},
      {"the File menu, opened with the pointer",
       [&] {
         wxMenuBar* bar = frame_->GetMenuBar();
         frame_->Raise();
         jex::test::PumpEvents();
         const wxRect place = bar->GetScreenRect();
         wxUIActionSimulator user;
         user.MouseMove(place.x + 15, place.y + place.height / 2);
         jex::test::PumpEvents(50);
         user.MouseClick();
         ASSERT_TRUE(PumpUntil([&] { return jex::modal::IsMenuOpen(bar); })) << "the menu never opened";
         inside();
         user.Char(WXK_ESCAPE);
         ASSERT_TRUE(PumpUntil([&] { return !window || !jex::modal::IsMenuOpen(bar); }));
       }},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (!frame_) {
      frame_ = new SleepDep_wxFrame();
      frame_->SetSize(wxSize(1024, 768));
      frame_->Move(0, 0);
      ASSERT_TRUE(jex::test::ShowOnScreen(frame_));
    }
    window = frame_;
    WatchDestruction(frame_);
    const std::string file = "pending" + std::to_string(++n) + ".edf";
    ExperimentSetup setup = SetupOn(mouse, &rotor, file);
    ASSERT_TRUE(StartAndWait(frame_, setup));
    ASSERT_TRUE(frame_->StartRecording());
    mouse.emulated->Hold(true);
    MenuCommand(static_cast<wxWindow*>(frame_), frame::kEndExperimentId);
    {
      jex::test::MessageBoxRecorder none;
      frame_->Close();
      EXPECT_TRUE(none.shown().empty()) << "the experiment ends already: no question";
    }
    ASSERT_TRUE(window && window->IsStartingOrEnding());
    {
      jex::test::MessageBoxRecorder guards;  // the stand-ins go with it
      row.open();
    }
    // Once the pop-up has returned, the window closes.
    ASSERT_TRUE(PumpUntil([&] { return !window; }, 120000)) << "the window stayed";
    frame_ = nullptr;
    EXPECT_FALSE(mouse.usb->IsOpen());
    EXPECT_FALSE(rotor.usb->IsOpen());
    EXPECT_GE(Records(dir_.File(file)), 1) << "the last, partial record";
    wxRightClickMenuHandler::SetPopupHandler(nullptr);
  }

  // A problem the engine reports, and a command given, just before the
  // window closes: they come once it is being destroyed, and open nothing
  // over it (the tests' guards fail any pop-up); the problem is in the run
  // log all the same.
  const std::string logPath = dir_.File("closing.log");
  LogWriter::Instance().AttachFile(std::fopen(logPath.c_str(), "w"));
  frame_ = new SleepDep_wxFrame();
  frame_->Show();
  window = frame_;
  WatchDestruction(frame_);
  {
    // A file that cannot be made: the engine says so to the run log and to
    // the window (later, by an event), and runs the epochs without it.
    ExperimentSetup setup = SetupOn(mouse, nullptr, "no such folder/unmade.edf");
    PodWaitWatch::WatchThread(std::thread::id());
    ASSERT_TRUE(Engine().NewExperiment(setup).started);
    Engine().EndExperiment();
    PodWaitWatch::WatchThread(std::this_thread::get_id());
  }
  wxTheApp->CallAfter([window] {
    if (window) MenuCommand(static_cast<wxWindow*>(window.get()), frame::kAboutId);
  });
  frame_->Close();
  // As the main loop does: what is queued runs before the idle time that deletes the window.
  wxTheApp->ProcessPendingEvents();
  ASSERT_TRUE(PumpUntil([&] { return !window; }, 120000)) << "the window stayed";
  frame_ = nullptr;
  LogWriter::Instance().Close();
  std::ifstream log(logPath);
  std::vector<std::string> told;
  for (std::string line; std::getline(log, line);)
    if (line.find("The experiment file " + dir_.File("no such folder/unmade.edf") + " cannot be written") !=
        std::string::npos)
      told.push_back(line);
  EXPECT_EQ(told.size(), 1u) << "the run log tells the problem once:\n"
                             << ::testing::PrintToString(told);
}

// A close that cannot be refused (the desktop session's end) comes while a
// box of the experiment's start is open over the window: New Experiment
// through its dialog, with video capture. The box is ended first, as
// cancelled (an ended "Overwrite?" is No and removes nothing), while the
// experiment still runs; then the experiment ends and the window goes.
// Nothing of the start goes on after the box: no capture starts, no box
// is shown, no unit of the ended experiment is touched (the
// AddressSanitizer build sees that).
TEST_F(ExperimentCourseTest, ACloseThatCannotBeRefusedEndsTheStartsBoxesBeforeTheExperiment) {
  EmulatedPodOnUsb mouse(PodKind::k5730);
  EmulatedPodOnUsb rotor(PodKind::k5790);
  EmulatedCameras camera(1);
  enum class Before { kEarlierRecording, kCameraGone };
  struct Row {
    const char* name;
    bool multiPart;
    Before before;
    const char* box;  // the start of the box's text, open when the close comes
  };
  const Row rows[] = {
      {"an earlier recording in parts", true, Before::kEarlierRecording, "Video recording "},
      {"an earlier recording in one file", false, Before::kEarlierRecording, "Video file "},
      {"the camera's own box", true, Before::kCameraGone, "Cannot find capture device"},
      {"the capture could not be started", true, Before::kCameraGone, "The video capture could not be started"},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ShowAWindowIfGone();
    wxWeakRef<SleepDep_wxFrame> window(frame_);
    WatchDestruction(frame_);
    frame_->GetNewExperimentDialog()->identifier.replyTimeoutMs = jex::test::kReplyWaitMs;
    const std::string name = "session" + std::to_string(++n);
    const std::string recording = jex::video::VideoFileForExperiment(dir_.File(name + ".edf"), row.multiPart);
    const std::string earlier = row.multiPart ? dir_.File(jex::video::PartFileName(name, 0)) : dir_.File(name + ".avi");
    if (row.before == Before::kEarlierRecording) jex::test::WriteFileBytes(earlier, "an earlier recording");
    const std::string logPath = dir_.File(name + ".log");
    LogWriter::Instance().AttachFile(std::fopen(logPath.c_str(), "w"));

    // New Experiment, OK with both units, the file, 1 s epochs and the camera on.
    jex::modal::SetShowModalHandler([&](wxDialog* shown) -> int {
      auto* dialog = dynamic_cast<NewExperimentDialog*>(shown);
      if (!dialog) return wxID_CANCEL;
      PickLine(dialog->AcquisitionSlotForTesting().GetList(), mouse.ListLine());
      PickLine(dialog->DeprivationSlotForTesting().GetList(), rotor.ListLine());
      EDFSettingsPanel* file = dialog->GetEDFSettingsPanelForTesting();
      file->GetFileControl()->GetTextCtrl()->SetValue(wxString::FromUTF8(dir_.File(name + ".edf")));
      file->GetEpochControlForTesting()->GetTextCtrl()->ChangeValue("1");
      SetChecked(dialog->GetVideoCaptureBoxForTesting(), true);
      SetChecked(dialog->GetVideoPanelForTesting()->GetMultipleFilesBoxForTesting(), row.multiPart);
      PressOk(dialog);
      return dialog->GetReturnCode();
    });
    std::vector<wxString> shown;
    bool ended = false, runningWhenEnded = false, unitsOpenWhenEnded = false;
    jex::test::MessageBoxRecorder guards;
    jex::modal::SetMessageBoxHandler([&](const wxString& message, const wxString&, long style, wxWindow*) -> int {
      shown.push_back(message);
      if (!message.StartsWith(row.box)) return (style & wxYES_NO) ? wxNO : wxOK;
      // The session ends now; the box stays until the window ends it.
      ++openPopUps_;
      window->Close(true);
      ended = PumpUntil([] { return jex::modal::IsEndingModalDialogs(); }, 120000);
      runningWhenEnded = window && window->GetEngine().IsRunning();
      unitsOpenWhenEnded = mouse.usb->IsOpen() && rotor.usb->IsOpen();
      --openPopUps_;
      return wxCANCEL;  // what an ended box answers
    });
    MenuCommand(static_cast<wxWindow*>(frame_), frame::kNewExperimentId);
    jex::modal::SetShowModalHandler(nullptr);
    ASSERT_TRUE(window && window->IsStartingOrEnding()) << "the experiment is not starting";
    if (row.before == Before::kCameraGone) jex::video::SetEmulatedCameraCountForTesting(0);

    ASSERT_TRUE(PumpUntil([&] { return !window; }, 120000)) << "the window stayed";
    frame_ = nullptr;
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(shown.back().StartsWith(row.box)) << "the last box: " << shown.back();
    EXPECT_TRUE(ended) << "the box was never ended";
    EXPECT_TRUE(runningWhenEnded) << "the experiment was ended under the box";
    EXPECT_TRUE(unitsOpenWhenEnded) << "the units were released under the box";
    EXPECT_FALSE(mouse.usb->IsOpen());
    EXPECT_FALSE(rotor.usb->IsOpen());
    EXPECT_EQ(rotor.deprivation->GetMotor().state, 0);
    if (row.before == Before::kEarlierRecording) {
      // No capture started, and the earlier recording is as it was.
      EXPECT_EQ(jex::video::ExistingRecordingFiles(recording, row.multiPart), std::vector<std::string>{earlier});
      EXPECT_TRUE(jex::test::ReadFileBytes(earlier) == "an earlier recording") << "the earlier recording was replaced";
    }
    // The run log tells the capture's failure when the camera was gone, its
    // box ended or not; an ended "Overwrite?" is no failure.
    LogWriter::Instance().Close();
    EXPECT_EQ(jex::test::ReadFileBytes(logPath).find("The video capture could not be started") != std::string::npos,
              row.before == Before::kCameraGone)
        << jex::test::ReadFileBytes(logPath);
    jex::modal::StopEndingModalDialogsForTesting();
    jex::video::SetEmulatedCameraCountForTesting(1);
  }
}

}  // namespace
