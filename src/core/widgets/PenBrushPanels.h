// The parts of the pen and brush dialog, usable on their own: a panel that
// edits a pen (style, cap, join, width, colour), one that edits a brush
// (style, colour), and a sample that draws with both.
//
// The settings panels post wxEVT_COMMAND_PEN_CHANGED (id 0) and
// wxEVT_COMMAND_BRUSH_CHANGED (id 1) after every change the user makes, also
// after a cancelled colour dialog; receivers call GetPen or GetBrush. The
// colour dialogs are shown through jex::modal::ShowModal.
#pragma once

#include <wx/brush.h>
#include <wx/panel.h>

#include "core/widgets/FocuslessPanel.h"
#include <wx/pen.h>

class wxButton;
class wxColourDialog;
class wxComboBox;
class wxSpinCtrl;
class wxSpinEvent;

class wxPenSettingsPanel : public wxPanel {
 public:
  enum { ID_STYLE = 0, ID_CAP = 1, ID_JOIN = 2, ID_WIDTH = 3, ID_COLOUR = 4 };

  explicit wxPenSettingsPanel(wxWindow* parent);
  ~wxPenSettingsPanel() override;

  // Takes the pen and shows it; an invalid pen is ignored. Posts nothing.
  void SetPen(const wxPen& pen);
  wxPen GetPen() const { return pen_; }

  wxComboBox* GetStyleListForTesting() const { return style_; }
  wxComboBox* GetCapListForTesting() const { return cap_; }
  wxComboBox* GetJoinListForTesting() const { return join_; }
  wxSpinCtrl* GetWidthCtrlForTesting() const { return width_; }
  wxButton* GetColourButtonForTesting() const { return colour_; }
  wxColourDialog* GetColourDialog() const { return colourDialog_; }

 private:
  void EnsurePen();
  void Changed();
  void OnStyle(wxCommandEvent& event);
  void OnCap(wxCommandEvent& event);
  void OnJoin(wxCommandEvent& event);
  void OnWidth(wxSpinEvent& event);
  void OnColour(wxCommandEvent& event);

  wxPen pen_;
  wxColourDialog* colourDialog_;
  wxComboBox* style_;
  wxComboBox* cap_;
  wxComboBox* join_;
  wxSpinCtrl* width_;
  wxButton* colour_;
};

class wxBrushSettingsPanel : public wxPanel {
 public:
  enum { ID_COLOUR = 0, ID_STYLE = 1 };

  explicit wxBrushSettingsPanel(wxWindow* parent, const wxString& name = "panel");
  ~wxBrushSettingsPanel() override;

  // Takes the brush and shows it; an invalid brush is ignored. Posts nothing.
  void SetBrush(const wxBrush& brush);
  wxBrush GetBrush() const { return brush_; }

  wxComboBox* GetStyleListForTesting() const { return style_; }
  wxButton* GetColourButtonForTesting() const { return colour_; }
  wxColourDialog* GetColourDialog() const { return colourDialog_; }

 private:
  void EnsureBrush();
  void Changed();
  void OnStyle(wxCommandEvent& event);
  void OnColour(wxCommandEvent& event);

  wxBrush brush_;
  wxColourDialog* colourDialog_;
  wxComboBox* style_;
  wxButton* colour_;
};

// Draws, with its pen and brush: a line across the top, then a circle and a
// square below it, each only while its flag is set. A picture only: it
// takes no keyboard focus.
class wxSampleDrawPanel : public jex::widgets::FocuslessPanel {
 public:
  explicit wxSampleDrawPanel(wxWindow* parent, const wxString& name = "sample_draw_panel");

  void SetPen(const wxPen& pen) { pen_ = pen; }
  void SetBrush(const wxBrush& brush) { brush_ = brush; }
  const wxPen& GetPen() const { return pen_; }
  const wxBrush& GetBrush() const { return brush_; }
  void SetDrawLine(bool draw) { drawLine_ = draw; }
  void SetDrawCircle(bool draw) { drawCircle_ = draw; }
  void SetDrawSquare(bool draw) { drawSquare_ = draw; }
  bool GetDrawLine() const { return drawLine_; }
  bool GetDrawCircle() const { return drawCircle_; }
  bool GetDrawSquare() const { return drawSquare_; }

  // Draws the sample into `dc` for a client area `width` wide.
  void Draw(wxDC& dc, int width);

 private:
  void OnPaint(wxPaintEvent& event);

  wxPen pen_;
  wxBrush brush_;
  bool drawLine_ = true;
  bool drawCircle_ = true;
  bool drawSquare_ = true;
};
