#include "app/gui/SleepDepApp.h"

#include "app/gui/AppEnvironment.h"
#include "app/gui/SleepDepFrame.h"

bool SleepDep_wxApp::OnInit() {
  if (!InitApplicationEnvironment(wxEmptyString)) return false;
  auto* frame = new SleepDep_wxFrame();
  frame->Show(true);
  frame->Maximize(true);
  return true;
}

int SleepDep_wxApp::OnExit() {
  ShutdownApplicationEnvironment();
  wxApp::OnExit();
  return 0;
}
