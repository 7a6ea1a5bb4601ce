/*
 * Lays out a strip of two time displays with a stretching empty panel between them, and gives the
 * strip its own copy of the time menu. The displays' menus are switched off and their right clicks
 * are bound to the axis, so one menu serves the whole strip. Every setter passes its value to both
 * displays and ticks the matching item in the axis's menu.
 */
#include "plot/widgets/cpHighTimeAxis.h"

#include <wx/menu.h>
#include <wx/sizer.h>

#include "core/util/LocalTimeZone.h"
#include "core/widgets/MouseEvents.h"
#include "plot/widgets/TimeMenus.h"

using namespace jex::plot;

wx_cpHighTimeAxis::wx_cpHighTimeAxis(wxWindow* parent, const cpHighTime& leftTime, const cpHighTime& rightTime)
    : FocuslessPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel") {
  jex::widgets::BindMouse(this, [this](wxMouseEvent& event) { OnMouse(event); });
  // Mode ids 1 to 9 and DST id 10 fall in the first range; zone ids 13 to 37 fall in the second.
  Bind(wxEVT_MENU, &wx_cpHighTimeAxis::OnModeMenu, this, 0, kModeHandlerLast);
  Bind(wxEVT_MENU, &wx_cpHighTimeAxis::OnZoneMenu, this, kTimeZoneMenuFirst, kZoneHandlerLast);
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  left_ = new wx_cpHighTimeDisplay(this, leftTime);
  middle_ = new jex::widgets::FocuslessPanel(this);
  right_ = new wx_cpHighTimeDisplay(this, rightTime);
  right_->SetAlignment(wxALIGN_RIGHT);
  sizer->Add(left_, 0, 0, 0);
  sizer->Add(middle_, 1, wxEXPAND, 0);
  sizer->Add(right_, 0, 0, 0);
  SetSizer(sizer);
  // The children cover the strip, so their right presses and releases must reach OnMouse too; the
  // event object is then the child, which EventPositionIn converts.
  for (wxWindow* child :
       {static_cast<wxWindow*>(left_), static_cast<wxWindow*>(middle_), static_cast<wxWindow*>(right_)}) {
    child->Bind(wxEVT_RIGHT_DOWN, &wx_cpHighTimeAxis::OnMouse, this);
    child->Bind(wxEVT_RIGHT_UP, &wx_cpHighTimeAxis::OnMouse, this);
  }
  left_->SetMenuEnabled(false);
  right_->SetMenuEnabled(false);

  TimeMenus menus = BuildTimeMenus();
  SetPopupMenu(menus.main);
  zoneMenu_ = menus.zone;
  daylightSavingItem_ = menus.daylightSaving;

  // Runs after the menus exist, since these setters tick items in them.
  SetMode(kTimeModeDays);
  SetTimeZone(GetLocalUtcOffsetHours());
  SetDaylightSaving(IsDaylightSavingNow());
}

wx_cpHighTimeAxis::~wx_cpHighTimeAxis() {
  for (wxWindow* child :
       {static_cast<wxWindow*>(left_), static_cast<wxWindow*>(middle_), static_cast<wxWindow*>(right_)}) {
    child->Unbind(wxEVT_RIGHT_DOWN, &wx_cpHighTimeAxis::OnMouse, this);
    child->Unbind(wxEVT_RIGHT_UP, &wx_cpHighTimeAxis::OnMouse, this);
  }
}

void wx_cpHighTimeAxis::SetLeftTime(const cpHighTime& time) { left_->SetTime(time); }

void wx_cpHighTimeAxis::SetRightTime(const cpHighTime& time) { right_->SetTime(time); }

void wx_cpHighTimeAxis::SetReference(const cpHighTime& time) {
  left_->SetReference(time);
  right_->SetReference(time);
}

void wx_cpHighTimeAxis::SetMode(unsigned mode) {
  // Ticks id mode + 1 only after a valid mode has reached both displays; for example, Hours (7)
  // ticks id 8.
  if (mode >= kTimeModeCount) return;
  left_->SetMode(mode);
  right_->SetMode(mode);
  GetPopupMenu()->Check(static_cast<int>(mode) + kTimeModeMenuFirst, true);
}

void wx_cpHighTimeAxis::SetTimeZone(int hours) {
  if (hours < kMinZoneHours || hours > kMaxZoneHours) return;
  // Zone h is id h + 25; for example, -5 is id 20.
  zoneMenu_->Check(hours + kTimeZoneMenuOffset, true);
  left_->SetTimeZone(hours);
  right_->SetTimeZone(hours);
}

void wx_cpHighTimeAxis::SetDaylightSaving(bool on) {
  daylightSavingItem_->Check(on);
  left_->SetDaylightSaving(on);
  right_->SetDaylightSaving(on);
}

void wx_cpHighTimeAxis::OnMouse(wxMouseEvent& event) {
  if (!menuEnabled_) {
    // Skip lets the event go on to other handlers instead of opening the menu.
    event.Skip();
    return;
  }
  if (RightClickOpensMenu(event, armed_)) PopupMenuAt(this, EventPositionIn(this, event));
}

void wx_cpHighTimeAxis::OnModeMenu(wxCommandEvent& event) {
  const int id = event.GetId();
  if (id >= kTimeModeMenuFirst && id < kTimeModeMenuFirst + static_cast<int>(kTimeModeCount))
    SetMode(static_cast<unsigned>(id - kTimeModeMenuFirst));
  else if (id == kDaylightSavingMenuId)
    SetDaylightSaving(daylightSavingItem_->IsChecked());
}

// Id 38 maps to hour 13, which SetTimeZone ignores.
void wx_cpHighTimeAxis::OnZoneMenu(wxCommandEvent& event) { SetTimeZone(event.GetId() - kTimeZoneMenuOffset); }
