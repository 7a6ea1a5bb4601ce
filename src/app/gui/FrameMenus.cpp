// The menu bar and the tool bar of the main window.
#include <wx/menu.h>
#include <wx/toolbar.h>

#include "app/gui/FrameArt.h"
#include "app/gui/SleepDepFrame.h"
#include "plot/plot2d/MouseZoomController.h"

// Each item's id is a frame:: constant from 2 to 12. That keeps every item inside the 0 to
// kLastCommandId range that reaches the frame's command handler.
void SleepDep_wxFrame::BuildMenus() {
  auto* file = new wxMenu;
  file->Append(frame::kOpenBaselineId, "Open Baseline", "");
  file->Append(frame::kNewExperimentId, "New Experiment", "");
  file->Append(frame::kEndExperimentId, "End Experiment", "");
  file->AppendSeparator();
  file->Append(frame::kPlayBackId, "Play Back Experiment", "");
  file->AppendSeparator();
  file->Append(frame::kExitId, "Exit", "");
  auto* video = new wxMenu;
  video->Append(frame::kVideoPlayId, "Play", "");
  video->Append(frame::kVideoPauseId, "Pause", "");
  auto* help = new wxMenu;
  help->Append(frame::kAboutId, "About", "");

  auto* bar = new wxMenuBar;
  bar->Append(file, "File");
  bar->Append(video, "Video");
  bar->Append(help, "Help");
  SetMenuBar(bar);
}

void SleepDep_wxFrame::BuildToolBar() {
  wxToolBar* tools = CreateToolBar(wxTB_DEFAULT_STYLE, wxID_ANY, "toolbar");
  tools->SetToolBitmapSize(wxSize(16, 16));
  // New and Open reuse the menu items' ids, so a click runs the same command as the menu. Record
  // and Stop appear only on the tool bar.
  tools->AddTool(frame::kNewExperimentId, "New", NewToolBitmap(), "Start a new recording.");
  tools->AddTool(frame::kOpenBaselineId, "Open", OpenToolBitmap(), "Open a baseline file.");
  tools->AddSeparator();
  tools->AddTool(frame::kRecordId, "Record", RecordToolBitmap(), "Start recording");
  tools->AddTool(frame::kStopId, "Stop", StopToolBitmap(), "Stop recording");
  tools->AddSeparator();
  // The plot zoom and scale tools sit between separators. They act on all three plots rather than
  // going through the command handler.
  MouseZoomController::AppendToolBarTools(tools);
  tools->AddSeparator();
  // Realize comes after the last tool is added, so that every tool shows on the bar.
  tools->Realize();
  windows_.toolBar = tools;
  // The plots start with the bar's first zoom tool, shown pressed.
  UsePlotTool(MouseZoomController::ToolBarZoomTools().front());
}
