// The right-click menu of the time displays and the time axis: the nine
// modes, then a "Time Zone" sub-menu with the zones -12 to 12 and "DST".
#pragma once

class wxMenu;
class wxMenuItem;

namespace jex::plot {

// Menu ids: mode m is item m + 1; zone h is item h + 25; "DST" is 10.
inline constexpr int kTimeModeMenuFirst = 1;
inline constexpr int kDaylightSavingMenuId = 10;
inline constexpr int kTimeZoneMenuOffset = 25;
inline constexpr int kTimeZoneMenuFirst = 13;
inline constexpr int kTimeZoneMenuLast = 37;
// The ranges each panel's two menu handlers take.
inline constexpr int kModeHandlerLast = 12;
inline constexpr int kZoneHandlerLast = 38;

struct TimeMenus {
  wxMenu* main = nullptr;  // owns the zone menu
  wxMenu* zone = nullptr;
  wxMenuItem* daylightSaving = nullptr;
};

// A new pair of menus; the caller owns `main`.
TimeMenus BuildTimeMenus();

}  // namespace jex::plot
