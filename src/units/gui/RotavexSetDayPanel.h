// Edits the deprivation unit's weekly plan one day at a time: 24 hour
// buttons, the day choice with "<" and ">", "Get" and "Set" to read the plan
// from the unit and send it, "Save" and "Load" for its file.
//
// The plan belongs to the unit's settings panel, which hands it over with
// SetSchedule together with the unit (not owned; the settings panel takes
// the unit back before it goes away). "Get" and "Set" run on the panel's
// worker (the window never waits for the unit); meanwhile the hour buttons
// and the unit's buttons are disabled and the status line tells the day.
//
// A day whose answer did not come in time may still reach the unit: "Set"
// says so, and once the unit answers again those days are read back, as a
// quiet reading that holds nobody up; the run log and the status line then
// say which of them the unit does not hold as sent, and then which it does.
// The read-back changes no hour: the grid is the user's plan. With no such
// day the unit answering again is taken as heard, so its packets do not
// wake the panel.
#pragma once

#include <array>
#include <cstdint>
#include <vector>
#include <wx/panel.h>

#include "core/pod/gui/PanelProcedures.h"
#include "core/pod/gui/UnitAnswersAgain.h"
#include "units/DaySchedule.h"

class Rotavex;
class RotavexHourBitmapButton;
class wxButton;
class wxComboBox;

class RotavexSetDayPanel : public wxPanel {
 public:
  enum {
    kNextId = 0,
    kPreviousId = 1,
    kDayChoiceId = 2,
    kGetId = 3,
    kSetId = 4,
    kSaveId = 5,
    kLoadId = 6,
    kFirstHourId = 7,  // hour h has id 7 + h
  };

  RotavexSetDayPanel(wxWindow* parent, const wxString& name = "RotavexSetDayPanel");

  // The plan to edit (null: none) and the unit (null: none).
  void SetSchedule(DaySchedule* schedule) { schedule_ = schedule; }
  DaySchedule* GetSchedule() const { return schedule_; }
  // Ends what runs on the unit before.
  void SetUnit(Rotavex* unit);
  Rotavex* GetUnit() const { return unit_; }

  int GetCurrentDay() const { return day_; }
  void SelectDay(int day);

  // Shows the current day's bytes on the hour buttons.
  void UpdateButtons();
  // Reads the seven days from the unit into the plan (stopping at the first
  // day it does not deliver, the later days left as they were) and shows them.
  void ReadFromUnit();
  // Sends the seven days to the unit, pausing between days, the status line
  // telling each; then tells the user which days the unit did not take and
  // which it did not answer in time.
  void SendSchedule();
  // Reads back the days of the last "Set" that were not answered in time
  // (see the header comment); one read-back at a time.
  void ReadBackDays();
  // What "Save" and "Load" do: ask for a file, then write or read it (a
  // loaded plan goes to the unit at once).
  void OnSave();
  void OnLoad();
  // What a click on an hour does.
  void ToggleHour(int hour);

  // Pause after each day sent (ms): the unit stores each day before the next.
  int dayPauseMs = 1000;

  RotavexHourBitmapButton* GetHourButtonForTesting(int hour) const { return hours_[static_cast<size_t>(hour)]; }
  wxComboBox* GetDayChoiceForTesting() const { return dayChoice_; }
  bool IsBusy() const { return procedures_.IsBusy(); }
  PanelProcedures& GetProcedures() { return procedures_; }
  const UnitAnswersAgain& GetAnswersAgainForTesting() const { return answersAgain_; }

 private:
  uint8_t day_ = 0;
  DaySchedule* schedule_ = nullptr;
  Rotavex* unit_ = nullptr;
  std::array<RotavexHourBitmapButton*, kScheduleHours> hours_{};
  wxComboBox* dayChoice_ = nullptr;
  // The plan the last "Set" sent, and its days the unit did not answer in
  // time and that were not read back yet.
  DaySchedule sent_;
  std::vector<int> unanswered_;
  // The unit was heard again after a setting without its answer while a
  // "Set" still went out.
  bool heardWhileSetting_ = false;
  // Hears the unit answer again after a day went without its answer.
  UnitAnswersAgain answersAgain_{this, [this] { ReadBackDays(); }};
  // Last: its worker is stopped before anything it reports to goes.
  PanelProcedures procedures_{this, "5790-schedule"};
};
