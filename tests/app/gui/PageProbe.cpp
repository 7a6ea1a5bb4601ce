// The program as "jex" runs, with a hand that works its pages as a
// researcher does on a desktop, for the test of what the toolkit says
// meanwhile (ProgramTest): the application object is the program's own.
//
//   jex_page_probe FOLDER SHOTS
//
// An experiment runs on emulated units (a 5730 and a 5790) with video
// captured from an emulated camera, recording into FOLDER. At each size
// (maximised, 1024 x 768, the smallest, maximised again) every page is shown
// in turn; at 1024 x 768 and at the smallest size each page that scrolls is
// scrolled to its end and back by dragging its scroll bar and by the wheel.
// "Deprivation Rules" is photographed at each size into SHOTS, "EEG1 Delta"
// picked on it at the first (after a condition added to "EEG2 Delta" and
// removed again, which leaves a spare condition editor hidden). Then the experiment is stopped ("Stop") with
// "Motor Control" scrolled to its end, started again, and ended (End
// Experiment) with "Deprivation Rules" scrolled to its end. The window then
// closes and the program exits.
//
// It prints "step: <what>" as each step begins, "shot: <path> <x> <y> <w>
// <h>" for each picture with the part of it below the page's view, which no
// page may draw on (the notebooks' lower edges, the frame's border and its
// status bar), and "done" at the end; "probe: <why>" and exit status 1 when
// a step cannot be done.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <wx/aui/auibook.h>
#include <wx/listbox.h>
#include <wx/scrolwin.h>
#include <wx/statusbr.h>
#include <wx/timer.h>

#include "app/engine/ExperimentEngine.h"
#include "app/engine/PodUnits.h"
#include "app/gui/FrameIds.h"
#include "app/gui/SleepDepApp.h"
#include "app/gui/SleepDepFrame.h"
#include "core/widgets/PopoutNotebook.h"
#include "core/widgets/WidgetEvents.h"
#include "platform/ftdi/EmulatedDevices.h"
#include "podsim/Emulated5730.h"
#include "podsim/Emulated5790.h"
#include "scoring/gui/ScoreRulePanel.h"
#include "scoring/gui/ScoreRuleSetPanel.h"
#include "video/VideoCaptureSettings.h"
#include "video/VideoDevices.h"

// After every wx header: X11 defines macros (None, Bool, Status) that they use as names.
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace {

constexpr int kTickMs = 20;
// A step's wait ends once it is done, or fails after this long.
constexpr int kStepTicks = 60000 / kTickMs;
// After each step the toolkit lays out and paints before the next.
constexpr int kSettleTicks = 200 / kTickMs;
// A resize not done by then is asked again.
constexpr int kAgainTicks = 1000 / kTickMs;
// A drag of a scroll bar and a turn of the wheel: this many steps each way.
constexpr int kScrollSteps = 10;

struct Step {
  std::string what;
  std::function<void()> act;
  std::function<bool()> done;  // none: done at once
  // Acted again while not done: a resize asked while the window manager
  // still carries out the one before (a maximise undone restores the size
  // from before it) may be overtaken by it, as a hand on the mouse would
  // see and drag again.
  bool again = false;
};

Display* XDisplay() {
  GdkDisplay* gdk = gdk_display_get_default();
  return gdk && GDK_IS_X11_DISPLAY(gdk) ? gdk_x11_display_get_xdisplay(gdk) : nullptr;
}

void MovePointer(const wxPoint& screen) {
  if (Display* display = XDisplay()) {
    XTestFakeMotionEvent(display, -1, screen.x, screen.y, CurrentTime);
    XFlush(display);
  }
}

void Button(unsigned button, bool down) {
  if (Display* display = XDisplay()) {
    XTestFakeButtonEvent(display, button, down ? True : False, CurrentTime);
    XFlush(display);
  }
}

// The pages as the notebooks hold them: the main page, the sub-page (-1: none).
struct Page {
  const char* name;
  int page;
  int subPage;
};
constexpr Page kPages[] = {{"Data Plot", 0, -1},        {"5730 Settings", 1, -1},     {"Motor Control", 2, 0},
                           {"PC Schedule", 2, 1},       {"Deprivation Rules", 2, 2}, {"TTL Pulse", 2, 3}};

}  // namespace

// Outside the unnamed namespace: the toolkit's wxGetApp for it must not be unused.
class PageProbe : public SleepDep_wxApp {
 public:
  bool OnInit() override {
    if (argc < 3) {
      std::fprintf(stderr, "usage: jex_page_probe FOLDER SHOTS\n");
      return false;
    }
    folder_ = argv[1].utf8_string();
    shots_ = argv[2].utf8_string();
    jex::video::SetEmulatedCameraCountForTesting(1);
    if (!SleepDep_wxApp::OnInit()) return false;
    mouse_ = std::make_shared<podsim::Emulated5730>();
    rotor_ = std::make_shared<podsim::Emulated5790>();
    mouseDevice_ = podsim::AddEmulatedDevice(mouse_, "PAGE5730");
    rotorDevice_ = podsim::AddEmulatedDevice(rotor_, "PAGE5790");
    MakeScript();
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
    timer_.Start(kTickMs);
    return true;
  }

  // The toolkit takes the program's exit status from here (not from OnExit).
  int OnRun() override {
    const int status = SleepDep_wxApp::OnRun();
    return failed_ ? 1 : status;
  }

  int OnExit() override {
    timer_.Stop();
    const int status = SleepDep_wxApp::OnExit();
    jex::ftdi::emulation::RemoveDevice(mouseDevice_);
    jex::ftdi::emulation::RemoveDevice(rotorDevice_);
    return status;
  }

 private:
  SleepDep_wxFrame* Frame() const { return GetFrame(); }
  const FrameWindows& W() const { return Frame()->GetWindows(); }

  void Fail(const std::string& why) {
    std::printf("probe: %s\n", why.c_str());
    std::fflush(stdout);
    failed_ = true;
    timer_.Stop();
    Frame()->Close(true);
  }

  void Tick() {
    if (!Frame()) return;
    if (next_ >= script_.size()) {
      timer_.Stop();
      std::printf("done\n");
      std::fflush(stdout);
      Frame()->Close(true);
      return;
    }
    Step& step = script_[next_];
    if (ticks_ == 0) {
      std::printf("step: %s\n", step.what.c_str());
      std::fflush(stdout);
      if (step.act) step.act();
    }
    ++ticks_;
    if (!doneAt_) {
      if (!step.done || step.done()) {
        doneAt_ = ticks_;
      } else if (ticks_ > kStepTicks) {
        Fail("\"" + step.what + "\" never got done");
      } else if (step.again && ticks_ % kAgainTicks == 0) {
        step.act();
      }
      return;
    }
    if (ticks_ - doneAt_ < kSettleTicks) return;
    ++next_;
    ticks_ = 0;
    doneAt_ = 0;
  }

  void Add(std::string what, std::function<void()> act, std::function<bool()> done = nullptr, bool again = false) {
    script_.push_back({std::move(what), std::move(act), std::move(done), again});
  }

  void MakeScript() {
    Add("start the experiment with video", [this] { Start(); }, [this] { return started_; });
    const wxSize screen = wxGetDisplaySize();
    const auto maximised = [this, screen] {
      return Frame()->IsMaximized() && Frame()->GetSize().x > screen.x * 9 / 10;
    };
    struct Size {
      const char* name;
      std::function<void()> act;
      std::function<bool()> done;
      bool scroll;  // the pages that scroll are scrolled at this size
    };
    const Size sizes[] = {
        {"maximised", [] {}, maximised, false},
        {"1024 x 768",
         [this] {
           Frame()->Maximize(false);
           Frame()->SetSize(1024, 768);
         },
         [this] { return !Frame()->IsMaximized() && Frame()->GetSize() == wxSize(1024, 768); }, true},
        {"the smallest size", [this] { Frame()->SetSize(640, 480); },
         [this] { return Frame()->GetSize() == Frame()->GetMinSize(); }, true},
        {"maximised again", [this] { Frame()->Maximize(true); }, maximised, false},
    };
    for (const Size& size : sizes) {
      Add(std::string("resize: ") + size.name, size.act, size.done, true);
      for (const Page& page : kPages) {
        const std::string at = std::string(page.name) + " at " + size.name;
        Add("show " + at, [this, page] { Show(page); });
        if (std::string(page.name) == "Deprivation Rules") {
          // The user picks the rule on the page, as shown.
          if (&size == &sizes[0]) {
            // A condition added to "EEG2 Delta" and taken away again leaves
            // a spare condition editor, hidden, under the rule shown next.
            Add("pick EEG2 Delta", [this] { PickRule(1); });
            Add("add a condition to EEG2 Delta and remove it", [this] {
              W().ruleSetPanel->GetRulePanel()->AddCondition();
              W().ruleSetPanel->GetRulePanel()->RemoveLastCondition();
            });
            Add("pick EEG1 Delta at " + std::string(size.name), [this] { PickRule(0); });
          }
          std::string shot = std::string("page_probe_rules_") + size.name;
          for (char& c : shot)
            if (c == ' ') c = '_';
          Add("photograph " + at, [this, shot] { Photograph(shot); });
        }
        auto* scrolled = dynamic_cast<wxScrolledWindow*>(PageWindow(page));
        if (scrolled && size.scroll) AddScrollSteps(at, scrolled);
      }
    }
    // Stop and End with a page scrolled to its end, at 1024 x 768.
    Add("resize: 1024 x 768 to stop",
        [this] {
          Frame()->Maximize(false);
          Frame()->SetSize(1024, 768);
        },
        [this] { return !Frame()->IsMaximized() && Frame()->GetSize() == wxSize(1024, 768); }, true);
    EndWithPageScrolled(kPages[2], frame::kStopId);
    Add("start again", [this] { Start(); }, [this] { return started_; });
    EndWithPageScrolled(kPages[4], frame::kEndExperimentId);
  }

  void EndWithPageScrolled(const Page& page, int command) {
    Add(std::string("show ") + page.name + " to end", [this, page] { Show(page); });
    Add(std::string("scroll ") + page.name + " to its end", [this, page] {
      auto* scrolled = static_cast<wxScrolledWindow*>(PageWindow(page));
      scrolled->Scroll(-1, scrolled->GetScrollRange(wxVERTICAL));
    });
    Add(command == frame::kStopId ? "Stop" : "End Experiment",
        [this, command] {
          started_ = false;
          wxCommandEvent event(wxEVT_MENU, command);
          event.SetEventObject(Frame());
          Frame()->GetEventHandler()->ProcessEvent(event);
        },
        [this] { return !Frame()->IsStartingOrEnding() && !Frame()->GetEngine().IsRunning(); });
  }

  // Drags the page's scroll bar from its top to its bottom and back, then
  // turns the wheel over the page's middle down and up again.
  void AddScrollSteps(const std::string& at, wxScrolledWindow* page) {
    const auto thumb = [page](double where) {
      const wxRect rect = page->GetScreenRect();
      return wxPoint(rect.GetRight() - 3, rect.y + 4 + static_cast<int>((rect.height - 8) * where));
    };
    Add("drag the scroll bar of " + at, [this, thumb] {
      drag_ = 0;
      MovePointer(thumb(0.0));
    });
    // One pointer move a tick: the press, down in steps, up again, the release.
    Add("dragging the scroll bar of " + at, nullptr, [this, thumb] {
      constexpr int kPress = 3, kDown = kPress + kScrollSteps, kUp = kDown + kScrollSteps;
      ++drag_;
      if (drag_ == kPress) Button(1, true);
      if (drag_ > kPress && drag_ <= kDown) MovePointer(thumb(static_cast<double>(drag_ - kPress) / kScrollSteps));
      if (drag_ > kDown && drag_ <= kUp) MovePointer(thumb(1.0 - static_cast<double>(drag_ - kDown) / kScrollSteps));
      if (drag_ == kUp + 1) Button(1, false);
      return drag_ > kUp + 1;
    });
    Add("turn the wheel over " + at, [this, page] {
      wheel_ = 0;
      MovePointer(page->GetScreenRect().GetPosition() + page->GetClientSize() / 2);
    });
    Add("turning the wheel over " + at, nullptr, [this] {
      constexpr int kFirst = 3, kDown = kFirst + kScrollSteps, kUp = kDown + kScrollSteps;
      ++wheel_;
      if (wheel_ >= kFirst && wheel_ < kUp) {
        const unsigned button = wheel_ < kDown ? 5 : 4;  // down, then up
        Button(button, true);
        Button(button, false);
      }
      return wheel_ >= kUp;
    });
  }

  wxWindow* PageWindow(const Page& page) const {
    if (page.subPage >= 0) return W().controlNotebook->GetPage(static_cast<size_t>(page.subPage));
    return W().notebook->GetNotebook()->GetPage(static_cast<size_t>(page.page));
  }

  void Show(const Page& page) {
    W().notebook->GetNotebook()->SetSelection(static_cast<size_t>(page.page));
    if (page.subPage >= 0) W().controlNotebook->SetSelection(static_cast<size_t>(page.subPage));
    MovePointer(wxPoint(0, 0));
  }

  void PickRule(int line) {
    wxListBox* list = W().ruleSetPanel->GetRuleList();
    list->SetSelection(line);
    jex::widgets::PostChange(list, wxEVT_LISTBOX, line);
  }

  void Photograph(const std::string& name) {
    SleepDep_wxFrame* frame = Frame();
    frame->Raise();
    // The window's inside, from its menu bar down to its status bar, as far
    // as the screen shows it.
    wxRect shot(frame->ClientToScreen(wxPoint(0, 0)), frame->GetClientSize());
    for (const wxWindow* bar : {static_cast<const wxWindow*>(frame->GetMenuBar()),
                                static_cast<const wxWindow*>(frame->GetStatusBar())})
      shot.Union(bar->GetScreenRect());
    shot.Intersect(wxRect(wxPoint(0, 0), wxGetDisplaySize()));
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), shot.x, shot.y, shot.width,
                                                   shot.height);
    if (!pixbuf) {
      Fail("no picture of the window");
      return;
    }
    const std::string path = shots_ + "/" + name + ".png";
    const bool saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr);
    g_object_unref(pixbuf);
    if (!saved) {
      Fail("cannot save " + path);
      return;
    }
    // Below the part of the page shown: the notebooks' bottom edges, the
    // frame's border and its status bar, down to the window's bottom.
    const wxWindow* page = W().controlNotebook->GetPage(2);
    const int below = page->GetScreenRect().GetBottom() + 1;
    std::printf("shot: %s %d %d %d %d\n", path.c_str(), 0, below - shot.y, shot.width, shot.GetBottom() + 1 - below);
    std::fflush(stdout);
  }

  void Start() {
    std::string error;
    ExperimentSetup setup;
    setup.acquisition = OpenAcquisitionUnit("PAGE5730", 400, &error);
    if (setup.acquisition) setup.deprivation = OpenDeprivationUnit("PAGE5790", &error);
    if (!setup.acquisition || !setup.deprivation) {
      Fail("the units cannot be opened: " + error);
      return;
    }
    setup.filePath = folder_ + "/run" + std::to_string(++runs_) + ".edf";
    setup.epochLength = 1.0;
    VideoCaptureSettings video;
    video.sourceIndex = 0;
    video.compressorIndex = jex::video::PreferredCompressor(jex::video::ListVideoCompressors());
    video.fileName = folder_ + "/run" + std::to_string(runs_) + ".avi";
    Frame()->StartExperiment(setup, &video, [this] {
      if (!Frame()->StartRecording()) return;
      started_ = true;
    });
  }

  std::string folder_;
  std::string shots_;
  std::vector<Step> script_;
  size_t next_ = 0;
  int ticks_ = 0;
  int doneAt_ = 0;
  int drag_ = 0;
  int wheel_ = 0;
  int runs_ = 0;
  bool started_ = false;
  bool failed_ = false;
  wxTimer timer_;
  std::shared_ptr<podsim::Emulated5730> mouse_;
  std::shared_ptr<podsim::Emulated5790> rotor_;
  std::shared_ptr<jex::ftdi::emulation::EmulatedDevice> mouseDevice_, rotorDevice_;
};

wxIMPLEMENT_APP(PageProbe);
