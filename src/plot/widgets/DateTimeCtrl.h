// A panel for entering one local date and time: a month calendar for the
// date and four drop-down boxes for a 12-hour clock time (hour, minute,
// second, AM/PM). It sends no events of its own: the owner reads GetValue
// when it needs the value.
//
// The boxes are read-only lists, so each always has a selection: a typed
// value the lists do not hold cannot leave a box without one.
#pragma once

#include <wx/calctrl.h>  // wxCalendarCtrl is a macro on some ports: no forward declaration
#include <wx/datetime.h>
#include <wx/panel.h>

class wxComboBox;

class wxDateTimeCtrl : public wxPanel {
 public:
  // Shows the present local date and time, to the second.
  explicit wxDateTimeCtrl(wxWindow* parent, const wxString& name = "wxDateTimeCtrl");

  // Shows the date and the time of day (to the second) of a local date-time.
  void SetValue(const wxDateTime& dateTime);
  // The calendar's date at the boxes' time of day; the milliseconds are those
  // of the value last set (never shown, never changed). Invalid when the
  // calendar has no date.
  wxDateTime GetValue() const;

  wxCalendarCtrl* GetCalendar() const { return calendar_; }
  wxComboBox* GetHourBox() const { return hour_; }
  wxComboBox* GetMinuteBox() const { return minute_; }
  wxComboBox* GetSecondBox() const { return second_; }
  wxComboBox* GetAmPmBox() const { return amPm_; }

 private:
  wxCalendarCtrl* calendar_;
  wxComboBox* hour_;
  wxComboBox* minute_;
  wxComboBox* second_;
  wxComboBox* amPm_;
  wxDateTime::wxDateTime_t milliseconds_ = 0;
};
