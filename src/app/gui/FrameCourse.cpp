// The experiment's course in the main window, carried on in one place: the
// start and the end on the course worker, and a close asked while anything
// runs or a pop-up is open. Whatever answer or result comes back is applied
// to the course as it is when it comes, not as it was when it was asked for.
#include <utility>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "app/engine/ExperimentEngine.h"
#include "app/gui/SleepDepFrame.h"
#include "core/pod/PodProcedureRunner.h"
#include "platform/modal/ModalSeam.h"
#include "video/VideoCaptureSettings.h"

namespace {

// How often a course that waits for a pop-up looks again whether it has returned.
constexpr int kPopUpLookMs = 20;

}  // namespace

SleepDep_wxFrame::Course SleepDep_wxFrame::GetCourse() const {
  if (onWorker_ != Course::kIdle) return onWorker_;
  return engine_->IsRunning() ? Course::kRunning : Course::kIdle;
}

void SleepDep_wxFrame::RunCourse(Course course, std::function<void()> work, std::function<void()> done) {
  onWorker_ = course;
  ShowCourse();
  courseWorker_->Post([this, work = std::move(work), done = std::move(done)] {
    work();
    // The worker stops before the frame goes: the frame is here to take it.
    CallAfter([this, done] {
      onWorker_ = Course::kIdle;
      ShowCourse();
      done();
      ContinueCourse();
    });
  });
}

void SleepDep_wxFrame::ShowCourse() {
  const bool busy = IsStartingOrEnding();
  wxString text;
  if (onWorker_ == Course::kStarting) text = "Starting the experiment...";
  if (onWorker_ == Course::kEnding) {
    text = endingPlayback_ ? "Ending the playback" : "Ending the experiment";
    // Waited for only while the page sends something (never for a box it shows).
    text += afterDeprivationPage_ ? " once the 5790 has taken what its page sent..." : "...";
  }
  if (wxStatusBar* bar = GetStatusBar()) bar->SetStatusText(text);
  for (int id : {frame::kNewExperimentId, frame::kEndExperimentId, frame::kPlayBackId})
    GetMenuBar()->Enable(id, !busy);
  for (int id : {frame::kNewExperimentId, frame::kRecordId, frame::kStopId}) windows_.toolBar->EnableTool(id, !busy);
  // Their controls reach the engine at once; the acquisition page shows a
  // unit, and is locked for as long as one runs (asked only while the
  // worker leaves the engine alone): after any end, waited or not, it is free.
  windows_.deprivationPage->Enable(!busy);
  LockAcquisitionSettings(busy || engine_->IsRunning());
}

void SleepDep_wxFrame::OnClose(wxCloseEvent& event) {
  if (!event.CanVeto()) {
    // The session ending, Ctrl-C, a kill: what runs ends without asking.
    AskToClose(CloseAsked::kCannotBeRefused, "the program was closed without asking");
    return;
  }
  const Course course = GetCourse();
  // One stray click must not end a day's recording. Asked once: a close
  // already asked goes on as it was.
  if (closeAsked_ == CloseAsked::kNo && (course == Course::kStarting || course == Course::kRunning) &&
      !AskWhetherToClose()) {
    event.Veto();
    // What came to an end while the question was open goes on now.
    ContinueCourse();
    return;
  }
  AskToClose(CloseAsked::kByUser, "the window was closed");
  if (!closing_) event.Veto();
}

bool SleepDep_wxFrame::AskWhetherToClose() {
  // A start that ends meanwhile leaves what may ask or tell for after the answer.
  closeQuestionOpen_ = true;
  const bool yes = jex::modal::AskBeforeLoss("End the running experiment?", "Exit", wxICON_QUESTION | wxCENTRE, this);
  closeQuestionOpen_ = false;
  return yes;
}

void SleepDep_wxFrame::AskToClose(CloseAsked asked, const std::string& how) {
  if (closeAsked_ == CloseAsked::kNo) closeHow_ = how;
  if (asked == CloseAsked::kCannotBeRefused || closeAsked_ == CloseAsked::kNo) closeAsked_ = asked;
  ContinueCourse();
}

bool SleepDep_wxFrame::IsCloseUnderWay() const {
  return closeAsked_ != CloseAsked::kNo || jex::modal::IsEndingModalDialogs();
}

void SleepDep_wxFrame::ContinueCourse() {
  if (closing_) return;
  // A close that cannot be refused ends the pop-ups first, the innermost
  // first: nothing is ended while the code that opened one waits below it.
  if (closeAsked_ == CloseAsked::kCannotBeRefused && WaitForPopUps(true)) return;
  // Such a close waits for no unit: what the 5790's page still sends is cut short.
  if (closeAsked_ == CloseAsked::kCannotBeRefused && afterDeprivationPage_) {
    GoOnAfterDeprivationPage();
    return;
  }
  const Course course = GetCourse();
  // The worker's result carries the course on.
  if (course == Course::kStarting || course == Course::kEnding) return;
  if (closeAsked_ != CloseAsked::kNo) {
    toAsk_ = nullptr;
    if (course == Course::kRunning || IsPlaybackLoaded()) {
      // The last record is written and the units released (a playback's
      // unit with its motor off) while the windows still exist; an end
      // that waits for nothing goes on here at once.
      EndExperiment(closeHow_);
      if (IsStartingOrEnding()) return;
    }
    if (WaitForPopUps(closeAsked_ == CloseAsked::kCannotBeRefused)) return;
    closing_ = true;
    courseTimer_.Stop();
    EndExperiment(closeHow_);  // a playback stops; nothing else runs now
    Destroy();
    return;
  }
  // The program ends (its close comes once the pop-ups have returned): an
  // ended box is no answer, and what the start still had to do is dropped.
  if (IsCloseUnderWay()) {
    captureToStart_.reset();
    refusal_.reset();
    toAsk_ = nullptr;
    return;
  }
  // What the start still has to do may ask or tell: never over the close question.
  if (closeQuestionOpen_) return;
  if (captureToStart_) {
    const VideoCaptureSettings video = *std::exchange(captureToStart_, std::nullopt);
    if (course == Course::kRunning) StartVideoCapture(video);
    // Its boxes ran loops of their own: the course goes on from where it is now.
    ContinueCourse();
    return;
  }
  if (refusal_ && !WaitForPopUps(false)) {
    const wxString message = *std::exchange(refusal_, std::nullopt);
    jex::modal::MessageBox(message, "New Experiment", wxOK | wxICON_WARNING | wxCENTRE, this);
  }
  // The dialog that follows an end, once the box a page opened meanwhile
  // was answered; not over a run started since.
  if (toAsk_ && course != Course::kIdle) toAsk_ = nullptr;
  if (toAsk_ && !WaitForPopUps(false)) {
    const std::function<void()> ask = std::exchange(toAsk_, nullptr);
    ask();
    // Its dialog ran a loop of its own: the course goes on from where it is now.
    ContinueCourse();
  }
}

void SleepDep_wxFrame::AskOnceNoPopUpIsOpen(std::function<void()> ask) {
  // Never two modal dialogs stacked: the course asks once the one open returned.
  toAsk_ = nullptr;
  if (!jex::modal::IsPopUpOpen()) {
    ask();
    return;
  }
  toAsk_ = std::move(ask);
  courseTimer_.StartOnce(kPopUpLookMs);
}

bool SleepDep_wxFrame::WaitForPopUps(bool end) {
  // From the first look on none opens any more (each is answered as
  // cancelled); the innermost open one ends now, the ones around it at the
  // next looks, each once the one inside it returned.
  if (end) jex::modal::EndModalDialogs();
  // A menu of the menu bar runs no loop: only the user's close waits for it.
  if (!jex::modal::IsPopUpOpen() && (end || !jex::modal::IsMenuOpen(GetMenuBar()))) return false;
  courseTimer_.StartOnce(kPopUpLookMs);
  return true;
}
