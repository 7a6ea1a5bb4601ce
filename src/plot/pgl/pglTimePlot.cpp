/*
 * Builds the time plot panel and keeps its parts in step. The canvas's change events refresh both
 * axes from the view box, and an edited value axis writes its range back into the view's y range.
 * Tool-bar and menu commands either pick the canvas's mouse tool or run autoscale, save or print.
 * Saving and printing both start from ComposeImage, which pastes the canvas screenshot together
 * with the value axis and the time axis's end texts into one picture. The plot's own change notice
 * is queued, so it reaches listeners only after the current event has finished.
 */
#include "plot/pgl/pglTimePlot.h"

#include <algorithm>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/print.h>
#include <wx/printdlg.h>
#include <wx/sizer.h>

#include "core/widgets/WidgetEvents.h"
#include "platform/modal/ModalSeam.h"
#include "plot/pgl/pglAxis.h"
#include "plot/pgl/pglGLCanvas.h"
#include "plot/pgl/pglMouseToolBar.h"
#include "plot/pgl/pglToolIcons.h"
#include "plot/plot2d/MouseZoomController.h"
#include "plot/plot2d/ZoomGeometry.h"
#include "plot/widgets/cpHighTimeAxis.h"

namespace {

// The JPEG handler may not be registered by whoever made the wx app.
void EnsureJpegHandler() {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxImage::AddHandler(new wxJPEGHandler);
}

}  // namespace

pgl_wxTimePlot::pgl_wxTimePlot(wxWindow* parent, const wxString& name)
    : wxPanel(parent, kWindowId, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER | wxTAB_TRAVERSAL, name) {
  canvas_ = new pgl_wxGLCanvas(this, "pgl_wxGLCanvas");
  BuildToolBar();

  // Two columns: row 0 holds the value axis and the canvas, and row 1 holds an empty cell and the
  // time axis. The growable row 0 and column 1 give all extra space to the canvas.
  auto* grid = new wxFlexGridSizer(2, 0, 0);
  grid->AddGrowableRow(0);
  grid->AddGrowableCol(1);
  valueAxis_ = new pgl_wxAxis(this, "pgl_wxAxis");
  grid->Add(valueAxis_, 0, wxEXPAND, 0);
  grid->Add(canvas_, 1, wxEXPAND, 0);
  grid->Add(0, 0, 0, wxEXPAND, 0);
  const cpHighTime now = cpHighTime::Now();
  // Starts at an empty range at the present moment; UpdateAxes at the end of the constructor moves
  // it to the time origin.
  timeAxis_ = new wx_cpHighTimeAxis(this, now, now);
  timeAxis_->SetReference(now);
  grid->Add(timeAxis_, 0, wxEXPAND, 0);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(toolBar_, 0, wxEXPAND, 0);
  column->Add(grid, 1, wxEXPAND, 0);
  SetSizer(column);

  // The picker is the starting mouse tool; the tick on the Zoom menu entry below matches it.
  canvas_->SetMouseHandler(toolBar_->GetHandler(pgl_wxMouseToolBar::ID_PICKER));

  autoScaleMenu_.SetCanvas(canvas_);
  autoScaleMenu_.Build(0);
  toolMenu_.SetCanvas(canvas_);
  toolMenu_.SetToolBars(toolBar_, 0, toolBar_);
  toolMenu_.Build(0);
  popupMenu_.AddSubMenu("Zoom", &toolMenu_);
  popupMenu_.AddSubMenu("AutoScale", &autoScaleMenu_);
  popupMenu_.AppendSeparator();
  popupMenu_.Append(ID_SAVE, "Save JPG");
  toolMenu_.Tick(pgl_wxMouseToolBar::ID_PICKER);
  canvas_->SetContextMenu(&popupMenu_);

  // One handler takes ids 0 to ID_PRINT: ids below ID_AUTOSCALE_Y select mouse tools, and the rest
  // are the plot's own commands.
  Bind(wxEVT_MENU, &pgl_wxTimePlot::OnToolOrMenu, this, 0, ID_PRINT);
  // Limited to the canvas's id, so only the canvas's change events refresh the axes.
  Bind(wxEVT_COMMAND_VALUE_CHANGED, &pgl_wxTimePlot::OnCanvasChanged, this, pgl_wxGLCanvas::kWindowId);
  Bind(wxEVT_COMMAND_AXIS_CHANGED, &pgl_wxTimePlot::OnAxisChanged, this, pgl_wxAxis::kWindowId);
  UpdateAxes();
}

pgl_wxTimePlot::~pgl_wxTimePlot() {
  // The tools go with the tool bar and the menus with this object, before the
  // canvas: it must hold neither any longer.
  canvas_->SetMouseHandler(nullptr);
  canvas_->SetContextMenu(nullptr);
  popupMenu_.RemoveSubMenu(&toolMenu_);
  popupMenu_.RemoveSubMenu(&autoScaleMenu_);
}

void pgl_wxTimePlot::BuildToolBar() {
  toolBar_ = new pgl_wxMouseToolBar(this, "pgl_wxMouseToolbar");
  toolBar_->RemoveRotationTools();
  // The bar's own autoscale tools are deleted, where present, so the three autoscale buttons
  // appear just once, in this order, with the 2-D plot's pictures.
  for (int id : {ID_AUTOSCALE_X, ID_AUTOSCALE_Y, ID_AUTOSCALE})
    if (toolBar_->FindById(id)) toolBar_->DeleteTool(id);
  auto zoomIcon = [](int id) { return MouseZoomController::GetToolBitmap(id); };
  toolBar_->AddTool(ID_AUTOSCALE, "Autoscale", zoomIcon(kAutoScale), "Autoscale the plot");
  toolBar_->AddTool(ID_AUTOSCALE_X, "Autoscale Width", zoomIcon(kAutoScaleX), "Autoscale on the X-Axis");
  toolBar_->AddTool(ID_AUTOSCALE_Y, "Autoscale Height", zoomIcon(kAutoScaleY), "Autoscale on the Y-Axis");
  toolBar_->AddTool(ID_SAVE, "Save", pglToolIcon(PglIcon::Save), "Save to JPEG");
  toolBar_->AddTool(ID_PRINT, "Print", pglToolIcon(PglIcon::Print), "Print");
  toolBar_->SetToolBitmapSize(wxSize(16, 16));
  toolBar_->Realize();
}

void pgl_wxTimePlot::SetYLabel(const wxString& text) {
  valueAxis_->SetLabel(text);
  valueAxis_->Refresh();
}

void pgl_wxTimePlot::PostPlotChange() {
  auto* event = new wxCommandEvent(wxEVT_COMMAND_VALUE_CHANGED, GetId());
  event->SetEventObject(this);
  // wxQueueEvent takes ownership of the heap event and delivers it later from the event loop.
  wxQueueEvent(GetEventHandler(), event);
}

void pgl_wxTimePlot::SelectTool(int id) {
  canvas_->SetMouseHandler(toolBar_->GetHandler(id));
  toolMenu_.Tick(id);
  PostPlotChange();
}

void pgl_wxTimePlot::OnToolOrMenu(wxCommandEvent& event) {
  const int id = event.GetId();
  pglViewport* view = canvas_->GetViewport();
  switch (id) {
    case ID_AUTOSCALE_Y:
      view->AutoScaleAxis(1);
      // The view was changed directly, so the canvas is told to announce the new view.
      canvas_->PostChangeEvent();
      PostPlotChange();
      break;
    case ID_AUTOSCALE_X:
      view->AutoScaleAxis(0);
      canvas_->PostChangeEvent();
      PostPlotChange();
      break;
    case ID_AUTOSCALE:
      canvas_->AutoScale();
      PostPlotChange();
      break;
    case ID_SAVE: SaveScreen(); break;
    case ID_PRINT: Print(); break;
    default:
      // Any other id in 0..19 is taken as a mouse tool id on the tool bar.
      if (id >= 0 && id < ID_AUTOSCALE_Y) SelectTool(id);
      break;
  }
}

void pgl_wxTimePlot::UpdateAxes() {
  const pglBox& box = canvas_->GetViewport()->GetBox();
  timeAxis_->SetReference(origin_);
  // Box x values are seconds after the origin; for example, with a box from 0 to 60 the axis runs
  // from the origin to one minute later.
  timeAxis_->SetLeftTime(origin_ + static_cast<double>(box.min.x));
  timeAxis_->SetRightTime(origin_ + static_cast<double>(box.max.x));
  valueAxis_->SetUpper(box.max.y);
  valueAxis_->SetLower(box.min.y);
}

void pgl_wxTimePlot::OnCanvasChanged(wxCommandEvent&) {
  UpdateAxes();
  PostPlotChange();
}

void pgl_wxTimePlot::OnAxisChanged(wxCommandEvent&) {
  pglViewport* view = canvas_->GetViewport();
  pglBox box = view->GetBox();
  // Only y comes from the value axis; the view keeps its x range.
  box.max.y = static_cast<float>(valueAxis_->GetUpper());
  box.min.y = static_cast<float>(valueAxis_->GetLower());
  view->SetBox(box);
  canvas_->PostChangeEvent();
  // Redraws at once instead of waiting for the next paint.
  canvas_->RenderNow();
}

wxImage pgl_wxTimePlot::ComposeImage() {
  const wxImage picture = canvas_->GetScreenshot();
  if (!picture.IsOk()) return picture;
  const bool axisShown = valueAxis_->IsShown();
  const bool timeShown = timeAxis_->IsShown();
  // The value axis's width is added on the left and the time axis's height at the bottom, and only
  // for the axes that are shown. For example, a 400x300 canvas with a 60-pixel axis and a 20-pixel
  // time axis gives a 460x320 picture.
  const int left = axisShown ? valueAxis_->GetSize().x : 0;
  const int width = picture.GetWidth() + left;
  const int height = picture.GetHeight() + (timeShown ? timeAxis_->GetSize().y : 0);
  wxBitmap bitmap(width, height);
  // A bitmap that could not be made gives an invalid image, which the savers and PrintPage take as
  // failure.
  if (!bitmap.IsOk()) return wxImage();
  const wxBitmap canvasPicture(picture);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.DrawBitmap(canvasPicture, left, 0);
    if (axisShown) valueAxis_->DrawTo(dc, 0, 0, wxSize(left, picture.GetHeight()));
    if (timeShown) {
      dc.SetFont(GetFont());
      dc.SetTextForeground(GetForegroundColour());
      const wxString start = timeAxis_->GetLeftDisplay()->GetText();
      const wxString end = timeAxis_->GetRightDisplay()->GetText();
      const wxSize startSize = dc.GetTextExtent(start), endSize = dc.GetTextExtent(end);
      // The start time goes at the bottom left under the canvas, and the end time is right-aligned
      // 2 pixels from the right edge, both 1 pixel above the bottom.
      dc.DrawText(start, left, height - startSize.y - 1);
      dc.DrawText(end, width - endSize.x - 2, height - endSize.y - 1);
    }
    dc.DrawBitmap(canvasPicture, left, 0);
  }
  // The memory DC's scope has closed here, so the bitmap is no longer selected into it when it is
  // converted.
  return bitmap.ConvertToImage();
}

bool pgl_wxTimePlot::SaveScreen() {
  // The working folder is left where it is: other parts of the program open
  // files relative to it. The toolkit's own overwrite prompt would replace
  // on Return: ours keeps the file.
  const wxString path =
      jex::modal::FileSelector("Save Screen", wxEmptyString, "*.jpg", "*.jpg", "*.jpg", wxFD_SAVE, this);
  if (path.empty() || !jex::modal::AskToReplaceFile(path, this)) return false;
  if (SaveImage(path)) return true;
  jex::modal::MessageBox("Unable to save screenshot", "Error", wxOK, this);
  return false;
}

bool pgl_wxTimePlot::SaveImage(const wxString& path) {
  if (path.empty()) return false;
  const wxImage image = ComposeImage();
  if (!image.IsOk()) return false;
  EnsureJpegHandler();
  // Silences the toolkit's own error log for the save; the caller reports failure instead.
  wxLogNull quiet;  // the caller tells the user
  return image.SaveFile(path, wxBITMAP_TYPE_JPEG);
}

void pgl_wxTimePlot::Print() {
  // The dialog is made once and kept, so later prints reuse it and the settings chosen in it.
  if (!printDialog_) {
    wxPrintDialogData data;
    printDialog_.reset(wxPrintFactory::GetFactory()->CreatePrintDialog(this, &data));
  }
  if (!printDialog_ || jex::modal::ShowModal(printDialog_.get()) != wxID_OK) return;
  std::unique_ptr<wxDC> dc(printDialog_->GetPrintDC());
  if (!dc || !dc->IsOk()) return;
  // If the document cannot be started, nothing is printed and no page is begun.
  if (!dc->StartDoc("Plot")) return;
  dc->StartPage();
  PrintPage(*dc);
  dc->EndPage();
  dc->EndDoc();
}

bool pgl_wxTimePlot::PrintPage(wxDC& dc) {
  wxImage image = ComposeImage();
  if (!image.IsOk()) return false;
  const wxSize page = dc.GetSize();
  if (page.x <= 0 || page.y <= 0) return false;
  // Fit both page dimensions, keeping the picture's proportions.
  const double scale =
      std::min(static_cast<double>(page.x) / image.GetWidth(), static_cast<double>(page.y) / image.GetHeight());
  // At least 1 pixel each way, so a tiny scale never asks Rescale for a zero size.
  const int w = std::max(1, static_cast<int>(image.GetWidth() * scale));
  const int h = std::max(1, static_cast<int>(image.GetHeight() * scale));
  image.Rescale(w, h);
  dc.DrawBitmap(wxBitmap(image), 0, 0);
  return true;
}
