#include "app/gui/SleepDepApp.h"

#include <csignal>
#include <cstdlib>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include "app/gui/AppEnvironment.h"
#include "app/gui/SleepDepFrame.h"
#include "core/pod/PodWaitWatch.h"
#include "core/widgets/FirstShow.h"
#include "core/widgets/TabOrder.h"
#include "platform/modal/ModalSeam.h"
#include "podsim/PodSim.h"

namespace {

// How often the end looks whether the modal dialogs have returned.
constexpr int kEndStepMs = 20;

void EndOnSignal(int) {
  if (auto* app = dynamic_cast<SleepDep_wxApp*>(wxTheApp)) app->EndOnSignal();
}

// A modal dialog's or a pop-up menu's loop or a yield (a progress dialog's)
// runs now: closing the window would pull it from under the code that waits there.
bool InsideNestedLoop() {
  const wxEventLoopBase* active = wxEventLoopBase::GetActive();
  return jex::modal::IsPopUpOpen() || !active || !active->IsMain();
}

}  // namespace

SleepDep_wxApp::SleepDep_wxApp() = default;
SleepDep_wxApp::~SleepDep_wxApp() = default;

bool SleepDep_wxApp::Initialize(int& argc, wxChar** argv) {
  // The plots make their own GL contexts; the toolkit's own GL probe would
  // load the GL driver before the first window, for nothing. A value the
  // user set wins.
  setenv("GDK_GL", "disable", 0);
  return wxApp::Initialize(argc, argv);
}

bool SleepDep_wxApp::OnInit() {
  if (!InitApplicationEnvironment(wxEmptyString)) return false;
  // A pod call that waits here freezes the window: the run log names each.
  PodWaitWatch::WatchThread(std::this_thread::get_id());
  jex::modal::TrackModalDialogs();
  jex::widgets::KeepTabOrderCurrent();
  // Emulated units only when JEX_EMULATED_DEVICES asks for them.
  if (!podsim::SetUpEmulatedDevices()) {
    jex::modal::MessageBox(
        "JEX_EMULATED_DEVICES names a kind of device that does not exist (the run log says "
        "which): no emulated device is made.",
        "Message", wxOK | wxCENTRE);
  }
  auto* frame = new SleepDep_wxFrame();
  frame_ = frame;
  ShowAtItsOwnSize(*frame);
  frame->Maximize(true);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) SetSignalHandler(signal, &::EndOnSignal);
  return true;
}

void SleepDep_wxApp::EndOnSignal() {
  // No dialog is shown from now on; the innermost one open ends now.
  jex::modal::EndModalDialogs();
  if (ending_) return;
  ending_ = std::make_unique<wxTimer>();
  ending_->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ContinueEnd(); });
  ending_->Start(kEndStepMs);
}

void SleepDep_wxApp::ContinueEnd() {
  if (InsideNestedLoop()) {
    jex::modal::EndModalDialogs();  // the next one out, once the one inside it returned
    return;
  }
  if (!frameClosed_) {
    frameClosed_ = true;
    // A close that cannot be refused: the experiment ends without asking.
    if (frame_) {
      frame_->Close(true);
      return;
    }
  }
  // The window is gone (or going): nothing may keep the program.
  if (frame_) return;
  ending_->Stop();
  ExitMainLoop();
}

int SleepDep_wxApp::OnExit() {
  ending_.reset();
  ShutdownApplicationEnvironment();
  wxApp::OnExit();
  return 0;
}
