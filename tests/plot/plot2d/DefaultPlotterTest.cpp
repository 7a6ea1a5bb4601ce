/*
 * Drives a DefaultPlotter inside a real 640x420 frame through the paths a user takes: menu
 * commands arrive as wxEVT_MENU events on the plotter's own handler, and mouse events go straight
 * to the plotter window's or the legend's handler. The fixture builds a fresh frame and plotter
 * for each test and destroys them afterwards. Pop-up menus, modal dialogs and file selectors are
 * intercepted by scoped objects that swap in a recording or answering handler and restore the
 * previous one on destruction, so nested ones must be destroyed in reverse order of creation. The
 * tests cover commands, zooming, the legend splitter, the viewport dialog, JPG export, printing,
 * feeding from a second thread, a screenshot, axis label layout and wheel routing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>

#include "core/widgets/FloatSpinCtrl.h"
#include "core/widgets/PenBrushDialog.h"
#include "platform/modal/ModalSeam.h"
#include "plot/plot2d/ComplexPlottableLine.h"
#include "plot/plot2d/DefaultPlotter.h"
#include "plot/plot2d/PlotAxisLabel.h"
#include "plot/plot2d/PlotLegend.h"
#include "plot/plot2d/PlottableAnnotations.h"
#include "plot/plot2d/PlotterWindow.h"
#include "plot/plot2d/ViewportPanel.h"
#include "support/GuiTest.h"
#include "support/HandClick.h"
#include "support/ScreenshotChecks.h"
#include "support/TestPaths.h"
#include "support/WheelPage.h"

namespace {

// GTK paints on its frame clock: pumping alone may return before it does.
void LetItPaint(int ms = 300) {
  // Pumps in 50 ms slices with a short sleep between, until ms milliseconds have passed on the
  // stopwatch.
  for (wxStopWatch watch; watch.Time() < ms;) {
    jex::test::PumpEvents(50);
    wxMilliSleep(10);
  }
}

// Records pop-up menus instead of showing them.
class PopupRecorder {
 public:
  PopupRecorder() {
    // Each pop-up is recorded with its window, menu and position and never shown; the handler that
    // was installed before is kept for the destructor to put back.
    previous_ = wxRightClickMenuHandler::SetPopupHandler([this](wxWindow* window, wxMenu* menu, const wxPoint& at) {
      shown.push_back({window, menu, at});
    });
  }
  ~PopupRecorder() { wxRightClickMenuHandler::SetPopupHandler(previous_); }
  struct Shown {
    wxWindow* window;
    wxMenu* menu;
    wxPoint at;
  };
  std::vector<Shown> shown;

 private:
  wxRightClickMenuHandler::PopupHandler previous_;
};

// Answers the next modal dialog with the given function.
class ModalAnswer {
 public:
  // The handler gets the dialog before returning the code ShowModal would, so it can fill in
  // fields and then choose OK or Cancel.
  explicit ModalAnswer(jex::modal::ShowModalHandler handler)
      : previous_(jex::modal::SetShowModalHandler(std::move(handler))) {}
  ~ModalAnswer() { jex::modal::SetShowModalHandler(previous_); }

 private:
  jex::modal::ShowModalHandler previous_;
};

// Replaces the file selector: each call records "message|default file|wildcard" in asked and
// returns the fixed path. The lambda holds this, so the object must outlive every call it answers.
class FileAnswer {
 public:
  explicit FileAnswer(const std::string& path)
      : previous_(jex::modal::SetFileSelectorHandler([this, path](const wxString& message, const wxString&,
                                                                  const wxString& file, const wxString&,
                                                                  const wxString& wildcard, int, wxWindow*) {
          asked.push_back(message + "|" + file + "|" + wildcard);
          return wxString(path);
        })) {}
  ~FileAnswer() { jex::modal::SetFileSelectorHandler(previous_); }
  std::vector<wxString> asked;

 private:
  jex::modal::FileSelectorHandler previous_;
};

class DefaultPlotterTest : public testing::Test {
 protected:
  // The plotter is shown and painted before any test runs, so the viewport already has its pixel
  // size when the test reads it.
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "Data Plot", wxDefaultPosition, wxSize(640, 420));
    plot_ = new DefaultPlotter(frame_);
    frame_->Show();
    LetItPaint(200);
  }
  void TearDown() override {
    // wx deletes a destroyed top-level window later, during event processing, hence the pump after
    // it.
    frame_->Destroy();
    jex::test::PumpEvents();
  }
  void Command(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    plot_->GetEventHandler()->ProcessEvent(event);
  }
  // The button flags match the press type, so a handler reading button state sees a held button on
  // presses and none on releases and motion.
  void PlotMouse(wxEventType type, int x, int y) {
    wxMouseEvent event(type);
    event.SetPosition(wxPoint(x, y));
    event.m_leftDown = type == wxEVT_LEFT_DOWN;
    event.m_rightDown = type == wxEVT_RIGHT_DOWN;
    plot_->GetPlotterWindow()->GetEventHandler()->ProcessEvent(event);
  }
  // Legend events carry a position only, with no button flags.
  void LegendMouse(wxEventType type, int x, int y) {
    wxMouseEvent event(type);
    event.SetPosition(wxPoint(x, y));
    plot_->GetLegend()->GetEventHandler()->ProcessEvent(event);
  }
  void LegendClick(int x0, int y0, int x1, int y1) {
    LegendMouse(wxEVT_LEFT_DOWN, x0, y0);
    LegendMouse(wxEVT_LEFT_UP, x1, y1);
  }

  wxFrame* frame_ = nullptr;
  DefaultPlotter* plot_ = nullptr;
};

TEST_F(DefaultPlotterTest, StartsAsTheDataPlotExpects) {
  const plot_viewport_t& v = plot_->GetViewport();
  EXPECT_EQ(v.top, 1.0);
  EXPECT_EQ(v.left, -1.0);
  EXPECT_EQ(v.height, 2.0);
  EXPECT_EQ(plot_->GetZoomController().GetTool(), kZoomNone);
  EXPECT_FALSE(plot_->IsLegendShown());
  EXPECT_FALSE(plot_->GetSplitter()->IsSplit());
  EXPECT_EQ(plot_->GetPlotterWindow()->GetPlottables().size(), 5u);  // legend, axes, grid, zoom
  EXPECT_EQ(plot_->GetPlotterWindow()->GetMouseTarget(), plot_);
}

// With the box tool active, a right press and release must open the options menu exactly once,
// with no capture, drag or viewport change.
TEST_F(DefaultPlotterTest, RightClickOpensTheOptionsMenuWithoutZooming) {
  PopupRecorder popups;
  plot_->SelectZoomTool(kZoomBox);
  plot_viewport_t before = plot_->GetViewport();
  PlotMouse(wxEVT_RIGHT_DOWN, 40, 30);
  PlotMouse(wxEVT_RIGHT_UP, 40, 30);
  ASSERT_EQ(popups.shown.size(), 1u);
  EXPECT_EQ(popups.shown[0].menu, plot_->GetPopupMenu());
  EXPECT_EQ(plot_->GetPopupMenu()->FindItem(DefaultPlotter::ID_SAVE_JPG)->GetItemLabel(), "Save to JPG");
  EXPECT_FALSE(plot_->GetPlotterWindow()->HasCapture());
  EXPECT_FALSE(plot_->GetZoomController().IsDragging());
  EXPECT_TRUE(plot_->GetViewport() == before);
  // A release without its press opens nothing.
  PlotMouse(wxEVT_RIGHT_UP, 40, 30);
  EXPECT_EQ(popups.shown.size(), 1u);
}

// The line's points span x 0..10 and y 0..5, so auto-scaling x puts left at 0, and full
// auto-scaling leaves bottom below 0 and top above 5.
TEST_F(DefaultPlotterTest, MenuCommandTable) {
  ComplexPlottableLine line;
  line.AddPoint(0, 0);
  line.AddPoint(10, 5);
  plot_->AddPlottable(&line);

  Command(kZoomBox);
  EXPECT_EQ(plot_->GetZoomController().GetTool(), kZoomBox);
  Command(kZoomPan);
  EXPECT_EQ(plot_->GetZoomController().GetTool(), kZoomPan);
  Command(kAutoScaleX);  // leaves the tool
  EXPECT_EQ(plot_->GetZoomController().GetTool(), kZoomPan);
  EXPECT_EQ(plot_->GetViewport().left, 0);
  Command(kAutoScale);  // and "Auto Scale" puts it back to "No Zooming"
  EXPECT_EQ(plot_->GetZoomController().GetTool(), kZoomNone);
  EXPECT_LT(plot_->GetViewport().bottom, 0);  // y margin 0.2
  EXPECT_GT(plot_->GetViewport().top, 5);

  EXPECT_TRUE(plot_->GetGrid().IsEnabled());
  Command(DefaultPlotter::ID_TOGGLE_GRID);
  EXPECT_FALSE(plot_->GetGrid().IsEnabled());

  Command(DefaultPlotter::ID_TOGGLE_Y_AXIS);
  EXPECT_FALSE(plot_->IsYAxisShown());
  EXPECT_FALSE(plot_->GetYAxis()->IsShown());
  EXPECT_FALSE(plot_->GetCornerPanel()->IsShown());
  Command(DefaultPlotter::ID_TOGGLE_Y_AXIS);
  EXPECT_TRUE(plot_->GetCornerPanel()->IsShown());

  Command(DefaultPlotter::ID_LEGEND_HIDE);  // not shown: nothing changes
  EXPECT_FALSE(plot_->GetSplitter()->IsSplit());
  // An unassigned id inside the command range must be ignored without effect.
  Command(20010);  // in the range, but no command
}

TEST_F(DefaultPlotterTest, ZoomInOutAndBackThroughThePlotsTools) {
  plot_viewport_t start = plot_->GetViewport();
  // v is a live reference that follows every change, while start is a copy of the first view.
  const plot_viewport_t& v = plot_->GetViewport();
  auto click = [&](int x, int y) {
    PlotMouse(wxEVT_LEFT_DOWN, x, y);
    PlotMouse(wxEVT_LEFT_UP, x, y);
  };
  const int cx = v.pixelWidth / 2, cy = v.pixelHeight / 2;
  Command(kZoomIn);
  click(cx, cy);
  click(cx, cy);
  // Each zoom-in click at the centre halves the width, so two clicks give a quarter; two zoom-out
  // clicks restore it.
  EXPECT_NEAR(v.width, start.width / 4, 1e-12);
  Command(kZoomOut);
  click(cx, cy);
  click(cx, cy);
  EXPECT_NEAR(v.width, start.width, 1e-12);
  EXPECT_NEAR(v.left, start.left, 0.05);  // within a pixel of where it began

  Command(kZoomBox);
  // The box drag from (10, 10) to the centre must narrow the view and release the mouse capture on
  // release.
  PlotMouse(wxEVT_LEFT_DOWN, 10, 10);
  PlotMouse(wxEVT_MOTION, cx, cy);
  PlotMouse(wxEVT_LEFT_UP, cx, cy);
  EXPECT_LT(v.width, start.width);
  EXPECT_FALSE(plot_->GetPlotterWindow()->HasCapture());

  // Back to the view typed in: the zoom never loses where it was.
  plot_->SetViewport(start);
  EXPECT_TRUE(plot_->GetViewport() == start);
}

TEST_F(DefaultPlotterTest, LegendSidesAndTheSashCannotCloseIt) {
  // The second identical command must leave the split as it is: legend first, sash at 22 px.
  Command(DefaultPlotter::ID_LEGEND_LEFT);
  Command(DefaultPlotter::ID_LEGEND_LEFT);
  wxSplitterWindow* splitter = plot_->GetSplitter();
  ASSERT_TRUE(splitter->IsSplit());
  EXPECT_EQ(splitter->GetWindow1(), plot_->GetLegend());
  EXPECT_EQ(splitter->GetSashPosition(), 22);

  Command(DefaultPlotter::ID_LEGEND_RIGHT);
  EXPECT_EQ(splitter->GetWindow2(), plot_->GetLegend());
  EXPECT_EQ(splitter->GetSplitMode(), wxSPLIT_VERTICAL);
  LetItPaint(100);
  EXPECT_EQ(plot_->GetLegend()->GetSize().x, 22);  // its minimum width, at the right edge
  EXPECT_EQ(plot_->GetLegend()->GetPosition().x + 22, splitter->GetClientSize().x);

  // Dragging the sash away unsplits and tells the plot; the legend returns.
  splitter->Unsplit(plot_->GetLegend());
  wxSplitterEvent unsplit(wxEVT_SPLITTER_UNSPLIT, splitter);
  unsplit.SetEventObject(splitter);
  splitter->GetEventHandler()->ProcessEvent(unsplit);
  LetItPaint(100);
  ASSERT_TRUE(splitter->IsSplit());
  EXPECT_EQ(splitter->GetWindow2(), plot_->GetLegend());

  Command(DefaultPlotter::ID_LEGEND_BOTTOM);
  EXPECT_EQ(splitter->GetSplitMode(), wxSPLIT_HORIZONTAL);
  Command(DefaultPlotter::ID_LEGEND_HIDE);
  EXPECT_FALSE(splitter->IsSplit());
  EXPECT_FALSE(plot_->IsLegendShown());
}

TEST_F(DefaultPlotterTest, LegendSwatchClicksToggleTheirEntry) {
  ComplexPlottableLine eeg, emg;
  eeg.SetName("EEG1");
  emg.SetName("EMG");
  for (auto* line : {&eeg, &emg}) {
    plot_->AddPlottable(line);
    plot_->AddLegendItem(line);
  }
  plot_->ShowLegend(true, wxLEFT);
  LetItPaint(100);

  struct Row {
    int pressX, pressY, releaseX, releaseY;
    bool toggles;
  };
  // Row 0 lies at y 3..15, row 1 at 16..28; the swatch column is x 4..12.
  const Row rows[] = {
      {3, 8, 3, 8, false},   {13, 8, 13, 8, false}, {4, 8, 4, 8, true},
      {12, 8, 12, 8, true},  {8, 8, 8, 20, false},  // pressed on one row, released on the next
      {8, 60, 8, 60, false},                        // below the entries
  };
  // eeg is re-enabled after each row, so every row starts from the same state.
  for (const auto& r : rows) {
    bool before = eeg.IsEnabled();
    LegendClick(r.pressX, r.pressY, r.releaseX, r.releaseY);
    EXPECT_EQ(eeg.IsEnabled() != before, r.toggles) << r.pressX << "," << r.pressY;
    eeg.Enable();
  }
  // y 20 lies in row 1, so this click toggles EMG, not EEG1.
  LegendClick(8, 20, 8, 20);
  EXPECT_FALSE(emg.IsEnabled());
}

TEST_F(DefaultPlotterTest, LegendMenuCommandsAndTheLinesOwnOptions) {
  PopupRecorder popups;
  ComplexPlottableLine a, b, c;
  for (auto* line : {&a, &b, &c}) {
    line->AddPoint(1, 2);
    line->AddPoint(3, 4);
    plot_->AddPlottable(line);
    plot_->AddLegendItem(line);
  }
  PlotLegend* legend = plot_->GetLegend();
  // Rows are 13 px apart, so y 8 + 13 * row lands inside that row.
  auto rightClick = [&](int row) {
    LegendMouse(wxEVT_RIGHT_DOWN, 8, 8 + 13 * row);
    LegendMouse(wxEVT_RIGHT_UP, 8, 8 + 13 * row);
  };
  // Counts "Options" items, to check that a rebuilt menu does not pile up one per right-click.
  auto options = [&] {
    int n = 0;
    for (wxMenuItem* item : legend->GetPopupMenu()->GetMenuItems()) n += item->GetItemLabel() == "Options";
    return n;
  };
  rightClick(1);
  rightClick(2);
  EXPECT_EQ(popups.shown.size(), 2u);
  // The context item follows the last right-clicked row, so "disable others" keeps c.
  EXPECT_EQ(legend->GetContextItem(), &c);
  EXPECT_EQ(options(), 1);

  wxCommandEvent disableOthers(wxEVT_MENU, PlotLegend::ID_DISABLE_OTHERS);
  legend->RunMenuCommand(disableOthers);
  EXPECT_FALSE(a.IsEnabled());
  EXPECT_FALSE(b.IsEnabled());
  EXPECT_TRUE(c.IsEnabled());
  rightClick(0);
  // Row 0 (a) is disabled at this point, so its menu offers "Enable" in the disable slot.
  EXPECT_EQ(legend->GetPopupMenu()->FindItem(PlotLegend::ID_DISABLE)->GetItemLabel(), "Enable");
  wxCommandEvent showAll(wxEVT_MENU, PlotLegend::ID_SHOW_ALL);
  legend->RunMenuCommand(showAll);
  EXPECT_TRUE(a.IsEnabled() && b.IsEnabled() && c.IsEnabled());

  // Cancelling "Edit Style" keeps the pen; OK takes the dialog's pen and colour.
  a.SetPen(wxPen(*wxGREEN, 2));
  wxCommandEvent edit(wxEVT_MENU, PlotLegend::ID_EDIT_STYLE);
  {
    ModalAnswer cancel([](wxDialog*) { return static_cast<int>(wxID_CANCEL); });
    legend->RunMenuCommand(edit);
  }
  EXPECT_EQ(a.GetPen().GetColour(), *wxGREEN);
  {
    ModalAnswer ok([](wxDialog* dialog) {
      static_cast<wxPenBrushDialog*>(dialog)->SetPen(wxPen(*wxBLUE, 3));
      return static_cast<int>(wxID_OK);
    });
    legend->RunMenuCommand(edit);
  }
  EXPECT_EQ(a.GetPen().GetColour(), *wxBLUE);
  EXPECT_EQ(a.GetColour(), *wxBLUE);

  // The line's own "Save CSV" reached through the legend writes the shown points.
  jex::test::TempDir dir;
  FileAnswer file(dir.File("eeg.csv"));
  wxCommandEvent save(wxEVT_MENU, ComplexPlottableLine::ID_SAVE_CSV);
  legend->RunMenuCommand(save);
  std::ifstream in(dir.File("eeg.csv"));
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "1.000000e+00, 2.000000e+00\n3.000000e+00, 4.000000e+00\n");
}

TEST_F(DefaultPlotterTest, ViewportDialogAppliesTypedEdgesAndCancelKeepsTheView) {
  {
    ModalAnswer ok([](wxDialog* dialog) {
      auto* panel = static_cast<ViewportDialog*>(dialog)->GetViewportPanel();
      panel->GetTopBox()->SetValue(10);
      panel->GetBottomBox()->SetValue(-10);
      panel->GetLeftBox()->SetValue(100);
      panel->GetRightBox()->SetValue(160);
      return static_cast<int>(wxID_OK);
    });
    plot_->EditViewport();
  }
  const plot_viewport_t& v = plot_->GetViewport();
  // Top 10 and bottom -10 give height 20, and left 100 and right 160 give width 60.
  EXPECT_EQ(v.top, 10);
  EXPECT_EQ(v.height, 20);
  EXPECT_EQ(v.left, 100);
  EXPECT_EQ(v.width, 60);
  EXPECT_TRUE(v.keepRight && v.keepBottom);

  plot_viewport_t before = plot_->GetViewport();
  {
    ModalAnswer cancel([](wxDialog* dialog) {
      static_cast<ViewportDialog*>(dialog)->GetViewportPanel()->GetTopBox()->SetValue(99);
      return static_cast<int>(wxID_CANCEL);
    });
    plot_->EditViewport();
  }
  EXPECT_TRUE(plot_->GetViewport() == before);

  // A bottom above or equal to the top (10) must show one message box and keep the previous view.
  for (double bottom : {25.0, 10.0}) {  // above the top, then equal to it
    jex::test::MessageBoxRecorder boxes;
    ModalAnswer reversed([bottom](wxDialog* dialog) {
      static_cast<ViewportDialog*>(dialog)->GetViewportPanel()->GetBottomBox()->SetValue(bottom);
      return static_cast<int>(wxID_OK);
    });
    plot_->EditViewport();
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(plot_->GetViewport() == before);
  }
}

// The boxes show three decimals ("10.000"), yet a view narrower than that must come back exactly
// when nothing is edited.
TEST_F(DefaultPlotterTest, ViewportPanelKeepsNarrowViewsExact) {
  ViewportPanel* panel = plot_->GetViewportDialog()->GetViewportPanel();
  plot_viewport_t narrow;
  narrow.Set(1e-6, 1000, 2e-6, 1e-7, 0, 0, 100, 100);
  panel->SetViewport(narrow);
  plot_viewport_t back = panel->GetViewport();  // OK pressed unchanged
  EXPECT_EQ(back.top, narrow.top);
  EXPECT_EQ(back.bottom, narrow.bottom);
  EXPECT_EQ(back.left, narrow.left);
  EXPECT_EQ(back.right, narrow.right);

  plot_viewport_t wide;
  wide.Set(10, 100, 20, 60, 0, 0, 100, 100);
  panel->SetViewport(wide);
  EXPECT_EQ(panel->GetTopBox()->GetTextCtrl()->GetValue(), "10.000");
  panel->GetBottomBox()->SetValue(5);
  panel->GetTopBox()->SetValue(2);
  // Top 2 minus bottom 5 gives a height of -3.
  EXPECT_EQ(panel->GetViewport().height, -3);  // the panel reports; the plot refuses
}

// Returns the first file-dialog request as "message|file|wildcard", or an empty string if no
// dialog was asked for.
std::string SavedJpeg(DefaultPlotter* plot, const std::string& path) {
  FileAnswer file(path);
  plot->SaveJpg();
  return file.asked.empty() ? std::string() : file.asked[0].ToStdString();
}

TEST_F(DefaultPlotterTest, JpgExportReloadsAtTheWindowsSize) {
  jex::test::TempDir dir;
  EXPECT_EQ(SavedJpeg(plot_, dir.File("plot.jpg")), "Save JPG|plot.jpg|JPG files (*.jpg)|*.jpg");
  wxImage image;
  ASSERT_TRUE(image.LoadFile(dir.File("plot.jpg"), wxBITMAP_TYPE_JPEG));
  EXPECT_EQ(image.GetSize(), plot_->GetClientSize());

  jex::test::MessageBoxRecorder boxes;
  // An unwritable path must return false and report it in one message box.
  EXPECT_FALSE(plot_->SaveImage("/nonexistent-folder/plot.jpg"));
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].message, "Unable to save as /nonexistent-folder/plot.jpg");
}

// A horizontal line is placed at 1% of the height above the bottom, the picture is rendered at
// 300x200, and column 150 is scanned bottom-up for the first strongly red pixel. With the x axis
// that row is about 200 - 35 - 2 = 163; without it, about 198.
TEST_F(DefaultPlotterTest, PictureWithoutTheXAxisReachesTheBottomEdge) {
  PlottableAnnotations floor;
  floor.SetMarkerStyle(4);
  floor.SetOrientation(wxHORIZONTAL);
  plot_->AddPlottable(&floor);
  const int w = 300, h = 200;
  auto rowOfLine = [&] {
    plot_viewport_t v = plot_->GetViewport();
    floor.Clear();
    floor.AddAnnotation(0, v.bottom + 0.01 * v.height, "");
    wxBitmap bitmap(w, h);
    {
      wxMemoryDC dc(bitmap);
      dc.SetBackground(*wxWHITE_BRUSH);
      dc.Clear();
      plot_->RenderTo(dc, w, h);
    }
    wxImage image = bitmap.ConvertToImage();
    for (int y = h - 1; y >= 0; --y)
      if (image.GetRed(150, y) > 200 && image.GetGreen(150, y) < 80) return y;
    return -1;
  };
  int withAxis = rowOfLine();
  plot_->ShowXAxis(false);
  int withoutAxis = rowOfLine();
  EXPECT_NEAR(withAxis, h - 35 - 2, 2);
  EXPECT_NEAR(withoutAxis, h - 2, 2);

  wxBitmap page(400, 300);
  wxMemoryDC printer(page);
  // PrintPage must draw into a bitmap-backed DC; Print is then cancelled through the modal
  // handler.
  EXPECT_TRUE(plot_->PrintPage(printer));
  ModalAnswer cancel([](wxDialog*) { return static_cast<int>(wxID_CANCEL); });
  plot_->Print();  // cancelled: nothing printed, nothing hangs
}

TEST_F(DefaultPlotterTest, FedFromAnotherThreadWhileRepainting) {
  ComplexPlottableLine line;
  // With the cap at 1000 and a clear at every i % 1000 == 999, the count never exceeds 1000.
  line.SetMaxPoints(1000);
  PlottableAnnotations marks;
  marks.SetMarkerStyle(4);
  plot_->AddPlottable(&line);
  plot_->AddPlottable(&marks);
  plot_viewport_t view;
  view.Set(1.5, 0, 3, 4, 0, 0, 100, 100);
  plot_->SetViewport(view);

  std::atomic<bool> done{false};
  std::thread device([&] {
    for (int i = 0; i < 4000; ++i) {
      double t = i * 0.001;
      line.AddPoint(std::fmod(t, 4.0), std::sin(t * 10));
      if (i % 400 == 0) marks.AddAnnotation(std::fmod(t, 4.0), 0, "TTL In = 1");
      if (i % 1000 == 999) {
        line.Clear();
        marks.Clear();
      }
      if (i % 4 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));  // about 2 s in all
    }
    done = true;
  });
  int repaints = 0;
  wxStopWatch watch;
  // Repaints run until the worker finishes, with a 10 s ceiling; each one forces a synchronous
  // paint while points are still arriving.
  while (!done && watch.Time() < 10000) {
    plot_->GetPlotterWindow()->Refresh(false);
    plot_->GetPlotterWindow()->Update();
    jex::test::PumpEvents(50);
    wxMilliSleep(50);
    ++repaints;
  }
  device.join();
  EXPECT_GT(repaints, 3);
  EXPECT_LE(line.GetCount(), 1000u);
  // One more paint once the worker has stopped.
  plot_->GetPlotterWindow()->Refresh(false);
  plot_->GetPlotterWindow()->Update();
}

TEST_F(DefaultPlotterTest, Screenshot) {
  ComplexPlottableLine lines[3];
  const wxColour colours[3] = {wxColour(0, 90, 200), wxColour(200, 40, 40), wxColour(0, 140, 60)};
  const char* names[3] = {"EEG1", "EEG2", "EMG"};
  for (int c = 0; c < 3; ++c) {
    lines[c].SetName(names[c]);
    lines[c].SetPen(wxPen(colours[c], 1));
    lines[c].SetBrush(wxBrush(colours[c]));
    lines[c].SetMaxPoints(20000);
    // t runs 0..9.995 in 5 ms steps; the three lines are centred at -6, 0 and 6.
    for (int i = 0; i < 2000; ++i) {
      double t = i * 0.005;
      lines[c].AddPoint(t, (c - 1) * 6 + 2.5 * std::sin(t * (3 + c)) + 0.6 * std::sin(t * 41 + c));
    }
    plot_->AddPlottable(&lines[c]);
    plot_->AddLegendItem(&lines[c]);
  }
  lines[1].AddPoint(5.5, std::nan(""));  // a gap
  PlottableAnnotations zero, ttl;
  zero.AddAnnotation(0, 0, "");
  zero.SetMarkerStyle(4);
  zero.SetOrientation(wxHORIZONTAL);
  zero.SetPen(*wxBLACK_PEN);
  ttl.SetMarkerStyle(4);
  ttl.SetLabelPosition(wxBOTTOM);
  ttl.AddAnnotation(3.2, 0, "TTL In = 1");
  ttl.AddAnnotation(7.4, 0, "TTL In = 0");
  plot_->AddPlottable(&zero);
  plot_->AddPlottable(&ttl);
  plot_->SetXLabel("Time (s)");
  plot_->SetYLabel("EEG1 uV");
  plot_->AutoScale();
  plot_->ShowLegend(true, wxRIGHT);
  LetItPaint(100);
  // Puts the sash 70 px from the right edge, widening the legend past its 22 px minimum.
  plot_->GetSplitter()->SetSashPosition(plot_->GetClientSize().x - 70);  // as a user widens it
  LetItPaint(400);
  std::string path = jex::test::SaveScreenshot(frame_, "plot2d-default-plotter");
  EXPECT_TRUE(jex::test::IsPictureOf(path, frame_));
  // Each line's colour is drawn where the plot is.
  const wxWindow* plot = plot_->GetPlotterWindow();
  // The plot window's rectangle is taken relative to the frame, which is the screenshot's origin;
  // each colour must show there within a tolerance of 30.
  const wxRect area(plot->GetScreenPosition() - frame_->GetScreenPosition(), plot->GetSize());
  for (const wxColour& colour : colours) EXPECT_TRUE(jex::test::ShowsColourIn(path, area, colour, 30));
}

TEST(PlotLegendTest, DestroyedWithAnOptionsMenuAttached) {
  PopupRecorder popups;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "legend");
  ComplexPlottableLine line;
  {
    auto* legend = new PlotLegend(frame, "PlotLegend");
    legend->AddItem(&line);
    wxMouseEvent press(wxEVT_RIGHT_DOWN);
    press.SetPosition(wxPoint(8, 8));
    legend->GetEventHandler()->ProcessEvent(press);
    ASSERT_EQ(legend->GetContextItem(), &line);
    // The right press attached the line's menu to the legend; after both windows go, the line's
    // own menu must still hold its three items.
    legend->Destroy();  // the line's own menu must survive
  }
  frame->Destroy();
  jex::test::PumpEvents();
  ASSERT_NE(line.GetContextMenu(), nullptr);
  EXPECT_EQ(line.GetContextMenu()->GetMenuItemCount(), 3u);
}

}  // namespace
// The x axis labels its ticks at a regular stride, none overlapping another,
// a bound box or a bound's text, none missing where one would fit next to
// the lower bound, and the bound boxes fit their text inside the strip.
TEST_F(DefaultPlotterTest, XAxisLabelsNeverOverlapAndNoneIsMissingNearTheOrigin) {
  // Each range is set as left and width on the plotter window's viewport, then painted before the
  // labels are read.
  const double ranges[][2] = {{0, 9.995}, {-1, 9},      {0, 0.001},          {100000, 100010}, {-3.3, 2.7},
                              {0, 120},   {1e-6, 3e-6}, {-12345.6, 54321.7}, {-1e9, 1e9}};
  PlotAxisLabel* axis = plot_->GetXAxis();
  for (const auto& range : ranges) {
    SCOPED_TRACE(std::to_string(range[0]) + " .. " + std::to_string(range[1]));
    plot_viewport_t v = plot_->GetPlotterWindow()->GetViewport();
    v.SetLeft(range[0]);
    v.SetWidth(range[1] - range[0]);
    plot_->GetPlotterWindow()->SetViewport(v);
    LetItPaint(150);
    const std::vector<wxRect> labels = axis->GetDrawnLabels();
    const wxRect lowerBox = axis->GetLowerBox()->GetRect();
    const wxRect upperBox = axis->GetUpperBox()->GetRect();
    EXPECT_GE(lowerBox.GetLeft(), 0);
    EXPECT_LE(upperBox.GetRight(), axis->GetClientSize().x - 1);
    EXPECT_TRUE(jex::test::TextFieldsFit(axis));
    ASSERT_FALSE(labels.empty());
    for (size_t i = 0; i < labels.size(); ++i) {
      EXPECT_FALSE(labels[i].Intersects(lowerBox)) << i;
      EXPECT_FALSE(labels[i].Intersects(upperBox)) << i;
      if (i == 0) continue;
      EXPECT_GT(labels[i].GetLeft(), labels[i - 1].GetRight()) << i;
      // A regular stride: the labels are as far apart as their ticks, give
      // or take the pixel the ticks are rounded to.
      EXPECT_NEAR(labels[i].GetLeft() - labels[i - 1].GetLeft(), labels[1].GetLeft() - labels[0].GetLeft(), 1) << i;
    }
    // With one label there is no stride to measure.
    if (labels.size() < 2) continue;  // a range of two ticks
    const int stride = labels[1].GetLeft() - labels[0].GetLeft();
    // The first label must start less than one stride plus 8 px right of the lower box; a larger
    // gap means a label that would have fit there was left out.
    EXPECT_LT(labels.front().GetLeft() - lowerBox.GetRight(), stride + 8) << "a label is missing near the origin";
  }
}

namespace {

// The value axis: round values at an even spacing, every label apart from
// the others and from the bound boxes, "0" centred on the zero line, at
// every plot height from 100 pixels up.
TEST_F(DefaultPlotterTest, YAxisLabelsAreRoundEvenlySpacedAndZeroSitsOnTheZeroLine) {
  const double ranges[][2] = {{-400, 400}, {-50, 350}, {-3.3, 2.7}, {0, 10}, {-1000, 200}};
  PlotAxisLabel* axis = plot_->GetYAxis();
  for (int height : {100, 150, 237, 400}) {
    // The frame grows by the axis strip so the plot itself is close to the target height; at least
    // 95 px is required.
    frame_->SetClientSize(640, height + PlotAxisLabel::kStripHeight);
    for (const auto& range : ranges) {
      SCOPED_TRACE(testing::Message() << range[0] << " .. " << range[1] << " at " << height << " px");
      plot_viewport_t v = plot_->GetPlotterWindow()->GetViewport();
      v.SetTop(range[1]);
      v.SetHeight(range[1] - range[0]);
      plot_->GetPlotterWindow()->SetViewport(v);
      LetItPaint(150);
      v = plot_->GetPlotterWindow()->GetViewport();
      ASSERT_GE(v.pixelHeight, 95);
      const std::vector<wxRect> labels = axis->GetDrawnLabels();
      const std::vector<double> values = axis->GetDrawnLabelValues();
      ASSERT_EQ(labels.size(), values.size());
      ASSERT_GE(labels.size(), 1u);
      const wxRect lowerBox = axis->GetLowerBox()->GetRect();
      const wxRect upperBox = axis->GetUpperBox()->GetRect();
      EXPECT_TRUE(jex::test::TextFieldsFit(axis));
      for (size_t i = 0; i < labels.size(); ++i) {
        EXPECT_FALSE(labels[i].Intersects(lowerBox)) << values[i];
        EXPECT_FALSE(labels[i].Intersects(upperBox)) << values[i];
        // Centred on its tick.
        EXPECT_NEAR(labels[i].GetTop() + labels[i].GetHeight() / 2.0, v.YToPixel(values[i]), 2) << values[i];
        if (i == 0) continue;
        // Labels run bottom-up, so each one's top must lie below the next one's bottom.
        EXPECT_GT(labels[i - 1].GetTop(), labels[i].GetBottom()) << values[i];  // bottom up, apart
        const double step = values[i] - values[i - 1];
        EXPECT_NEAR(step, values[1] - values[0], 1e-9 * std::fabs(step)) << "evenly spaced";
        // For example, step 0.5: log10 is about -0.301, the floor is -1 and 0.5 / 0.1 = 5, one of
        // the allowed 1, 2, 5.
        const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
        EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-9 || std::fabs(mantissa - 2) < 1e-9 || std::fabs(mantissa - 5) < 1e-9)
            << "step " << step;
      }
      // "0" is on the zero line wherever that line is clear of the bounds.
      const int zero = v.YToPixel(0.0);
      const int text = labels.front().height;
      // A "0" label is required only when the zero line, give or take one text height, clears both
      // boxes by 8 px.
      if (zero - text > upperBox.GetBottom() + 8 && zero + text < lowerBox.GetTop() - 8) {
        EXPECT_NE(std::find(values.begin(), values.end(), 0.0), values.end()) << "no 0 on the zero line";
      }
    }
  }
}

// On a page that scrolls with the wheel (turned through the X server), only
// the plot's drawing keeps the wheel, its zoom tools': over a bound box of
// its axes the wheel scrolls the page, as over any field.
TEST(DefaultPlotterOnAPageTest, OnlyTheDrawingKeepsTheWheel) {
  jex::test::WheelPage page;
  auto* plot = new DefaultPlotter(page.page());
  ASSERT_TRUE(page.Show(plot, wxSize(420, 260), 900));
  ASSERT_GT(page.page()->GetVirtualSize().y, page.page()->GetClientSize().y);
  wxTextCtrl* box = plot->GetYAxis()->GetUpperBox();
  // The bound box is filled in asynchronously, so the test waits for text before turning the wheel
  // over it.
  ASSERT_TRUE(jex::test::PumpUntil([&] { return !box->GetValue().empty(); }));
  const wxString bound = box->GetValue();
  const wxPoint over(10, box->GetClientSize().y / 2);
  ASSERT_TRUE(jex::test::BringPointerOver(box, over));
  ASSERT_TRUE(jex::test::TurnWheelOver(box, over, 1));
  // One turn over the box must scroll the page and leave the box's value as it was.
  EXPECT_TRUE(jex::test::PumpUntil([&] { return page.ViewTop() > 0; }, 5000)) << "the page stayed under the bound box";
  EXPECT_EQ(box->GetValue(), bound);

  page.page()->Scroll(-1, 0);
  jex::test::PumpEvents();
  // Back at the top, all three turns over the drawing must reach the plotter window while the page
  // stays put.
  const int drawingTurns = jex::test::WheelPage::TurnsSeenBy(plot->GetPlotterWindow(), wxPoint(40, 40), 3);
  EXPECT_GE(drawingTurns, 3) << "the drawing got " << drawingTurns << " of 3";
  EXPECT_EQ(page.ViewTop(), 0) << "the page scrolled under the drawing";
}

}  // namespace
