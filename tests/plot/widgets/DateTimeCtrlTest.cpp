/*
 * Tests a date-and-time control made of a calendar and hour, minute, second and AM/PM combo boxes.
 * Each test creates the control on the fixture's panel_. It then either sets a value and checks
 * the boxes, or changes the boxes and calendar directly and checks what GetValue assembles from
 * them. The first test pins the 12-hour mapping under a zone with daylight saving. The second
 * checks that milliseconds survive box edits, and the third checks the starting value.
 */
#include <gtest/gtest.h>

#include <wx/calctrl.h>
#include <wx/combobox.h>

#include "plot/widgets/DateTimeCtrl.h"
#include "support/ScopedTimeZone.h"
#include "support/WidgetTest.h"

namespace {

using DateTimeCtrlTest = jex::test::WidgetTest;

// Builds a time in the process's local zone, which ScopedTimeZone sets, so each test's expected
// values follow its chosen rules; the casts narrow the ints to wxDateTime_t.
wxDateTime Local(int day, wxDateTime::Month month, int year, int hour, int minute, int second, int ms = 0) {
  return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), month, year,
                    static_cast<wxDateTime::wxDateTime_t>(hour), static_cast<wxDateTime::wxDateTime_t>(minute),
                    static_cast<wxDateTime::wxDateTime_t>(second), static_cast<wxDateTime::wxDateTime_t>(ms));
}

TEST_F(DateTimeCtrlTest, TwelveHourBoxesShowAndReadBackEveryTimeOfDay) {
  // Central European rules, so that a day with a clock change is among the cases.
  jex::test::ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  // The control is given panel_ as its parent, which destroys it, so the test never deletes it.
  auto* control = new wxDateTimeCtrl(panel_);
  EXPECT_EQ(control->GetName(), "wxDateTimeCtrl");
  EXPECT_EQ(control->GetCalendar()->GetName(), "CalendarCtrl");
  // The hour box lists 1 to 12, so index 0 is "1", while minutes and seconds are zero-padded to
  // two digits.
  EXPECT_EQ(control->GetHourBox()->GetCount(), 12u);
  EXPECT_EQ(control->GetHourBox()->GetString(0), "1");
  EXPECT_EQ(control->GetMinuteBox()->GetString(5), "05");
  EXPECT_EQ(control->GetSecondBox()->GetCount(), 60u);

  struct Case {
    wxDateTime value;
    const char *hour, *minute, *second, *half;
  };
  // Midnight must show as 12 AM and noon as 12 PM; 13:05:09 shows an unpadded "1" with padded "05"
  // and "09"; 31 March 2024 is that year's last Sunday in March, when M3.5.0 switches to summer
  // time.
  const Case cases[] = {
      {Local(1, wxDateTime::Mar, 2024, 0, 0, 0), "12", "00", "00", "AM"},
      {Local(1, wxDateTime::Mar, 2024, 12, 0, 0), "12", "00", "00", "PM"},
      {Local(29, wxDateTime::Feb, 2024, 13, 5, 9), "1", "05", "09", "PM"},
      {Local(31, wxDateTime::Dec, 2023, 11, 59, 59), "11", "59", "59", "AM"},
      {Local(31, wxDateTime::Mar, 2024, 23, 30, 1), "11", "30", "01", "PM"},  // the day summer time starts
  };
  for (const Case& c : cases) {
    control->SetValue(c.value);
    const std::string what(c.value.FormatISOCombined().utf8_str());
    EXPECT_EQ(control->GetHourBox()->GetValue(), c.hour) << what;
    EXPECT_EQ(control->GetMinuteBox()->GetValue(), c.minute) << what;
    EXPECT_EQ(control->GetSecondBox()->GetValue(), c.second) << what;
    EXPECT_EQ(control->GetAmPmBox()->GetValue(), c.half) << what;
    // Reading back proves the boxes recombine, e.g. "11" with "PM" gives 23:30:01.
    EXPECT_EQ(control->GetValue(), c.value)
        << what << " read back as " << control->GetValue().FormatISOCombined().utf8_str();
  }
}

TEST_F(DateTimeCtrlTest, PickedBoxesAndDateMakeTheValueAndMillisecondsStay) {
  jex::test::ScopedTimeZone zone("UTC0");
  auto* control = new wxDateTimeCtrl(panel_);
  control->SetValue(Local(10, wxDateTime::Jun, 2024, 9, 15, 30, 250));
  EXPECT_EQ(control->GetValue(), Local(10, wxDateTime::Jun, 2024, 9, 15, 30, 250));

  // Index 11 holds "12", so 12 AM gives hour 0, "7" PM gives 19, and 12 PM gives 12.
  control->GetHourBox()->SetSelection(11);  // "12"
  control->GetAmPmBox()->SetSelection(0);   // "AM"
  EXPECT_EQ(control->GetValue().GetHour(), 0);
  control->GetHourBox()->SetSelection(6);  // "7"
  control->GetAmPmBox()->SetSelection(1);  // "PM"
  EXPECT_EQ(control->GetValue().GetHour(), 19);
  control->GetHourBox()->SetSelection(11);  // "12" "PM" is noon
  EXPECT_EQ(control->GetValue().GetHour(), 12);

  // The calendar supplies only the day, month and year; the time still comes from the boxes, with
  // the 250 ms set earlier.
  control->GetCalendar()->SetDate(wxDateTime(2, wxDateTime::Jan, 2025));
  control->GetMinuteBox()->SetSelection(7);
  control->GetSecondBox()->SetSelection(59);
  EXPECT_EQ(control->GetValue(), Local(2, wxDateTime::Jan, 2025, 12, 7, 59, 250));
  // The boxes take no typed text: a read-only box keeps its selection.
  EXPECT_TRUE(control->GetMinuteBox()->HasFlag(wxCB_READONLY));
}

TEST_F(DateTimeCtrlTest, StartsAtThePresentTime) {
  const wxDateTime before = wxDateTime::Now();
  auto* control = new wxDateTimeCtrl(panel_);
  const wxDateTime shown = control->GetValue();
  // The bounds allow up to ten seconds for construction, and slightly less than a second before
  // `before`, because the shown value drops its milliseconds.
  EXPECT_LE((shown - before).GetSeconds().GetValue(), 10);
  EXPECT_GE((shown - before).GetSeconds().GetValue(), -1);
  EXPECT_EQ(shown.GetMillisecond(), 0);
}

}  // namespace
