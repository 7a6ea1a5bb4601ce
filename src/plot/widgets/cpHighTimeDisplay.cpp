/*
 * Keeps one time stamp with its TimeTextSettings and shows the formatted text in a label. Every
 * setter checks its input, stores it in the settings and calls UpdateDisplay. UpdateDisplay
 * formats through FormatTimeText, ticks the mode item, and relabels and relays out only when the
 * text changed. Right clicks on the panel and on the label both reach OnMouse; with the menu off,
 * the label's events are re-sent from the panel so that an enclosing axis can take them.
 */
#include "plot/widgets/cpHighTimeDisplay.h"

#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "core/util/LocalTimeZone.h"
#include "core/widgets/MouseEvents.h"
#include "plot/widgets/TimeMenus.h"

using namespace jex::plot;

wx_cpHighTimeDisplay::wx_cpHighTimeDisplay(wxWindow* parent, const cpHighTime& time)
    : FocuslessPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel"),
      time_(cpHighTime::Now()) {
  jex::widgets::BindMouse(this, [this](wxMouseEvent& event) { OnMouse(event); });
  Bind(wxEVT_MENU, &wx_cpHighTimeDisplay::OnModeMenu, this, 0, kModeHandlerLast);
  Bind(wxEVT_MENU, &wx_cpHighTimeDisplay::OnZoneMenu, this, kTimeZoneMenuFirst, kZoneHandlerLast);
  // The menus and the label must exist before the setters below, since UpdateDisplay ticks the
  // pop-up menu and reads the label.
  TimeMenus menus = BuildTimeMenus();
  SetPopupMenu(menus.main);
  zoneMenu_ = menus.zone;
  daylightSavingItem_ = menus.daylightSaving;

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  label_ = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0);
  sizer->Add(label_, 0, 0, 0);
  SetSizer(sizer);
  label_->Bind(wxEVT_RIGHT_DOWN, &wx_cpHighTimeDisplay::OnMouse, this);
  label_->Bind(wxEVT_RIGHT_UP, &wx_cpHighTimeDisplay::OnMouse, this);

  SetTime(time);
  SetMode(kTimeModeDays);
  int hours = GetLocalUtcOffsetHours();
  // An offset outside -12 to 12 leaves the zone at 0.
  if (hours >= kMinZoneHours && hours <= kMaxZoneHours) SetTimeZone(hours);
  SetDaylightSaving(IsDaylightSavingNow());
}

void wx_cpHighTimeDisplay::SetTime(const cpHighTime& time) {
  time_ = time;
  UpdateDisplay();
}

void wx_cpHighTimeDisplay::SetReference(const cpHighTime& time) {
  settings_.reference = time;
  UpdateDisplay();
}

void wx_cpHighTimeDisplay::SetMode(unsigned mode) {
  if (mode >= kTimeModeCount) return;
  settings_.mode = mode;
  UpdateDisplay();
}

void wx_cpHighTimeDisplay::SetTimeZone(int hours) {
  if (hours < kMinZoneHours || hours > kMaxZoneHours) return;
  settings_.zoneHours = hours;
  zoneMenu_->Check(hours + kTimeZoneMenuOffset, true);
  UpdateDisplay();
}

void wx_cpHighTimeDisplay::SetDaylightSaving(bool on) {
  settings_.daylightSaving = on;
  daylightSavingItem_->Check(on);
  UpdateDisplay();
}

void wx_cpHighTimeDisplay::SetAlignment(int alignment) {
  // The label's justification is fixed when it is made: make a new one.
  long style = alignment & wxALIGN_RIGHT ? wxALIGN_RIGHT | wxST_NO_AUTORESIZE : 0;
  // Same style as now, for example right alignment asked for twice: nothing to rebuild.
  if (label_->GetWindowStyle() == style) return;
  auto* label = new wxStaticText(this, wxID_ANY, text_, wxDefaultPosition, wxDefaultSize, style);
  label->Bind(wxEVT_RIGHT_DOWN, &wx_cpHighTimeDisplay::OnMouse, this);
  label->Bind(wxEVT_RIGHT_UP, &wx_cpHighTimeDisplay::OnMouse, this);
  // The sizer lets go of the old label before it is destroyed, so it never points at a dead
  // window.
  GetSizer()->Replace(label_, label);
  // Expanding gives a right-aligned label the display's full width, so its text can sit at the
  // right edge.
  GetSizer()->GetItem(label)->SetFlag(style ? wxEXPAND : 0);
  label_->Destroy();
  label_ = label;
  UpdateDisplay();
}

void wx_cpHighTimeDisplay::UpdateDisplay() {
  // The stored difference is refreshed only in the milliseconds to hours modes and keeps its last
  // value otherwise.
  if (settings_.mode >= kTimeModeMilliseconds && settings_.mode <= kTimeModeHours)
    difference_ = time_ - settings_.reference;
  text_ = wxString::FromUTF8(FormatTimeText(time_, settings_));
  GetPopupMenu()->Check(static_cast<int>(settings_.mode) + kTimeModeMenuFirst, true);
  if (label_->GetLabel() != text_) {
    label_->SetLabel(text_);
    InvalidateBestSize();
    Layout();
    // A changed text changes the display's best size, so the enclosing sizer must lay it out
    // again.
    if (wxWindow* parent = GetParent()) parent->Layout();
  }
}

void wx_cpHighTimeDisplay::OnMouse(wxMouseEvent& event) {
  if (!menuEnabled_) {
    // From the label: hand it to this panel's own handler, where an enclosing
    // axis listens. From the panel itself: it has been there already.
    if (event.GetEventObject() != this) {
      wxMouseEvent own(event);
      own.SetPosition(EventPositionIn(this, event));
      // With this panel as its object, the re-sent copy takes the Skip branch below and is not
      // re-sent again.
      own.SetEventObject(this);
      GetEventHandler()->ProcessEvent(own);
    } else {
      event.Skip();
    }
    return;
  }
  if (RightClickOpensMenu(event, armed_)) PopupMenuAt(this, EventPositionIn(this, event));
}

void wx_cpHighTimeDisplay::OnModeMenu(wxCommandEvent& event) {
  const int id = event.GetId();
  // The mode is set directly, and the two zone setters that follow each redraw and re-tick their
  // items.
  if (id == kTimeModeZone + kTimeModeMenuFirst) {
    // The zone mode with the zone and daylight saving as they stand.
    settings_.mode = kTimeModeZone;
    SetTimeZone(settings_.zoneHours);
    SetDaylightSaving(settings_.daylightSaving);
  } else if (id >= kTimeModeMenuFirst && id < kTimeModeMenuFirst + static_cast<int>(kTimeModeCount)) {
    SetMode(static_cast<unsigned>(id - kTimeModeMenuFirst));
  } else if (id == kDaylightSavingMenuId) {
    SetDaylightSaving(daylightSavingItem_->IsChecked());
  }
}

void wx_cpHighTimeDisplay::OnZoneMenu(wxCommandEvent& event) {
  const int id = event.GetId();
  if (id >= kTimeZoneMenuFirst && id <= kTimeZoneMenuLast)
    SetTimeZone(id - kTimeZoneMenuOffset);
  else
    UpdateDisplay();
}
