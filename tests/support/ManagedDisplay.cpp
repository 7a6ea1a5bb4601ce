/*
 * Runs an X server (Xvfb) or joins one already running, starts openbox on it, and uses its own
 * Xlib connection (held in X) to read root and window properties that show whether the manager
 * runs and what it did with a process's window. StartServer sets name_ and the connection from the
 * display number Xvfb reports. StartManager needs both to poll ManagerRuns. Teardown closes the
 * connection, then stops the manager, then the server.
 */
#include "support/ManagedDisplay.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "support/SpawnLogged.h"
#include "support/Wait.h"

// After the project's headers: X11 defines macros (None, Bool, Status).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace jex::test {

// Owns the connection to the display; its destructor closes it, and a null connection is left
// alone.
struct ManagedDisplay::X {
  Display* display = nullptr;
  ~X() {
    if (display) XCloseDisplay(display);
  }
  Atom Intern(const char* name) const { return XInternAtom(display, name, False); }
  // A property of 32-bit items (windows, atoms, cardinals); empty when the
  // window or the property is missing. (The toolkit of the test process
  // ignores X errors on a display it did not open.)
  std::vector<unsigned long> Property(Window window, const char* name, Atom type) const {
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    // Reads at most 1 << 16 items from the start of the property. Xlib hands format-32 data back
    // as an array of long, so the items are copied as unsigned long.
    if (XGetWindowProperty(display, window, Intern(name), 0, 1 << 16, False, type, &actualType, &format, &count, &after,
                           &data) == Success &&
        data) {
      // A property of another type or format gives an empty list, just as a missing one does.
      if (actualType == type && format == 32) {
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        items.assign(longs, longs + count);
      }
      XFree(data);
    }
    return items;
  }
  bool Holds(const std::vector<unsigned long>& items, const char* atom) const {
    return std::find(items.begin(), items.end(), Intern(atom)) != items.end();
  }
};

namespace {

// A pid of zero or less was never started or has already been reaped, so nothing is signalled or
// waited on.
void Stop(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace

ManagedDisplay::ManagedDisplay() : x_(std::make_unique<X>()) {
  if (StartServer()) StartManager();
}

ManagedDisplay::ManagedDisplay(const std::string& running) : name_(running), x_(std::make_unique<X>()) {
  x_->display = XOpenDisplay(name_.c_str());
  if (!x_->display)
    problem_ = "cannot open display " + name_;
  else
    StartManager();
}

ManagedDisplay::~ManagedDisplay() {
  // The connection closes before the server it is on is stopped.
  x_.reset();
  Stop(manager_);
  Stop(server_);
}

bool ManagedDisplay::StartServer() {
  // The server picks a free display number and writes it to the pipe.
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) {
    problem_ = std::string("no pipe: ") + std::strerror(errno);
    return false;
  }
  server_ = SpawnLogged(
      {"Xvfb", "-displayfd", std::to_string(pipeEnds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {},
      folder_.File("xvfb.log"), pipeEnds[0]);
  ::close(pipeEnds[1]);
  std::string number;
  pollfd readable{pipeEnds[0], POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + kWaitTimeout;
  char c = 0;
  // Reads one byte per round until a newline, end of file, a poll timeout or the deadline. For
  // example, "99\n" gives number "99" and name ":99".
  while (server_ > 0 && std::chrono::steady_clock::now() < deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The poll timeout is whatever time remains; once that reaches 0, poll returns 0 and the loop
    // stops.
    if (::poll(&readable, 1, static_cast<int>(left.count())) <= 0 || ::read(pipeEnds[0], &c, 1) != 1 || c == '\n')
      break;
    number += c;
  }
  ::close(pipeEnds[0]);
  if (number.empty()) {
    problem_ = "Xvfb did not start (see " + folder_.File("xvfb.log") + ")";
    return false;
  }
  name_ = ":" + number;
  x_->display = XOpenDisplay(name_.c_str());
  if (!x_->display) problem_ = "cannot open display " + name_;
  return x_->display != nullptr;
}

bool ManagedDisplay::StartManager() {
  // Its own home and no session manager: nothing of the user's is read or written.
  const std::string home = folder_.path();
  manager_ = SpawnLogged({"openbox", "--sm-disable"},
                         {"DISPLAY=" + name_, "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                          "XDG_CACHE_HOME=" + home + "/cache", "XDG_DATA_HOME=" + home + "/data"},
                         folder_.File("openbox.log"));
  if (manager_ <= 0) {
    problem_ = "openbox cannot be started (scripts/setup.sh installs it)";
    return false;
  }
  // Reaps openbox if it has already exited, so the wait below ends early, and Stop later skips the
  // pid that has been set to -1.
  const auto ended = [this] {
    if (::waitpid(manager_, nullptr, WNOHANG) != manager_) return false;
    manager_ = -1;
    return true;
  };
  // The second ManagerRuns call tells a manager that came up apart from one that exited or a wait
  // that timed out.
  if (!WaitUntil([&] { return ManagerRuns() || ended(); }) || !ManagerRuns()) {
    problem_ = "openbox did not come up (see " + folder_.File("openbox.log") + ")";
    return false;
  }
  return true;
}

bool ManagedDisplay::ManagerRuns() const {
  // As the toolkit asks: a check window that names itself, and the list of
  // what the manager supports.
  const Window root = DefaultRootWindow(x_->display);
  const std::vector<unsigned long> check = x_->Property(root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  // The check window must list itself in the same property. The root must also list
  // _NET_REQUEST_FRAME_EXTENTS among the supported atoms.
  return !check.empty() && x_->Property(check[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW) == check &&
         x_->Holds(x_->Property(root, "_NET_SUPPORTED", XA_ATOM), "_NET_REQUEST_FRAME_EXTENTS");
}

std::optional<ManagedWindow> ManagedDisplay::WindowOf(pid_t pid) const {
  if (!x_->display) return std::nullopt;
  const Window root = DefaultRootWindow(x_->display);
  for (const unsigned long window : x_->Property(root, "_NET_CLIENT_LIST", XA_WINDOW)) {
    // The window's _NET_WM_PID must be exactly one item equal to pid; windows without that
    // property are skipped.
    if (x_->Property(window, "_NET_WM_PID", XA_CARDINAL) != std::vector<unsigned long>{static_cast<unsigned long>(pid)})
      continue;
    XWindowAttributes attributes{};
    // A window destroyed since the client list was read fails here and is skipped.
    if (!XGetWindowAttributes(x_->display, window, &attributes)) continue;
    const std::vector<unsigned long> state = x_->Property(window, "_NET_WM_STATE", XA_ATOM);
    ManagedWindow shown;
    shown.viewable = attributes.map_state == IsViewable;
    shown.maximised =
        x_->Holds(state, "_NET_WM_STATE_MAXIMIZED_VERT") && x_->Holds(state, "_NET_WM_STATE_MAXIMIZED_HORZ");
    shown.width = attributes.width;
    shown.height = attributes.height;
    return shown;
  }
  return std::nullopt;
}

}  // namespace jex::test
