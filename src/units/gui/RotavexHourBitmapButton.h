// One hour of the deprivation unit's day plan, drawn as a small square
// button: the hour's label and "Off" or "On <speed in tenths>". Each left or
// right press (both of a double click) is handed to the parent as a button
// click with this window's id. It takes the keyboard focus and shows it with
// a dotted frame; Space or Return then presses it as a click does.
// The square is at least kSide pixels and large enough for the longest
// label of any hour and any state in the button's font.
#pragma once

#include <cstdint>
#include <wx/panel.h>

class RotavexHourBitmapButton : public wxPanel {
 public:
  static constexpr int kSide = 35;
  // Pixels between the text and the button's left edge, and between lines.
  static constexpr int kMargin = 3;
  static constexpr int kLineGap = 1;

  // The font of the two lines.
  static wxFont LabelFont();
  // The side that fits every label in LabelFont as `window` draws it.
  static int FittingSide(wxWindow* window);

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
  // Hands a button click to the parent.
  void Press();

  uint8_t hour_;
  uint8_t value_ = 0;
};
