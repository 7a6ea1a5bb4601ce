// An X display of its own with a real window manager on it (Xvfb and
// openbox, from scripts/setup.sh), for a program started on a desktop rather
// than on the tests' bare display. With a manager, the toolkit shows a
// top-level window only once the manager has told its frame's size, and the
// manager maximises what asks for it: paths a bare display never takes.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "support/TestPaths.h"

namespace jex::test {

// A window the manager took on, as the X server has it now.
struct ManagedWindow {
  bool viewable = false;   // mapped, in a mapped frame
  bool maximised = false;  // both ways, in its _NET_WM_STATE
  int width = 0;
  int height = 0;
};

class ManagedDisplay {
 public:
  // Starts the server and the manager and waits until the manager runs
  // (it names its check window and supports frame-size requests).
  ManagedDisplay();
  // Starts only the manager, on a server that runs already (such as the
  // test process's own, ":N" from DISPLAY); windows made after it runs are
  // managed. The server is left running.
  explicit ManagedDisplay(const std::string& running);
  ~ManagedDisplay();
  ManagedDisplay(const ManagedDisplay&) = delete;
  ManagedDisplay& operator=(const ManagedDisplay&) = delete;

  // Empty once both run; else what failed.
  const std::string& problem() const { return problem_; }
  // ":N", for DISPLAY.
  const std::string& name() const { return name_; }
  // The first window of the process the manager lists, if any yet.
  std::optional<ManagedWindow> WindowOf(pid_t pid) const;

 private:
  struct X;
  bool StartServer();
  bool StartManager();
  bool ManagerRuns() const;

  TempDir folder_;  // the manager's home and both logs
  std::string problem_;
  std::string name_;
  pid_t server_ = -1;
  pid_t manager_ = -1;
  std::unique_ptr<X> x_;
};

}  // namespace jex::test
