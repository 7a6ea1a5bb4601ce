// A painted two-position switch. A left click released in its upper half
// switches it on, one in its lower half off; a drag across the middle changes
// nothing. It takes the keyboard focus and shows it with a dotted frame;
// Space or Return then switches it over. SetValue posts
// wxEVT_COMMAND_DIPSWITCH_TOGGLED on every call (also when the state stays
// and when the program sets it); receivers call GetValue.
#pragma once

#include <wx/bitmap.h>
#include <wx/panel.h>

class wxDipSwitch : public wxPanel {
 public:
  wxDipSwitch(wxWindow* parent, wxWindowID id, bool state = false, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL, const wxString& name = "wxDipSwitch");

  bool GetValue() const { return state_; }
  void SetValue(bool state);

  // Draws the switch as it looks now into `dc`, over an area of `size`, with
  // the focus frame while it has the focus.
  void Draw(wxDC& dc, const wxSize& size);
  // The colour the outline and lever are drawn in: the foreground colour, or
  // the colour database's "GREY" while disabled.
  wxColour DrawingColour() const;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnMouse(wxMouseEvent& event);

  bool state_;
  wxBitmap surface_;
  wxPoint pressAt_;
  wxPoint lastMouse_;
  bool pressed_ = false;  // a release counts only after a press on the switch
};
