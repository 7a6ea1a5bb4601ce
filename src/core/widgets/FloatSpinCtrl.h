// A text field with spin arrows over a floating-point value held between a
// minimum and a maximum, shown with a printf format.
//
// Enter in the field, or the field losing the focus, commits the typed text
// (clamped; text that is no number keeps the value) and posts one
// wxEVT_COMMAND_FLOATSPIN_UPDATED. Each step of the arrows (a click, an
// arrow key, a repeat of a held button, a wheel notch) moves the value by the
// increment and notifies twice: the spin event handed on as that type, then
// a new event.
// Escape puts the current value back into the field. Receivers call GetValue.
// The keyboard stops at the text only: Tab never stops on the arrows.
// A value or format set by the program while the user types in the field
// (it has the focus and its text is no longer the one last written) is
// kept without rewriting the text: what is typed is taken as usual.
//
// The field is as wide as the longer of the two limits written with the
// format (limits such as +-DBL_MAX count as kWidestText characters), so
// every value of the range shows whole. It measures itself when it is made
// and again when its font, format or limits change; never while drawn.
#pragma once

#include <wx/panel.h>

#include "core/widgets/ShownText.h"

class wxSpinButton;
class wxSpinEvent;
class wxTextCtrl;

class wxFloatSpinCtrl : public wxPanel {
 public:
  // The most characters the field is made wide enough for.
  static constexpr size_t kWidestText = 12;

  // The value starts at 0 brought into the limits.
  wxFloatSpinCtrl(wxWindow* parent, wxWindowID id, double minimum = 0.0, double maximum = 100.0, double increment = 1.0,
                  const wxString& format = "%0.3f", const wxString& name = "FloatSpinButton");
  // Gives the text field the font too.
  bool SetFont(const wxFont& font) override;

  // Parses the text: a number within the limits becomes the value, one
  // outside them the nearer limit; text that is no number keeps the value.
  // The text itself is not rewritten.
  double GetValue();
  // Stores the value brought into the limits and rewrites the text (not
  // while the user types in it). False when it had to be brought in; the
  // maximum itself counts as brought in.
  bool SetValue(double value);
  // The field has the focus and its text is not the one last written.
  bool IsBeingEdited() const;

  void SetFormat(const wxString& format);
  // Store new limits or step; the value and text stay (follow with SetValue).
  void SetRange(double minimum, double maximum);
  void SetIncrement(double increment);
  // Enter and the lost focus leave text that is no number, or a number
  // outside the limits, as typed (the value unchanged), for an owner that
  // refuses it with a message instead of having it replaced unseen. Off by
  // default.
  void KeepInvalidText(bool keep) { keepInvalid_ = keep; }
  double GetMin() const { return min_; }
  double GetMax() const { return max_; }
  double GetIncrement() const { return increment_; }
  const wxString& GetFormat() const { return format_; }

  // Writes the value into the text with the format, typed text or not.
  void UpdateText();
  // The longest text the field is sized for.
  wxString GetWidestText() const;

  wxTextCtrl* GetTextCtrl() const { return text_; }
  wxSpinButton* GetSpinButton() const { return spin_; }

 private:
  double Clamp(double value) const;
  // Sizes the field for GetWidestText.
  void FitText();
  // The whole control's size for GetWidestText in the theme and the font.
  wxSize MeasureWhole();
  void Commit();
  void Step(wxSpinEvent& event, double delta);
  void OnTextEnter(wxCommandEvent& event);
  void OnTextUpdated(wxCommandEvent& event);
  void OnKillFocus(wxFocusEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnSpinUp(wxSpinEvent& event);
  void OnSpinDown(wxSpinEvent& event);

  double value_ = 0.0;
  double min_;
  double max_;
  double increment_;
  wxString format_;
  wxTextCtrl* text_ = nullptr;
  jex::widgets::ShownText shown_{nullptr, ""};  // what UpdateText wrote last
  wxSpinButton* spin_ = nullptr;
  bool keepInvalid_ = false;
};
