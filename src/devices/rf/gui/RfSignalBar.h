// A horizontal bar of 0 to a range, filled in a colour of the caller's:
// painted by itself, since GTK themes ignore a gauge's colour.
#pragma once

#include <wx/colour.h>
#include <wx/window.h>

class RfSignalBar : public wxWindow {
 public:
  RfSignalBar(wxWindow* parent, int range, const wxSize& size, const wxString& name);

  void SetValue(int value);
  int GetValue() const { return value_; }
  int GetRange() const { return range_; }
  void SetBarColour(const wxColour& colour);
  const wxColour& GetBarColour() const { return colour_; }

 private:
  void OnPaint(wxPaintEvent& event);

  int range_;
  int value_ = 0;
  wxColour colour_{0, 192, 0};
};
