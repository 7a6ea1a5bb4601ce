/*
 * A panel that splits a local date-time into a calendar date and four read-only lists: hour 1–12,
 * minute, second and AM/PM. SetValue turns the time of day into list indices; GetValue turns the
 * indices back into a 24-hour time on the calendar's date. Milliseconds cannot be shown, so they
 * are carried over from the last value set.
 */
#include "plot/widgets/DateTimeCtrl.h"

#include <algorithm>
#include <wx/calctrl.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

// Read-only, so a value can only be picked from the list.
wxComboBox* MakeBox(wxWindow* parent) {
  return new wxComboBox(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                        wxCB_DROPDOWN | wxCB_READONLY, wxDefaultValidator, "comboBox");
}

// Item index is i - first: the hour list puts "1" at 0 and "12" at 11, and the minute list puts
// each minute at its own value.
void AddNumbers(wxComboBox* box, int first, int last, const char* format) {
  for (int i = first; i <= last; ++i) box->Append(wxString::Format(format, i));
}

// A selection of 0 where a box has none (GetValue never reads -1).
int Selected(const wxComboBox* box) { return std::max(box->GetSelection(), 0); }

}  // namespace

wxDateTimeCtrl::wxDateTimeCtrl(wxWindow* parent, const wxString& name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name) {
  wxDateTime now = wxDateTime::Now();
  now.SetMillisecond(0);  // a new value is whole seconds
  calendar_ = new wxCalendarCtrl(this, wxID_ANY, now, wxDefaultPosition, wxDefaultSize,
                                 wxCAL_SHOW_HOLIDAYS | wxTAB_TRAVERSAL, "CalendarCtrl");
  hour_ = MakeBox(this);
  AddNumbers(hour_, 1, 12, "%d");
  minute_ = MakeBox(this);
  AddNumbers(minute_, 0, 59, "%02d");
  second_ = MakeBox(this);
  AddNumbers(second_, 0, 59, "%02d");
  amPm_ = MakeBox(this);
  amPm_->Append("AM");
  amPm_->Append("PM");

  auto* time = new wxBoxSizer(wxHORIZONTAL);
  time->Add(hour_, 0, 0, 0);
  time->Add(new wxStaticText(this, wxID_ANY, ":", wxDefaultPosition, wxDefaultSize, 0, "staticText"), 0,
            wxEXPAND | wxALL, 0);
  time->Add(minute_, 0, 0, 0);
  time->Add(new wxStaticText(this, wxID_ANY, ":", wxDefaultPosition, wxDefaultSize, 0, "staticText"), 0,
            wxEXPAND | wxALL, 0);
  time->Add(second_, 0, 0, 0);
  time->Add(amPm_, 0, 0, 0);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(calendar_, 0, 0, 0);
  column->Add(time, 0, 0, 0);
  SetSizerAndFit(column);

  SetValue(now);
}

void wxDateTimeCtrl::SetValue(const wxDateTime& dateTime) {
  // An invalid value leaves the control unchanged.
  if (!dateTime.IsValid()) return;
  const wxDateTime::Tm local = dateTime.GetTm(wxDateTime::Local);
  calendar_->SetDate(dateTime);
  // Minutes and seconds start at 0, so the value is the index.
  minute_->SetSelection(local.min);
  second_->SetSelection(local.sec);
  // 0 h is "12 AM", 12 h "12 PM".
  const int hour = local.hour;
  // Hour 0 gives index 11 ("12"), 9 gives 8 ("9"), 12 gives 11 ("12") and 15 gives 2 ("3").
  hour_->SetSelection(hour == 0 ? 11 : (hour <= 12 ? hour - 1 : hour - 13));
  // Hours 12 to 23 are PM.
  amPm_->SetSelection(hour >= 12 ? 1 : 0);
  // Kept only so that GetValue can hand the milliseconds back.
  milliseconds_ = local.msec;
  Refresh();
}

wxDateTime wxDateTimeCtrl::GetValue() const {
  const wxDateTime date = calendar_->GetDate();
  // A calendar without a date yields an invalid value, not a time.
  if (!date.IsValid()) return wxDateTime();
  const int h = Selected(hour_) + 1;
  const int pm = Selected(amPm_);
  // The inverse of SetValue: "12" AM gives 0, "12" PM gives 12, and "3" PM gives 3 + 12 = 15.
  const int hour = h == 12 ? 12 * pm : h + 12 * pm;
  // Built from the broken-down local date so that the time of day is the one
  // shown, whatever the calendar's own time of day.
  const wxDateTime::Tm day = date.GetTm(wxDateTime::Local);
  return wxDateTime(day.mday, day.mon, day.year, static_cast<wxDateTime::wxDateTime_t>(hour),
                    static_cast<wxDateTime::wxDateTime_t>(Selected(minute_)),
                    static_cast<wxDateTime::wxDateTime_t>(Selected(second_)), milliseconds_);
}
