// The program as "jex" runs, with a hand that works its pages as a
// researcher does on a desktop, for the test of what the toolkit says
// meanwhile (ProgramTest): the application object is the program's own.
//
//   jex_page_probe FOLDER SHOTS
//
// An experiment runs on emulated units (a 5730 and a 5790) with video
// captured from an emulated camera, recording into FOLDER. At each size
// (1024 x 768, maximised, the smallest, maximised again) every page is shown
// in turn; at 1024 x 768 and at the smallest size each page that scrolls is
// scrolled to its end and back by dragging its scroll bar and by the wheel,
// and the rule editor by the wheel.
// On "Deprivation Rules" the hand clicks "EEG2 Delta" and then "EEG1 Delta"
// in the rule list at each size (at the first, a condition is added to
// "EEG2 Delta" and removed again, which leaves a spare condition editor
// hidden), and the page is photographed into SHOTS. Then the experiment is
// stopped ("Stop") with "Motor Control" scrolled to its end, started again,
// and ended (End Experiment) with "Deprivation Rules" scrolled to its end.
// The window then closes and the program exits.
//
// Each time a plot paints, what X shows below the page's view (the
// notebooks' lower edges, the frame's border and its status bar, which no
// page may draw on) is read just before and just after: the plot's paint
// must leave it as it was.
//
// It prints "step: <what>" as each step begins, "shot: <path> <x> <y> <w>
// <h>" for each picture with the part of it below the page's view,
// "plot paints at <size>: <n>" for the plots' paints read at each size,
// "painted below the page: ..." for a plot's paint that changed what shows
// there (its pictures saved into SHOTS), and "done" at the end; "probe:
// <why>" and exit status 1 when a step cannot be done.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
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
#include "platform/ftdi/EmulatedDevices.h"
#include "plot/pgl/pglGLCanvas.h"
#include "podsim/Emulated5730.h"
#include "podsim/Emulated5790.h"
#include "scoring/gui/ScoreRulePanel.h"
#include "scoring/gui/ScoreRuleSetPanel.h"
#include "support/ScreenGrab.h"
#include "video/VideoCaptureSettings.h"
#include "video/VideoDevices.h"

// After every wx header: X11 defines macros (None, Bool, Status) that they use as names.
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace {

constexpr int kTickMs = 20;
// A step's wait ends once it is done, or fails after this long.
constexpr int kStepTicks = 60000 / kTickMs;
// Where the wheel turns a page: this far in from its left edge.
constexpr int kPageMargin = 6;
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
    paints_->shots = shots_;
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

  // Every handler of every event runs through here: a plot's paint is read
  // around, below the page's view.
  void CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor, wxEvent& event) const override {
    if (event.GetEventType() != wxEVT_PAINT || !dynamic_cast<pgl_wxGLCanvas*>(handler) || !Frame()) {
      SleepDep_wxApp::CallEventHandler(handler, functor, event);
      return;
    }
    const wxRect below = BelowTheRulePage();
    const wxImage before = jex::test::GrabScreen(below);
    SleepDep_wxApp::CallEventHandler(handler, functor, event);
    const wxImage after = jex::test::GrabScreen(below);
    paints_->Check(before, after, below, Frame()->ClientToScreen(wxPoint(0, 0)));
  }

 private:
  // The plots' paints read so far, and what one changed below the page.
  struct PlotPaints {
    std::string shots;
    std::string step;  // where the script is
    std::string size;  // the size the window was last given
    std::map<std::string, int> read;  // by size
    int spoilt = 0;

    void Check(const wxImage& before, const wxImage& after, const wxRect& below, const wxPoint& client) {
      if (!before.IsOk() || !after.IsOk() || before.GetSize() != after.GetSize()) return;
      ++read[size];
      int changed = 0, top = below.height, bottom = -1;
      for (int y = 0; y < before.GetHeight(); ++y)
        for (int x = 0; x < before.GetWidth(); ++x) {
          if (before.GetRed(x, y) == after.GetRed(x, y) && before.GetGreen(x, y) == after.GetGreen(x, y) &&
              before.GetBlue(x, y) == after.GetBlue(x, y))
            continue;
          ++changed;
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      if (changed == 0) return;
      // The first paint that spoils it is kept as pictures.
      if (++spoilt == 1) {
        before.SaveFile(wxString::FromUTF8(shots + "/page_probe_plot_paint_before.png"), wxBITMAP_TYPE_PNG);
        after.SaveFile(wxString::FromUTF8(shots + "/page_probe_plot_paint_after.png"), wxBITMAP_TYPE_PNG);
      }
      std::printf("painted below the page: at \"%s\", %d pixels in rows %d to %d of the window\n", step.c_str(),
                  changed, below.y - client.y + top, below.y - client.y + bottom);
      std::fflush(stdout);
    }
  };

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
      for (const auto& [size, count] : paints_->read) std::printf("plot paints at %s: %d\n", size.c_str(), count);
      std::printf("done\n");
      std::fflush(stdout);
      Frame()->Close(true);
      return;
    }
    Step& step = script_[next_];
    if (ticks_ == 0) {
      paints_->step = step.what;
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
      std::string name;
      std::function<void()> act;
      std::function<bool()> done;
      bool scroll;  // the pages that scroll, and the rule editor, are scrolled at this size
    };
    const auto toSmall = [this] {
      Frame()->Maximize(false);
      Frame()->SetSize(1024, 768);
    };
    const auto small = [this] { return !Frame()->IsMaximized() && Frame()->GetSize() == wxSize(1024, 768); };
    // As the user does: the window unmaximised and sized before the rules
    // are first looked at.
    const Size sizes[] = {
        {"1024 x 768", toSmall, small, true},
        {"maximised", [this] { Frame()->Maximize(true); }, maximised, false},
        {"the smallest size", [this] { Frame()->SetSize(640, 480); },
         [this] { return Frame()->GetSize() == Frame()->GetMinSize(); }, true},
        {"maximised again", [this] { Frame()->Maximize(true); }, maximised, false},
    };
    for (const Size& size : sizes) {
      Add("resize: " + size.name, [this, size] {
        paints_->size = size.name;
        size.act();
      }, size.done, true);
      for (const Page& page : kPages) {
        const std::string at = std::string(page.name) + " at " + size.name;
        Add("show " + at, [this, page] { Show(page); });
        if (std::string(page.name) == "Deprivation Rules") {
          // The user picks a rule in the list, by a click, at each size.
          AddClickOnRule(1, at);
          if (&size == &sizes[0]) {
            // A condition added to "EEG2 Delta" and taken away again leaves
            // a spare condition editor, hidden, under the rule shown next.
            Add("add a condition to EEG2 Delta and remove it", [this] {
              W().ruleSetPanel->GetRulePanel()->AddCondition();
              W().ruleSetPanel->GetRulePanel()->RemoveLastCondition();
            });
          }
          AddClickOnRule(0, at);
          std::string shot = "page_probe_rules_" + size.name;
          for (char& c : shot)
            if (c == ' ') c = '_';
          Add("photograph " + at, [this, shot] { Photograph(shot); });
          // By the wheel only: the top of the editor's scroll bar lies under
          // its score box, which takes a press there.
          if (size.scroll) AddScrollSteps("the rule editor at " + size.name, W().ruleSetPanel->GetRulePanel(), false);
        }
        auto* scrolled = dynamic_cast<wxScrolledWindow*>(PageWindow(page));
        if (scrolled && size.scroll) AddScrollSteps(at, scrolled);
      }
    }
    // Stop and End with a page scrolled to its end, at 1024 x 768.
    Add("resize: 1024 x 768 to stop", toSmall, small, true);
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

  // Drags the page's scroll bar from its top to its bottom and back (when
  // `byScrollBar`), then turns the wheel down and up again: over the page's
  // left margin, halfway down, for a page (in its middle a plot's drawing
  // may lie, which keeps its wheel: the page would stay), over the middle
  // for the rule editor.
  void AddScrollSteps(const std::string& at, wxScrolledWindow* page, bool byScrollBar = true) {
    if (byScrollBar) AddDragSteps(at, page);
    Add("turn the wheel over " + at, [this, page, byScrollBar] {
      wheel_ = 0;
      const wxSize half = page->GetClientSize() / 2;
      MovePointer(page->GetScreenRect().GetPosition() + wxPoint(byScrollBar ? kPageMargin : half.x, half.y));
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

  void AddDragSteps(const std::string& at, wxScrolledWindow* page) {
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

  // A click on line `line` of the rule list, as the hand picks a rule: done
  // once the rule editor shows that rule.
  void AddClickOnRule(int line, const std::string& at) {
    const std::string name = W().ruleSetPanel->GetRuleList()->GetString(static_cast<unsigned>(line)).utf8_string();
    Add("click " + name + " on " + at, [this, line] {
      click_ = 0;
      MovePointer(RuleOnScreen(line));
    }, [this, line, name] {
      ++click_;
      if (click_ == 3) Button(1, true);
      if (click_ == 4) Button(1, false);
      return click_ > 4 && W().ruleSetPanel->GetRuleList()->GetSelection() == line &&
             W().ruleSetPanel->GetRulePanel()->GetNameCtrl()->GetValue().utf8_string() == name;
    });
  }

  // The middle of the line's text in the rule list, on the screen.
  wxPoint RuleOnScreen(int line) const {
    wxListBox* list = W().ruleSetPanel->GetRuleList();
    int top = -1, bottom = -1;
    for (int y = 0; y < list->GetClientSize().y; ++y) {
      if (list->HitTest(wxPoint(4, y)) != line) continue;
      if (top < 0) top = y;
      bottom = y;
    }
    return list->ClientToScreen(wxPoint(list->GetTextExtent("EEG").x, (top + bottom) / 2));
  }

  // The window's inside, from its menu bar down to its status bar, as far
  // as the screen shows it.
  wxRect Inside() const {
    const SleepDep_wxFrame* frame = Frame();
    wxRect inside(frame->ClientToScreen(wxPoint(0, 0)), frame->GetClientSize());
    for (const wxWindow* bar : {static_cast<const wxWindow*>(frame->GetMenuBar()),
                                static_cast<const wxWindow*>(frame->GetStatusBar())})
      inside.Union(bar->GetScreenRect());
    return inside.Intersect(wxRect(wxPoint(0, 0), wxGetDisplaySize()));
  }

  // Below the part of the rule page shown: the notebooks' bottom edges, the
  // frame's border and its status bar, down to the window's bottom, across
  // the window (on the screen).
  wxRect BelowTheRulePage() const {
    const wxRect inside = Inside();
    const int below = W().controlNotebook->GetPage(2)->GetScreenRect().GetBottom() + 1;
    return wxRect(inside.x, below, inside.width, inside.GetBottom() + 1 - below);
  }

  void Photograph(const std::string& name) {
    Frame()->Raise();
    const wxRect shot = Inside();
    const wxImage picture = jex::test::GrabScreen(shot);
    const std::string path = shots_ + "/" + name + ".png";
    if (!picture.IsOk() || !picture.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG)) {
      Fail("no picture of the window in " + path);
      return;
    }
    const wxRect below = BelowTheRulePage();
    std::printf("shot: %s %d %d %d %d\n", path.c_str(), below.x - shot.x, below.y - shot.y, below.width, below.height);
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
  int click_ = 0;
  int runs_ = 0;
  bool started_ = false;
  bool failed_ = false;
  wxTimer timer_;
  const std::unique_ptr<PlotPaints> paints_ = std::make_unique<PlotPaints>();
  std::shared_ptr<podsim::Emulated5730> mouse_;
  std::shared_ptr<podsim::Emulated5790> rotor_;
  std::shared_ptr<jex::ftdi::emulation::EmulatedDevice> mouseDevice_, rotorDevice_;
};

wxIMPLEMENT_APP(PageProbe);
