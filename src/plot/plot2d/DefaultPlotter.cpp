/*
 * Builds the complete plot widget and carries out its options menu. A splitter holds the plot
 * panel (plotter window, y axis on its left, x axis and a corner panel below) and, once shown, the
 * legend. The legend, both axes, the grid and the zoom controller are all registered as plottables
 * in the one plotter window. Mouse events reach this panel directly or forwarded by the plotter
 * window; right clicks open the options menu and all others go to the zoom controller. JPEG export
 * and printing reuse the plotter window: its viewport is resized to the target, drawn, then
 * restored.
 */
#include "plot/plot2d/DefaultPlotter.h"

#include <algorithm>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/print.h>
#include <wx/printdlg.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>

#include "core/widgets/FocuslessPanel.h"
#include "core/widgets/PageWheel.h"
#include "platform/modal/ModalSeam.h"
#include "plot/plot2d/PlotAxisLabel.h"
#include "plot/plot2d/PlotLegend.h"
#include "plot/plot2d/PlotterWindow.h"
#include "plot/plot2d/ViewportPanel.h"

namespace {

// The JPEG handler may not be registered by whoever made the wx app.
void EnsureJpegHandler() {
  // AddHandler hands the new handler to wxImage's handler list, so it is not deleted here; the
  // check keeps a second call from adding a duplicate.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxImage::AddHandler(new wxJPEGHandler);
}

}  // namespace

// zoom_ is made in the initializer list because BuildLayout already calls its SelectTool and
// registers it with the plotter window.
DefaultPlotter::DefaultPlotter(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                               const wxString& name)
    : wxPanel(parent, id, pos, size, style, name), zoom_(std::make_unique<MouseZoomController>()) {
  BuildLayout();
  // The drawing's wheel is its zoom tools' and the legend scrolls its own
  // entries, even on a page that scrolls; the axes' bound boxes are fields
  // like any other.
  jex::widgets::KeepOwnWheel(plotter_);
  jex::widgets::KeepOwnWheel(legend_);
}

// Until SetMouseTarget(nullptr), a mouse event that arrives during teardown could still reach
// OnMouse and zoom_.
DefaultPlotter::~DefaultPlotter() {
  // The window must stop forwarding to us before the members go.
  if (plotter_) plotter_->SetMouseTarget(nullptr);
}

// The splitter is made first because the legend and the plot panel are its children; the axes and
// the corner are children of the plot panel so the sizers below can place them.
void DefaultPlotter::BuildLayout() {
  splitter_ =
      new wxSplitterWindow(this, ID_SPLITTER, wxDefaultPosition, wxDefaultSize, wxSP_3D | wxSP_LIVE_UPDATE, "splitter");
  plotPanel_ =
      new wxPanel(splitter_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");

  legend_ = new PlotLegend(splitter_, "PlotLegend");
  legend_->SetBackgroundColour(*wxWHITE);

  plotter_ = new PlotterWindow(plotPanel_, "PlotterWindow");
  plotter_->SetBackgroundColour(*wxWHITE);
  plotter_->AddPlottable(legend_);

  xAxis_ = new PlotAxisLabel(plotPanel_, "PlotterWindow");
  plotter_->AddPlottable(xAxis_);
  yAxis_ = new PlotAxisLabel(plotPanel_, "PlotterWindow");
  yAxis_->SetOrientation(wxVERTICAL);
  plotter_->AddPlottable(yAxis_);

  grid_.SetVerticalPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
  grid_.SetHorizontalPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
  plotter_->AddPlottable(&grid_);

  // The controller starts with no tool, so a left click does nothing until a tool is chosen from
  // the menu or by SelectZoomTool.
  zoom_->SelectTool(kZoomNone);
  // From here the plotter window forwards its mouse events to this panel's OnMouse, which is also
  // bound to the panel's own mouse events below.
  plotter_->SetMouseTarget(this);
  plotter_->AddPlottable(zoom_.get());

  plot_viewport_t view;
  // The arguments are top, left, data height, data width, then pixel offsets and pixel height and
  // width (as RenderTo uses them): x and y both span -1 to 1 on a 100 by 100 pixel area.
  view.Set(1.0, -1.0, 2.0, 2.0, 0, 0, 100, 100);
  plotter_->SetViewport(view);
  plotter_->SetYMargin(0.2);

  corner_ = new jex::widgets::FocuslessPanel(plotPanel_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                             wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
  // The corner fills the cell below the y axis, so the x axis in the bottom row starts under the
  // drawing rather than under the y axis.
  corner_->SetMinSize(wxSize(kYAxisWidth, kXAxisHeight));
  title_ = new wxStaticText(this, wxID_ANY, "Plot", wxDefaultPosition, wxDefaultSize, 0, "staticText");
  // SetTitle only changes this label's text; nothing in this file shows it again.
  title_->Hide();

  auto* topRow = new wxBoxSizer(wxHORIZONTAL);
  topRow->Add(yAxis_, 0, wxEXPAND);
  topRow->Add(plotter_, 1, wxEXPAND);
  auto* bottomRow = new wxBoxSizer(wxHORIZONTAL);
  bottomRow->Add(corner_, 0, wxEXPAND);
  bottomRow->Add(xAxis_, 1, wxEXPAND);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(topRow, 1, wxEXPAND);
  column->Add(bottomRow, 0, wxEXPAND);
  plotPanel_->SetSizer(column);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(title_, 0, wxEXPAND | wxALL, 0);
  outer->Add(splitter_, 1, wxEXPAND | wxALL, 0);
  SetSizer(outer);
  // The splitter starts with the plot panel alone; ShowLegend splits it to add the legend, which
  // stays hidden until then.
  splitter_->Initialize(plotPanel_);
  legend_->Hide();
  // Tab reads the plot row by row: the y axis's bounds left of the drawing,
  // then the x axis's below it (the drawing itself is no stop).
  yAxis_->MoveBeforeInTabOrder(plotter_);

  BuildOptionsMenu();

  for (const auto& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
                           wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_MOTION,
                           wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL})
    Bind(type, &DefaultPlotter::OnMouse, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &DefaultPlotter::OnCaptureLost, this);
  // Only ids inside these two ranges reach OnMenu, so any new menu command needs an id in one of
  // them.
  Bind(wxEVT_MENU, &DefaultPlotter::OnMenu, this, 20000, 20014);
  Bind(wxEVT_MENU, &DefaultPlotter::OnMenu, this, 31484, 31497);
  Bind(wxEVT_SPLITTER_UNSPLIT, &DefaultPlotter::OnSplitterUnsplit, this, ID_SPLITTER);
}

// Items whose id is wxID_ANY are submenu holders and give no command; every command item reaches
// OnMenu through the ranges bound above.
void DefaultPlotter::BuildOptionsMenu() {
  auto* zoomMenu = new wxMenu;
  zoomMenu->Append(kZoomNone, "No Zooming", "No zoom tool set for the left mouse button");
  zoomMenu->Append(kZoomBox, "Box", "Select and area to zoom in on");
  zoomMenu->Append(kZoomIn, "Zoom In", "Clicking will zoom in on the location.");
  zoomMenu->Append(kZoomOut, "Zoom Out", "Clicking will zoom out from the location.");
  zoomMenu->Append(kZoomOutX, "Zoom Out X", "Clicking will zoom out on the x-axis only.");
  zoomMenu->Append(kZoomOutY, "Zoom Out Y", "Clicking will zoom out on the y-axis only.");
  zoomMenu->Append(kZoomX, "Zoom X", "Select a region of the x-axis to zoom in on.");
  zoomMenu->Append(kZoomY, "Zoom Y", "Select a region of the y-axis to zoom in on.");
  zoomMenu->Append(kZoomPan, "Pan Tool", "Grab and move the chart around.");

  auto* autoMenu = new wxMenu;
  autoMenu->Append(kAutoScale, "Auto Scale", "Autoscale both axises of the plot.");
  autoMenu->Append(kAutoScaleX, "Auto Scale X", "Autoscale X axis of the plot.");
  autoMenu->Append(kAutoScaleY, "Auto Scale Y", "Autoscale Y axis of the plot.");

  auto* legendMenu = new wxMenu;
  legendMenu->Append(ID_LEGEND_LEFT, "Left", "Put the legend on the left of the plot.");
  legendMenu->Append(ID_LEGEND_RIGHT, "Right", "Put the legend on the right of the plot.");
  legendMenu->Append(ID_LEGEND_TOP, "Top", "Put the legend on the top of the plot.");
  legendMenu->Append(ID_LEGEND_BOTTOM, "Bottom", "Put the legend on the bottom of the plot.");
  legendMenu->Append(ID_LEGEND_HIDE, "Hide", "Do not show the legend.");

  auto* toggleMenu = new wxMenu;
  toggleMenu->Append(ID_TOGGLE_X_AXIS, "X Axis", "Hide/Show the X Axis");
  toggleMenu->Append(ID_TOGGLE_Y_AXIS, "Y Axis", "Hide/Show the X Axis");
  toggleMenu->Append(ID_TOGGLE_GRID, "Grid", "Hide/Show the Grid Lines");

  auto* settingsMenu = new wxMenu;
  settingsMenu->Append(wxID_ANY, "Legend", legendMenu, "Where to place the legend.");
  settingsMenu->Append(wxID_ANY, "Toggle", toggleMenu, "Toggle various part of the plot.");
  settingsMenu->Append(ID_VIEWPORT, "Viewport", "Edit the viewport.");

  auto* menu = new wxMenu;
  menu->AppendSeparator();
  menu->AppendSeparator();
  menu->Append(ID_ZOOM_TOOLS_MENU, "Zoom Tools", zoomMenu, "Select zooming tool.");
  menu->Append(ID_AUTO_SCALE_MENU, "Auto Scale", autoMenu, "Autoscale the plot for best viewing of the data.");
  menu->Append(wxID_ANY, "Settings", settingsMenu, "Editing various settings of the plot.");
  menu->AppendSeparator();
  menu->Append(ID_SAVE_JPG, "Save to JPG", "Save the plot to jpg.");
  menu->Append(ID_PRINT, "Print", "Print the plot.");
  SetPopupMenu(menu);
}

void DefaultPlotter::AddPlottable(PlottableObject* object) { plotter_->AddPlottable(object); }

void DefaultPlotter::RemovePlottable(PlottableObject* object) { plotter_->RemovePlottable(object); }

void DefaultPlotter::AddLegendItem(PlottableObject* object) { legend_->AddItem(object); }

bool DefaultPlotter::SetViewport(const plot_viewport_t& view) { return plotter_->SetViewport(view); }

const plot_viewport_t& DefaultPlotter::GetViewport() const { return plotter_->GetViewport(); }

bool DefaultPlotter::AutoScale() { return plotter_->AutoScale(); }
bool DefaultPlotter::AutoScaleX() { return plotter_->AutoScaleX(); }
bool DefaultPlotter::AutoScaleY() { return plotter_->AutoScaleY(); }

void DefaultPlotter::SelectZoomTool(int id) { zoom_->SelectTool(id); }

void DefaultPlotter::ShowGrid(bool show) { grid_.SetEnabled(show); }

// Qualified because the axis is also a window with its own IsEnabled; this reads the plottable's
// flag, which ShowXAxis and ShowYAxis set and RenderTo checks.
bool DefaultPlotter::IsXAxisShown() const { return xAxis_->PlottableObject::IsEnabled(); }
bool DefaultPlotter::IsYAxisShown() const { return yAxis_->PlottableObject::IsEnabled(); }

// Both the plottable flag and the window's visibility change together, and the corner is kept only
// while both axes show; Layout then gives the freed space to the drawing.
void DefaultPlotter::ShowXAxis(bool show) {
  xAxis_->PlottableObject::SetEnabled(show);
  xAxis_->Show(show);
  corner_->Show(IsXAxisShown() && IsYAxisShown());
  plotPanel_->Layout();
}

void DefaultPlotter::ShowYAxis(bool show) {
  yAxis_->PlottableObject::SetEnabled(show);
  yAxis_->Show(show);
  corner_->Show(IsXAxisShown() && IsYAxisShown());
  plotPanel_->Layout();
}

void DefaultPlotter::ShowLegend(bool show, int side) {
  if (!show) {
    legendShown_ = false;
    if (splitter_->IsSplit()) splitter_->Unsplit(legend_);
    return;
  }
  legendShown_ = true;
  legendSide_ = side;
  // Unsplitting first lets a new side replace the old split; the legend keeps its minimum size,
  // e.g. a client 800 wide and a legend 120 wide put the sash at 680 for wxRIGHT.
  if (splitter_->IsSplit()) splitter_->Unsplit(legend_);
  const wxSize legendSize = legend_->GetMinSize();
  const wxSize client = GetClientSize();
  switch (side) {
    case wxLEFT: splitter_->SplitVertically(legend_, plotPanel_, legendSize.x); break;
    case wxRIGHT: splitter_->SplitVertically(plotPanel_, legend_, client.x - legendSize.x); break;
    case wxTOP: splitter_->SplitHorizontally(legend_, plotPanel_, legendSize.y); break;
    case wxBOTTOM: splitter_->SplitHorizontally(plotPanel_, legend_, client.y - legendSize.y); break;
    default: break;
  }
}

void DefaultPlotter::SetTitle(const wxString& title) { title_->SetLabel(title); }

void DefaultPlotter::SetXLabel(const wxString& text) { xAxis_->SetLabel(text); }

void DefaultPlotter::SetYLabel(const wxString& text) { yAxis_->SetLabel(text); }

void DefaultPlotter::OnSplitterUnsplit(wxSplitterEvent&) {
  // The user dragged the legend shut: it comes back on its side. After the
  // splitter has finished its own unsplitting.
  if (legendShown_)
    CallAfter([this] {
      if (legendShown_ && !splitter_->IsSplit()) ShowLegend(true, legendSide_);
    });
}

void DefaultPlotter::OnMouse(wxMouseEvent& event) {
  // A press only arms the flag, so a release whose press this panel never saw opens no menu.
  if (event.RightDown()) {
    rightButtonDown_ = true;
    return;
  }
  if (event.RightUp()) {
    if (!rightButtonDown_) return;
    rightButtonDown_ = false;
    wxPoint at = event.GetPosition();
    // A forwarded event carries the plotter window's client coordinates; passing them through
    // screen coordinates gives this panel's, where the menu is popped up.
    if (auto* source = wxDynamicCast(event.GetEventObject(), wxWindow); source && source != this)
      at = ScreenToClient(source->ClientToScreen(at));
    PopupMenuAt(this, at);
    return;
  }
  // Everything except the right button's press and release reaches the zoom tools, including
  // wheel, enter and leave events.
  zoom_->ProcessEvent(event);
}

// Passed on so that a drag the zoom controller started can end when the capture is taken away.
void DefaultPlotter::OnCaptureLost(wxMouseCaptureLostEvent& event) { zoom_->ProcessEvent(event); }

void DefaultPlotter::OnMenu(wxCommandEvent& event) {
  const int id = event.GetId();
  switch (id) {
    case ID_LEGEND_LEFT: ShowLegend(true, wxLEFT); break;
    case ID_LEGEND_RIGHT: ShowLegend(true, wxRIGHT); break;
    case ID_LEGEND_TOP: ShowLegend(true, wxTOP); break;
    case ID_LEGEND_BOTTOM: ShowLegend(true, wxBOTTOM); break;
    case ID_LEGEND_HIDE: ShowLegend(false); break;
    case ID_TOGGLE_X_AXIS: ShowXAxis(!IsXAxisShown()); break;
    case ID_TOGGLE_Y_AXIS: ShowYAxis(!IsYAxisShown()); break;
    case ID_TOGGLE_GRID: grid_.SetEnabled(!grid_.IsEnabled()); break;
    case ID_PRINT: Print(); break;
    case ID_SAVE_JPG: SaveJpg(); break;
    case ID_VIEWPORT: EditViewport(); break;
    case kAutoScaleX: plotter_->AutoScaleX(); break;
    case kAutoScaleY: plotter_->AutoScaleY(); break;
    // A full autoscale also drops the zoom tool; the single-axis autoscales keep it.
    case kAutoScale:
      zoom_->SelectTool(kZoomNone);
      plotter_->AutoScale();
      break;
    default:
      if (IsZoomTool(id)) zoom_->SelectTool(id);
      break;
  }
  // The window showing the plot hears of a zoom tool or an autoscale chosen
  // here, so that it can keep several plots and its tool bar alike.
  if (IsZoomTool(id) || IsAutoScaleCommand(id)) event.Skip();
}

// Made at its first use: most plots never open it, and a window with several
// plots would otherwise build one per plot while starting.
ViewportDialog* DefaultPlotter::GetViewportDialog() {
  // Reused on every later call, so the panel may still hold values from the last edit, which
  // EditViewport overwrites before showing it.
  if (!viewportDialog_)
    viewportDialog_ = new ViewportDialog(this, "Set Viewport", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
                                         "GenericDialog");
  return viewportDialog_;
}

void DefaultPlotter::EditViewport() {
  ViewportDialog* dialog = GetViewportDialog();
  ViewportPanel* panel = dialog->GetViewportPanel();
  panel->SetViewport(plotter_->GetViewport());
  // On cancel the panel is reverted so its fields do not keep the abandoned edit.
  if (jex::modal::ShowModal(dialog) != wxID_OK) {
    panel->Revert();
    return;
  }
  // Written as negations of top > bottom and right > left so that a NaN edge is refused as well as
  // a reversed or equal one.
  plot_viewport_t view = panel->GetViewport();
  // Edges typed the wrong way round, or equal, are refused rather than
  // flipping or collapsing the plot.
  if (!(view.top > view.bottom) || !(view.right > view.left) || !view.IsUsable()) {
    jex::modal::MessageBox("Error:  The top must lie above the bottom and the right edge beyond the left edge!",
                           "Set Viewport", wxOK | wxICON_ERROR, this);
    panel->SetViewport(plotter_->GetViewport());
    return;
  }
  plotter_->SetViewport(view);
}

// The data range is kept and only the pixel area changes. For an 800 by 600 target with both axes,
// the drawing gets pixelLeft 65, width 735 and height 565; the y axis is drawn at (0, 0) and the x
// axis at (65, 565).
void DefaultPlotter::RenderTo(wxDC& dc, int width, int height) {
  const plot_viewport_t kept = plotter_->GetViewport();
  const bool xShown = IsXAxisShown(), yShown = IsYAxisShown();
  plot_viewport_t view;
  view.Set(kept.top, kept.left, kept.top - kept.bottom, kept.right - kept.left, 0, 0, height, width);
  // max(1, ...) keeps the drawing at least one pixel in size when the target is smaller than the
  // axis strips.
  if (xShown) view.pixelHeight = std::max(1, height - kXAxisHeight);
  if (yShown) {
    view.pixelLeft = kYAxisWidth;
    view.pixelWidth = std::max(1, width - kYAxisWidth);
  }
  // Called because pixel fields were changed by hand after Set.
  view.Derive();
  plotter_->SetViewport(view);
  // Read back from the window because SetViewport returns a result and may not take the view
  // exactly as given; the axes are placed by what the window holds.
  const plot_viewport_t& shown = plotter_->GetViewport();
  if (yShown) yAxis_->DrawAxis(dc, 0, 0);
  if (xShown) xAxis_->DrawAxis(dc, shown.pixelLeft, shown.pixelHeight);
  plotter_->DrawPlottables(dc);
  // Restored so the on-screen plot goes back to its own size and range after the off-screen
  // drawing.
  plotter_->SetViewport(kept);
}

void DefaultPlotter::SaveJpg() {
  // The toolkit's own overwrite prompt would replace on Return: ours keeps the file.
  wxString path =
      jex::modal::FileSelector("Save JPG", "", "plot.jpg", "*.jpg", "JPG files (*.jpg)|*.jpg", wxFD_SAVE, nullptr);
  if (path.empty() || !jex::modal::AskToReplaceFile(path, nullptr)) return;
  SaveImage(path);
}

bool DefaultPlotter::SaveImage(const wxString& path) {
  const wxSize size = GetClientSize();
  wxBitmap bitmap;
  // A zero-sized client, e.g. a hidden panel, leaves the bitmap not OK and the save fails with a
  // message.
  if (size.x > 0 && size.y > 0) bitmap.Create(size.x, size.y);
  if (!bitmap.IsOk()) {
    jex::modal::MessageBox("Unable to create jpg.", "Message", wxOK, this);
    return false;
  }
  {
    // The memory DC is closed at the end of this block, before the bitmap is converted; wx
    // requires a bitmap to be out of any memory DC before it is used elsewhere.
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(plotter_->GetBackgroundColour()));
    dc.Clear();
    RenderTo(dc, size.x, size.y);
  }
  EnsureJpegHandler();
  bool saved;
  {
    wxLogNull quiet;  // the failure is told below, not in a log window
    saved = bitmap.ConvertToImage().SaveFile(path, wxBITMAP_TYPE_JPEG);
  }
  if (!saved) {
    jex::modal::MessageBox(wxString::Format("Unable to save as %s", path), "Message", wxOK, this);
    return false;
  }
  return true;
}

void DefaultPlotter::Print() {
  wxPrintDialogData data;
  std::unique_ptr<wxPrintDialogBase> dialog(wxPrintFactory::GetFactory()->CreatePrintDialog(this, &data));
  // A missing dialog, a cancel, an unusable DC or a refused document all end quietly with nothing
  // printed.
  if (!dialog || jex::modal::ShowModal(dialog.get()) != wxID_OK) return;
  std::unique_ptr<wxDC> dc(dialog->GetPrintDC());
  if (!dc || !dc->IsOk()) return;
  if (!dc->StartDoc("Plot")) return;
  PrintPage(*dc);
  dc->EndDoc();
}

bool DefaultPlotter::PrintPage(wxDC& dc) {
  const wxSize size = dc.GetSize();
  wxBitmap bitmap;
  // The bitmap matches the page DC's size, so the plot is rendered at the printer's resolution and
  // then copied onto the page in one blit.
  if (size.x > 0 && size.y > 0) bitmap.Create(size.x, size.y);
  if (!bitmap.IsOk()) {
    jex::modal::MessageBox("Unable to create bitmap.", "Message", wxOK, this);
    return false;
  }
  dc.StartPage();
  {
    wxMemoryDC memory(bitmap);
    memory.SetBackground(*wxWHITE_BRUSH);
    memory.Clear();
    RenderTo(memory, size.x, size.y);
    dc.Blit(0, 0, size.x, size.y, &memory, 0, 0);
  }
  dc.EndPage();
  return true;
}
