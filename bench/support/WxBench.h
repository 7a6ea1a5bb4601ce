// The frame of a benchmark that needs windows: wx started (logs to stderr),
// an active event loop for pumping, "--quick" read from the command line.
#pragma once

#include <cstdio>
#include <cstring>
#include <functional>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

namespace jex::bench {

// Runs `run(quick)` inside a started wx application and returns its status.
inline int RunWithWindows(int argc, char** argv, const std::function<int(bool quick)>& run) {
  struct BenchApp : wxApp {
    bool OnInit() override { return true; }
  };
  bool quick = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--quick") == 0) quick = true;
  wxApp::SetInstance(new BenchApp);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "cannot initialise wx (is DISPLAY set?)\n");
    return 1;
  }
  delete wxLog::SetActiveTarget(new wxLogStderr);
  int rc;
  {
    wxGUIEventLoop loop;
    wxEventLoopActivator activate(&loop);
    rc = run(quick);
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  return rc;
}

}  // namespace jex::bench
