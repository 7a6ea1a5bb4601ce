#include "app/gui/SleepDepApp.h"

#include <csignal>
#include <cstdlib>

#include "app/gui/AppEnvironment.h"
#include "app/gui/SleepDepFrame.h"
#include "core/pod/PodWaitWatch.h"
#include "platform/modal/ModalSeam.h"
#include "podsim/PodSim.h"

namespace {

// Ctrl-C, a terminal closed or a polite kill: the window closes as from its
// menu, so a running experiment ends properly and its file is complete. The
// toolkit calls this from its event loop, not from the signal itself.
void CloseOnSignal(int) {
  if (wxWindow* top = wxTheApp->GetTopWindow()) {
    top->Close(true);
  } else {
    wxTheApp->ExitMainLoop();
  }
}

}  // namespace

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
  // Emulated units only when JEX_EMULATED_DEVICES asks for them.
  if (!podsim::SetUpEmulatedDevices()) {
    jex::modal::MessageBox(
        "JEX_EMULATED_DEVICES names a kind of device that does not exist (the run log says "
        "which): no emulated device is made.",
        "Message", wxOK | wxCENTRE);
  }
  auto* frame = new SleepDep_wxFrame();
  frame->Show(true);
  frame->Maximize(true);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) SetSignalHandler(signal, &CloseOnSignal);
  return true;
}

int SleepDep_wxApp::OnExit() {
  ShutdownApplicationEnvironment();
  wxApp::OnExit();
  return 0;
}
