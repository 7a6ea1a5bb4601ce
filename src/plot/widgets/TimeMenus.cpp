/*
 * Builds the pop-up menu that the time displays and the axis share, and two mouse helpers for it.
 * The nine mode items form a radio group with ids 1 to 9. After them comes a sub-menu of zone
 * radio items and the daylight saving check item, and callers keep the returned pointers to tick
 * items later. RightClickOpensMenu pairs a right press with its release through a flag the caller
 * keeps, and EventPositionIn moves a child's mouse position into the parent's coordinates.
 */
#include "plot/widgets/TimeMenus.h"

#include <wx/event.h>
#include <wx/menu.h>
#include <wx/window.h>

#include "plot/widgets/TimeText.h"

namespace jex::plot {

TimeMenus BuildTimeMenus() {
  struct ModeItem {
    const char* label;
    const char* help;
  };
  // Listed in the order of TimeDisplayMode, so entry m labels mode m and gets id m + 1; for
  // example, Days (8) is id 9.
  static const ModeItem kModes[kTimeModeCount] = {
      {"Time Stamp", "Show raw time stamp"},
      {"GMT", "Formatted for GMT/UTC time."},
      {"Local", "Formatted for local time."},
      {"Time Zone", "Formmated for selected time zone"},
      {"Milliseconds", "Milliseconds since some time."},
      {"Seconds", "Seconds since some time."},
      {"Minutes", "Minitues since some time."},
      {"Hours", "Hours since some time."},
      {"Days", "Days since some time."},
  };
  TimeMenus menus;
  menus.main = new wxMenu;
  for (unsigned m = 0; m < kTimeModeCount; ++m)
    menus.main->AppendRadioItem(kTimeModeMenuFirst + static_cast<int>(m), kModes[m].label, kModes[m].help);
  menus.main->AppendSeparator();
  menus.zone = new wxMenu;
  // Zone -12 is id 13 and zone 12 is id 37.
  for (int hours = kMinZoneHours; hours <= kMaxZoneHours; ++hours)
    menus.zone->AppendRadioItem(hours + kTimeZoneMenuOffset, wxString::Format("%d", hours));
  menus.zone->AppendSeparator();
  // Id 10 lies in the mode handlers' range 0 to 12, so OnModeMenu, not OnZoneMenu, receives DST
  // toggles.
  menus.daylightSaving =
      menus.zone->AppendCheckItem(kDaylightSavingMenuId, "DST", "Whether the region is in daylight savings or now.");
  menus.main->AppendSubMenu(menus.zone, "Time Zone", "Select a specific timezone");
  return menus;
}

bool RightClickOpensMenu(const wxMouseEvent& event, bool& armed) {
  if (event.GetEventType() == wxEVT_RIGHT_DOWN) {
    armed = true;
  } else if (event.GetEventType() == wxEVT_RIGHT_UP && armed) {
    armed = false;
    return true;
  }
  return false;
}

wxPoint EventPositionIn(wxWindow* window, const wxMouseEvent& event) {
  wxWindow* source = wxDynamicCast(event.GetEventObject(), wxWindow);
  if (!source || source == window) return event.GetPosition();
  return window->ScreenToClient(source->ClientToScreen(event.GetPosition()));
}

}  // namespace jex::plot
