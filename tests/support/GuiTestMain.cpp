// Test main for GUI tests: one wx application for the whole process, logs to
// stderr, wx asserts abort, and pop-ups are answered rather than shown.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/window.h>

#include "core/widgets/TabOrder.h"
#include "platform/modal/ModalSeam.h"
#include "support/GrabAsShown.h"
#include "support/ScreenGrab.h"
#include "support/GuiTest.h"
#include "support/IdlePaint.h"
#include "support/TestPaths.h"

namespace {

void InvalidateBestSizes(wxWindow* window) {
  for (wxWindow* child : window->GetChildren())
    if (!child->IsTopLevel()) InvalidateBestSizes(child);
  window->InvalidateBestSize();
}

class TestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

void AbortOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
  std::fprintf(stderr, "wx assert failed: %s:%d in %s: %s %s\n", file.utf8_str().data(), line, func.utf8_str().data(),
               cond.utf8_str().data(), msg.utf8_str().data());
  std::fflush(stderr);
  std::abort();
}

bool OnlyListing(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return true;
  return false;
}

// Pop-ups nobody answered would block a headless run for ever: refuse them loudly.
void InstallPopupGuards() {
  jex::modal::SetMessageBoxHandler([](const wxString& message, const wxString& caption, long, wxWindow*) {
    std::fprintf(stderr, "unexpected message box \"%s\": %s\n", caption.utf8_str().data(), message.utf8_str().data());
    ADD_FAILURE() << "unexpected message box: " << message.utf8_str().data();
    return static_cast<int>(wxCANCEL);
  });
  jex::modal::SetFileSelectorHandler(
      [](const wxString& message, const wxString&, const wxString&, const wxString&, const wxString&, int, wxWindow*) {
        ADD_FAILURE() << "unexpected file selector: " << message.utf8_str().data();
        return wxString();
      });
  jex::modal::SetShowModalHandler([](wxDialog*) {
    ADD_FAILURE() << "unexpected modal dialog";
    return static_cast<int>(wxID_CANCEL);
  });
}

// Each test is a run of the program of its own: a close in one that ended
// the pop-ups (as the program's end does) leaves them shown in the next.
class PopUpsShownInEachTest : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { jex::modal::StopEndingModalDialogsForTesting(); }
};

}  // namespace

namespace jex::test {

void PumpEvents(int maxMilliseconds) {
  wxStopWatch watch;
  while (watch.Time() < maxMilliseconds) {
    bool any = false;
    while (wxTheApp->Pending()) {
      wxTheApp->Dispatch();
      any = true;
    }
    wxTheApp->ProcessIdle();
    if (!any) break;
  }
  wxTheApp->ProcessPendingEvents();
}

void FitWhenStyled(wxWindow* top) {
  wxStopWatch steady;
  wxSize last = top->GetSize();
  // Every round lays out and paints the whole window at once, so a size that
  // held through such rounds holds. The time bound only ends a wait for what
  // never settles.
  for (wxStopWatch watch; watch.Time() < 60000 && steady.Time() < 1200;) {
    // Best sizes cached before the toolkit placed a field are dropped, so the
    // fit asks every window afresh (a book keeps its pages' sizes).
    InvalidateBestSizes(top);
    top->Fit();
    top->Refresh();
    top->Update();
    PumpEvents(20);
    wxMilliSleep(10);
    if (top->GetSize() != last) {
      last = top->GetSize();
      steady.Start();
    }
  }
}

bool RunPostedSoFar() {
  auto reached = std::make_shared<bool>(false);
  wxTheApp->CallAfter([reached] { *reached = true; });
  return PumpUntil([reached] { return *reached; });
}

bool ShowOnScreen(wxWindow* top) {
  GtkWidget* widget = top->GetHandle();
  if (top->IsShown()) return true;
  if (!widget) return top->Show();
  bool mapped = false;
  const auto seen = +[](GtkWidget*, GdkEvent*, gpointer flag) -> gboolean {
    *static_cast<bool*>(flag) = true;
    return FALSE;
  };
  const gulong handler = g_signal_connect_after(widget, "map-event", G_CALLBACK(seen), &mapped);
  top->Show();
  const bool done = PumpUntil([&mapped] { return mapped; }, 60000);
  g_signal_handler_disconnect(widget, handler);
  return done;
}

bool PumpUntil(const std::function<bool()>& done, int maxMilliseconds) {
  for (wxStopWatch watch; watch.Time() < maxMilliseconds;) {
    PumpEvents(20);
    if (done()) return true;
    wxMilliSleep(5);
  }
  return done();
}

MessageBoxRecorder::MessageBoxRecorder(int answer) {
  jex::modal::SetMessageBoxHandler(
      [this, answer](const wxString& message, const wxString& caption, long style, wxWindow*) {
        shown_.push_back({message, caption, style});
        return answer;
      });
}

MessageBoxRecorder::MessageBoxRecorder(Key key) {
  jex::modal::SetMessageBoxHandler(
      [this, key](const wxString& message, const wxString& caption, long style, wxWindow*) {
        shown_.push_back({message, caption, style});
        return key == Key::kReturn ? jex::modal::DefaultAnswer(style) : static_cast<int>(wxCANCEL);
      });
}

MessageBoxRecorder::~MessageBoxRecorder() { InstallPopupGuards(); }

std::string SaveScreenshot(wxWindow* window, const std::string& name) {
  // The toolkit paints in frames of its own, after the events that asked
  // for it: the window is read once frames have drawn it whole and what
  // that set off.
  window->Refresh();
  if (!DrawUntilStill(window)) return {};
  return SaveAsShown(window, name);
}

std::string SaveAsShown(const wxWindow* window, const std::string& name) {
  // Read the screen (the root window) where the window lies: what X shows.
  wxRect rect = window->GetScreenRect();
  if (rect.width <= 0 || rect.height <= 0) return {};
  GdkPixbuf* pixbuf =
      gdk_pixbuf_get_from_window(gdk_get_default_root_window(), rect.x, rect.y, rect.width, rect.height);
  if (!pixbuf) return {};
  std::filesystem::path dir = std::filesystem::path(BinaryDir()) / "screenshots";
  std::filesystem::create_directories(dir);
  std::string path = (dir / (name + ".png")).string();
  bool saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr);
  g_object_unref(pixbuf);
  return saved ? path : std::string();
}

wxImage GrabAsShown(const wxWindow* window) { return GrabScreen(window->GetScreenRect()); }

}  // namespace jex::test

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (OnlyListing(argc, argv)) return RUN_ALL_TESTS();

  wxApp::SetInstance(new TestApp);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "cannot initialise wx (is DISPLAY set?)\n");
    return 1;
  }
  delete wxLog::SetActiveTarget(new wxLogStderr);
  wxSetAssertHandler(AbortOnAssert);
  wxInitAllImageHandlers();
  InstallPopupGuards();
  // As the program does: the keys move the focus as the windows are then.
  jex::widgets::KeepTabOrderCurrent();
  ::testing::UnitTest::GetInstance()->listeners().Append(new PopUpsShownInEachTest);
  if (!wxTheApp->CallOnInit()) return 1;

  int result;
  {
    // Pending() and Dispatch() only work with an active loop: the tests pump it.
    wxGUIEventLoop loop;
    wxEventLoopActivator activate(&loop);
    result = RUN_ALL_TESTS();
  }

  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
