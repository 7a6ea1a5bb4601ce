// The application object: prepares the process-wide services, then shows the
// main window maximised; at exit it releases the services again. The command
// line is not read, and no device is opened at start-up.
#pragma once

#include <wx/app.h>

class SleepDep_wxApp : public wxApp {
 public:
  // Starts the toolkit.
  bool Initialize(int& argc, wxChar** argv) override;
  // False (the program ends with a non-zero status) when the services
  // cannot be prepared; the user has been told why.
  bool OnInit() override;
  int OnExit() override;
};
