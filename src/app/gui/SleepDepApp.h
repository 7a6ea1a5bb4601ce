// The application object: prepares the process-wide services, then shows the
// main window maximised; at exit it releases the services again. The command
// line is not read, and no device is opened at start-up.
//
// SIGINT, SIGTERM and SIGHUP (Ctrl-C, a closed terminal, a polite kill, the
// session's end) end the program as File > Exit does, without asking: every
// modal dialog or pop-up menu open is ended first, innermost first, each
// once the one inside it has returned; then the window closes, which ends a running
// experiment (its last record written, the outputs off) and releases the
// units; then the program exits.
#pragma once

#include <memory>
#include <wx/app.h>
#include <wx/weakref.h>

class SleepDep_wxFrame;
class wxTimer;

class SleepDep_wxApp : public wxApp {
 public:
  SleepDep_wxApp();
  ~SleepDep_wxApp() override;

  // Starts the toolkit.
  bool Initialize(int& argc, wxChar** argv) override;
  // False (the program ends with a non-zero status) when the services
  // cannot be prepared; the user has been told why.
  bool OnInit() override;
  int OnExit() override;

  // What a caught signal starts (the toolkit calls it from its event loop,
  // not from the signal itself). Harmless when called again.
  void EndOnSignal();

 protected:
  SleepDep_wxFrame* GetFrame() const { return frame_.get(); }

 private:
  // One step of the end, at each tick of the timer until the program exits.
  void ContinueEnd();

  wxWeakRef<SleepDep_wxFrame> frame_;
  std::unique_ptr<wxTimer> ending_;
  bool frameClosed_ = false;
};
