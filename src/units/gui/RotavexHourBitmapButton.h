// One hour of the deprivation unit's day plan, drawn as a small square
// button: the hour's label and "Off" or "On <speed in tenths>". A left or
// right click is handed to the parent as a button click with this window's id.
#pragma once

#include <cstdint>
#include <wx/panel.h>

class RotavexHourBitmapButton : public wxPanel {
 public:
  static constexpr int kSide = 35;

  RotavexHourBitmapButton(wxWindow* parent, wxWindowID id, uint8_t hour, const wxPoint& pos = wxDefaultPosition,
                          const wxSize& size = wxSize(kSide, kSide), const wxString& name = "RotavexHourBitmapButton");

  uint8_t GetHour() const { return hour_; }
  // The plan's byte it shows; the day panel sets it and repaints.
  uint8_t GetValue() const { return value_; }
  void SetValue(uint8_t value);

  // The second line as drawn: empty while disabled, "Off", or "On %0.f".
  wxString GetStateText() const;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent& event);
  void OnMouseDown(wxMouseEvent& event);

  uint8_t hour_;
  uint8_t value_ = 0;

  wxDECLARE_EVENT_TABLE();
};
