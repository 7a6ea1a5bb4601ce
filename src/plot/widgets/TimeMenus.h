// The right-click menu of the time displays and the time axis: the nine
// modes, then a "Time Zone" sub-menu with the zones -12 to 12 and "DST".
#pragma once

#include <wx/gdicmn.h>

class wxMenu;
class wxMenuItem;
class wxMouseEvent;
class wxWindow;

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

// A right-button press arms the menu; the release that follows opens it
// (true) and disarms it.
bool RightClickOpensMenu(const wxMouseEvent& event, bool& armed);
// Where a mouse event happened, in `window`'s coordinates (the event may come
// from one of its children).
wxPoint EventPositionIn(wxWindow* window, const wxMouseEvent& event);

}  // namespace jex::plot
