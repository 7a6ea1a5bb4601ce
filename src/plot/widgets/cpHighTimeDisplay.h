// One time stamp shown as a line of text in one of nine modes (see
// TimeText.h). A right click opens a menu that switches the mode and the time
// zone. Inside a time axis the display's own menu is off and its right clicks
// go to the axis instead. It shows a text and takes no keyboard focus.
#pragma once

#include "core/widgets/FocuslessPanel.h"
#include "plot/plot2d/RightClickMenuHandler.h"
#include "plot/widgets/TimeText.h"

class wxMenuItem;
class wxStaticText;

class wx_cpHighTimeDisplay : public jex::widgets::FocuslessPanel, public wxRightClickMenuHandler {
 public:
  wx_cpHighTimeDisplay(wxWindow* parent, const cpHighTime& time);

  void SetTime(const cpHighTime& time);
  void SetReference(const cpHighTime& time);
  // Modes above 8 are ignored.
  void SetMode(unsigned mode);
  // Hours outside -12 to 12 are ignored.
  void SetTimeZone(int hours);
  void SetDaylightSaving(bool on);
  // Off: right clicks are handed to the display's own handler (where an
  // enclosing axis listens) instead of opening its menu. No update.
  void SetMenuEnabled(bool on) { menuEnabled_ = on; }
  // wxALIGN_LEFT (0) or wxALIGN_RIGHT: how the text sits in the display.
  void SetAlignment(int alignment);

  // Formats the text by the mode, ticks the mode's menu item, shows the text
  // and lays the parent out again.
  void UpdateDisplay();

  const cpHighTime& GetTime() const { return time_; }
  const cpHighTime& GetReference() const { return settings_.reference; }
  const cpHighTime& GetDifference() const { return difference_; }
  unsigned GetMode() const { return settings_.mode; }
  int GetTimeZone() const { return settings_.zoneHours; }
  bool GetDaylightSaving() const { return settings_.daylightSaving; }
  bool IsMenuEnabled() const { return menuEnabled_; }
  const wxString& GetText() const { return text_; }
  wxStaticText* GetLabelWindowForTesting() const { return label_; }

 private:
  void OnMouse(wxMouseEvent& event);
  void OnModeMenu(wxCommandEvent& event);
  void OnZoneMenu(wxCommandEvent& event);

  cpHighTime time_;
  cpHighTime difference_;
  TimeTextSettings settings_;
  wxString text_;
  wxStaticText* label_ = nullptr;
  bool menuEnabled_ = true;
  bool armed_ = true;
  wxMenu* zoneMenu_ = nullptr;
  wxMenuItem* daylightSavingItem_ = nullptr;
};
