// The horizontal time axis under the OpenGL time plot: a strip with a time
// display at each end (the times of the plot's left and right edges) and an
// empty stretch between. Its right-click menu is the displays' menu, and each
// setting goes to both displays. Nothing of it takes the keyboard focus.
#pragma once

#include "core/widgets/FocuslessPanel.h"
#include "plot/plot2d/RightClickMenuHandler.h"
#include "plot/widgets/cpHighTimeDisplay.h"

class wxMenuItem;

class wx_cpHighTimeAxis : public jex::widgets::FocuslessPanel, public wxRightClickMenuHandler {
 public:
  wx_cpHighTimeAxis(wxWindow* parent, const cpHighTime& leftTime, const cpHighTime& rightTime);
  ~wx_cpHighTimeAxis() override;

  void SetLeftTime(const cpHighTime& time);
  void SetRightTime(const cpHighTime& time);
  void SetReference(const cpHighTime& time);
  // Modes above 8 are ignored.
  void SetMode(unsigned mode);
  // Hours outside -12 to 12 are ignored.
  void SetTimeZone(int hours);
  void SetDaylightSaving(bool on);
  void SetMenuEnabled(bool on) { menuEnabled_ = on; }

  wx_cpHighTimeDisplay* GetLeftDisplay() const { return left_; }
  wx_cpHighTimeDisplay* GetRightDisplay() const { return right_; }
  wxPanel* GetMiddlePanel() const { return middle_; }

 private:
  void OnMouse(wxMouseEvent& event);
  void OnModeMenu(wxCommandEvent& event);
  void OnZoneMenu(wxCommandEvent& event);

  wx_cpHighTimeDisplay* left_ = nullptr;
  wx_cpHighTimeDisplay* right_ = nullptr;
  wxPanel* middle_ = nullptr;
  bool menuEnabled_ = true;
  bool armed_ = true;
  wxMenu* zoneMenu_ = nullptr;
  wxMenuItem* daylightSavingItem_ = nullptr;
};
