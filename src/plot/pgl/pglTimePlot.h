// The ready-made OpenGL plot panel: a canvas with a value axis on its left,
// a time axis below and a mouse tool bar above (with autoscale, save and
// print buttons), and a right-click menu on the canvas. It keeps both axes
// in step with the canvas's view. The owner fills the canvas's root group.
//
// World x is seconds after the time origin. The plot posts its change notice
// (wxEVT_COMMAND_VALUE_CHANGED, the plot's id) after it updated the axes,
// after a tool change and after each autoscale command.
#pragma once

#include <memory>
#include <wx/image.h>
#include <wx/panel.h>

#include "core/util/cpHighTime.h"
#include "plot/pgl/pglPlotMenus.h"

class pgl_wxAxis;
class pgl_wxGLCanvas;
class pgl_wxMouseToolBar;
class wx_cpHighTimeAxis;
class wxDC;
class wxPrintDialogBase;

class pgl_wxTimePlot : public wxPanel {
 public:
  static constexpr int kWindowId = 3;
  enum {
    ID_AUTOSCALE_Y = 20,
    ID_AUTOSCALE_X = 21,
    ID_AUTOSCALE = 22,
    ID_SAVE = 23,
    ID_PRINT = 24,
  };

  pgl_wxTimePlot(wxWindow* parent, const wxString& name = "pgl_wxTimePlot");
  ~pgl_wxTimePlot() override;

  pgl_wxGLCanvas* GetCanvas() const { return canvas_; }
  pgl_wxMouseToolBar* GetToolBar() const { return toolBar_; }
  pgl_wxAxis* GetValueAxis() const { return valueAxis_; }
  wx_cpHighTimeAxis* GetTimeAxis() const { return timeAxis_; }
  pwxBlankMenu& GetPopupMenu() { return popupMenu_; }
  pgl_pwxMouseToolbarMenu& GetToolMenu() { return toolMenu_; }
  pgl_pwxAutoScaleMenu& GetAutoScaleMenu() { return autoScaleMenu_; }

  // Titles the value axis.
  void SetYLabel(const wxString& text);
  // The time of world x 0; the axes follow at the next update.
  void SetTimeOrigin(const cpHighTime& origin) { origin_ = origin; }
  const cpHighTime& GetTimeOrigin() const { return origin_; }
  // Puts the view's ends into the two axes.
  void UpdateAxes();

  // The canvas picture with the shown axes around it (invalid when the
  // canvas cannot be read).
  wxImage ComposeImage();
  // Asks for a file and saves the picture as JPEG; false when cancelled or failed.
  bool SaveScreen();
  bool SaveImage(const wxString& path);
  // Prints the picture on one page, scaled to fit it.
  void Print();
  // Draws the picture onto a page of the DC's size (between StartPage and EndPage).
  bool PrintPage(wxDC& dc);

 private:
  void BuildToolBar();
  void PostPlotChange();
  void SelectTool(int id);
  void OnToolOrMenu(wxCommandEvent& event);
  void OnCanvasChanged(wxCommandEvent& event);
  void OnAxisChanged(wxCommandEvent& event);

  pgl_wxGLCanvas* canvas_ = nullptr;
  pgl_wxMouseToolBar* toolBar_ = nullptr;
  pgl_wxAxis* valueAxis_ = nullptr;
  wx_cpHighTimeAxis* timeAxis_ = nullptr;
  cpHighTime origin_{0, 0.0};
  pwxBlankMenu popupMenu_;
  pgl_pwxMouseToolbarMenu toolMenu_;
  pgl_pwxAutoScaleMenu autoScaleMenu_;
  std::unique_ptr<wxPrintDialogBase> printDialog_;  // made at the first Print
};
