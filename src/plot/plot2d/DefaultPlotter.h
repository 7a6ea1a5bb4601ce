// The complete 2-D plot: a plotter window with x and y axis strips, a grid,
// a mouse zoom controller and a legend in a splitter, with a right-click
// options menu (legend place, zoom tools, autoscale, axes, grid, the view,
// JPG export and printing). A zoom tool or an autoscale chosen from that
// menu goes on to the windows holding the plot once the plot has acted on it.
#pragma once

#include <memory>
#include <wx/panel.h>

#include "plot/plot2d/MouseZoomController.h"
#include "plot/plot2d/PlottableGrid.h"
#include "plot/plot2d/RightClickMenuHandler.h"

class wxSplitterEvent;
class wxSplitterWindow;
class wxStaticText;
class PlotAxisLabel;
class PlotLegend;
class PlotterWindow;
class ViewportDialog;

class DefaultPlotter : public wxPanel, public wxRightClickMenuHandler {
 public:
  // Options menu command ids.
  enum {
    ID_LEGEND_LEFT = 20000,
    ID_LEGEND_RIGHT = 20001,
    ID_LEGEND_TOP = 20002,
    ID_LEGEND_BOTTOM = 20003,
    ID_LEGEND_HIDE = 20004,
    ID_TOGGLE_X_AXIS = 20005,
    ID_TOGGLE_Y_AXIS = 20006,
    ID_TOGGLE_GRID = 20007,
    ID_PRINT = 20008,
    ID_SAVE_JPG = 20009,
    ID_VIEWPORT = 20011,
    ID_SPLITTER = 20015,
    ID_AUTO_SCALE_MENU = 20016,
    ID_ZOOM_TOOLS_MENU = 5850,
  };
  static constexpr int kYAxisWidth = 65;   // columns the y axis takes in a picture
  static constexpr int kXAxisHeight = 35;  // rows the x axis takes

  DefaultPlotter(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                 const wxString& name = "DefaultPlotter");
  ~DefaultPlotter() override;

  // Shows the object on the plot; it is shared, not owned.
  void AddPlottable(PlottableObject* object);
  void RemovePlottable(PlottableObject* object);
  // Gives the object an entry in the legend as well.
  void AddLegendItem(PlottableObject* object);

  bool SetViewport(const plot_viewport_t& view);
  const plot_viewport_t& GetViewport() const;
  bool AutoScale();
  bool AutoScaleX();
  bool AutoScaleY();
  void SelectZoomTool(int id);

  void ShowGrid(bool show);
  void ShowXAxis(bool show);
  void ShowYAxis(bool show);
  bool IsXAxisShown() const;
  bool IsYAxisShown() const;
  // side: wxLEFT 16, wxRIGHT 32, wxTOP 64 or wxBOTTOM 128.
  void ShowLegend(bool show, int side = wxRIGHT);
  bool IsLegendShown() const { return legendShown_; }
  int GetLegendSide() const { return legendSide_; }

  void SetTitle(const wxString& title);
  void SetXLabel(const wxString& text);
  void SetYLabel(const wxString& text);

  // Lets the user type the view in the "Set Viewport" dialog.
  void EditViewport();
  // Asks for a file and writes the plot (with its axes) there as JPEG.
  void SaveJpg();
  bool SaveImage(const wxString& path);
  void Print();
  // One printed page: the plot rendered at the page's size.
  bool PrintPage(wxDC& dc);
  // Draws the plot with its axes (no legend, no title) onto any context.
  void RenderTo(wxDC& dc, int width, int height);

  PlotterWindow* GetPlotterWindow() const { return plotter_; }
  PlotAxisLabel* GetXAxis() const { return xAxis_; }
  PlotAxisLabel* GetYAxis() const { return yAxis_; }
  PlotLegend* GetLegend() const { return legend_; }
  PlottableGrid& GetGrid() { return grid_; }
  MouseZoomController& GetZoomController() { return *zoom_; }
  wxSplitterWindow* GetSplitter() const { return splitter_; }
  wxPanel* GetPlotPanel() const { return plotPanel_; }
  wxPanel* GetCornerPanel() const { return corner_; }
  ViewportDialog* GetViewportDialog();

 private:
  void BuildLayout();
  void BuildOptionsMenu();
  void OnMouse(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void OnMenu(wxCommandEvent& event);
  void OnSplitterUnsplit(wxSplitterEvent& event);

  PlotterWindow* plotter_ = nullptr;
  PlotAxisLabel* xAxis_ = nullptr;
  PlotAxisLabel* yAxis_ = nullptr;
  PlottableGrid grid_;
  std::unique_ptr<MouseZoomController> zoom_;
  PlotLegend* legend_ = nullptr;
  wxSplitterWindow* splitter_ = nullptr;
  int legendSide_ = wxRIGHT;
  bool legendShown_ = false;
  wxPanel* plotPanel_ = nullptr;
  wxPanel* corner_ = nullptr;
  wxStaticText* title_ = nullptr;
  bool rightButtonDown_ = false;
  ViewportDialog* viewportDialog_ = nullptr;
};
