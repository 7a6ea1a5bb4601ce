/*
 * Edits the deprivation unit's week plan one day at a time and moves it to and from the unit and
 * to and from files. The plan lives in schedule_, and without it every action returns at once.
 * day_ picks the row the hour buttons show, and UpdateButtons copies that row into them. Get and
 * Set run on the worker through procedures_, and their results are applied on the GUI thread. Days
 * that a Set left unanswered wait in unanswered_ for ReadBackDays. heardWhileSetting_ carries news
 * of the unit across a Set that is still running.
 */
#include "units/gui/RotavexSetDayPanel.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "core/util/LogWriter.h"
#include "core/widgets/WidgetEvents.h"
#include "platform/modal/ModalSeam.h"
#include "units/Rotavex.h"
#include "units/RotavexProcedures.h"
#include "units/gui/RotavexHourBitmapButton.h"

namespace {

// "Sunday, Monday, Tuesday".
wxString DayList(const std::vector<int>& days) {
  wxString list;
  // The separator goes in front of every name except the first.
  for (int day : days) list += (list.empty() ? "" : ", ") + wxString::FromUTF8(ScheduleDayName(day));
  return list;
}

// A button whose clicks run `action`, taken at its parent.
wxButton* SmallButton(wxWindow* parent, int id, const wxString& label, std::function<void()> action) {
  auto* button = new wxButton(parent, id, label, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  // Bound at the parent with the button as its source, so the click is handled there.
  jex::widgets::BindFrom(parent, wxEVT_BUTTON, button, [action](wxCommandEvent&) { action(); });
  return button;
}

}  // namespace

RotavexSetDayPanel::RotavexSetDayPanel(wxWindow* parent, const wxString& name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name) {
  wxArrayString days;
  for (int day = 0; day < kScheduleDays; ++day) days.Add(ScheduleDayName(day));
  // Read-only, so only the listed day names can be chosen; SelectDay keeps its selection and day_
  // in step.
  dayChoice_ = new wxComboBox(this, kDayChoiceId, "Sunday", wxDefaultPosition, wxDefaultSize, days, wxCB_READONLY);
  jex::widgets::BindFrom(this, wxEVT_COMBOBOX, dayChoice_,
                         [this](wxCommandEvent&) { SelectDay(dayChoice_->GetSelection()); });

  // Eight columns, so the hour buttons fill rows of eight.
  auto* grid = new wxGridSizer(8, 0, 0);
  for (int hour = 0; hour < kScheduleHours; ++hour) {
    // Each hour's id is kFirstHourId plus the hour, and its click toggles that hour of the day
    // shown.
    hours_[static_cast<size_t>(hour)] =
        new RotavexHourBitmapButton(this, kFirstHourId + hour, static_cast<uint8_t>(hour));
    jex::widgets::BindFrom(this, wxEVT_BUTTON, hours_[static_cast<size_t>(hour)],
                           [this, hour](wxCommandEvent&) { ToggleHour(hour); });
    grid->Add(hours_[static_cast<size_t>(hour)], 0, wxALL, 1);
  }
  auto* week = new wxBoxSizer(wxHORIZONTAL);
  // Wraps around, so "<" on day 0 goes to the last day. Adding kScheduleDays keeps the value under
  // the modulo from going negative.
  week->Add(SmallButton(this, kPreviousId, "<", [this] { SelectDay((day_ + kScheduleDays - 1) % kScheduleDays); }), 0, wxALIGN_CENTER_VERTICAL | wxALL, 1);
  week->Add(grid, 0, wxALL, 1);
  week->Add(SmallButton(this, kNextId, ">", [this] { SelectDay((day_ + 1) % kScheduleDays); }), 0, wxALIGN_CENTER_VERTICAL | wxALL, 1);

  auto* actions = new wxBoxSizer(wxHORIZONTAL);
  wxButton* get = SmallButton(this, kGetId, "Get", [this] { ReadFromUnit(); });
  wxButton* set = SmallButton(this, kSetId, "Set", [this] { SendSchedule(); });
  wxButton* load = SmallButton(this, kLoadId, "Load", [this] { OnLoad(); });
  actions->Add(get, 0, wxALL, 1);
  actions->Add(set, 0, wxALL, 1);
  actions->AddStretchSpacer();
  actions->Add(SmallButton(this, kSaveId, "Save", [this] { OnSave(); }), 0, wxALL, 1);
  actions->Add(load, 0, wxALL, 1);
  // What reading or sending the plan must not meet half-way.
  for (wxWindow* window : {static_cast<wxWindow*>(get), static_cast<wxWindow*>(set), static_cast<wxWindow*>(load)})
    procedures_.AddRacingWindow(window);
  for (RotavexHourBitmapButton* hour : hours_) procedures_.AddRacingWindow(hour);

  // Tab reads the rows left to right: "<" before the hours and ">" after
  // them, "Save" before "Load".
  FindWindow(kPreviousId)->MoveBeforeInTabOrder(hours_.front());
  FindWindow(kNextId)->MoveAfterInTabOrder(hours_.back());
  FindWindow(kSaveId)->MoveBeforeInTabOrder(load);

  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(dayChoice_, 0, wxALL, 1);
  column->Add(week, 0, wxALL, 1);
  column->Add(actions, 0, wxEXPAND | wxALL, 1);
  column->Add(procedures_.CreateStatusLine(this), 0, wxEXPAND | wxALL, 1);
  SetSizer(column);
  // Shows the first day; the buttons keep their values until a plan is attached, because
  // UpdateButtons needs schedule_.
  SelectDay(0);
}

void RotavexSetDayPanel::SelectDay(int day) {
  // Anything out of range is ignored, including the -1 the combo box gives when nothing is
  // selected.
  if (day < 0 || day >= kScheduleDays) return;
  day_ = static_cast<uint8_t>(day);
  dayChoice_->SetSelection(day);
  UpdateButtons();
}

void RotavexSetDayPanel::UpdateButtons() {
  if (!schedule_) return;
  for (int hour = 0; hour < kScheduleHours; ++hour)
    hours_[static_cast<size_t>(hour)]->SetValue((*schedule_)[day_][static_cast<size_t>(hour)]);
}

void RotavexSetDayPanel::ToggleHour(int hour) {
  if (!schedule_ || hour < 0 || hour >= kScheduleHours) return;
  // The on byte comes from the unit's last nonzero speed when a unit is attached and is the
  // default otherwise. ToggleScheduleByte chooses the new byte from the present one.
  const uint8_t on = unit_ ? ScheduleOnByte(unit_->GetLastNonzeroSpeed()) : kScheduleDefaultOn;
  // A reference, so the toggle changes the plan itself rather than a copy.
  uint8_t& value = (*schedule_)[day_][static_cast<size_t>(hour)];
  value = ToggleScheduleByte(value, on);
  UpdateButtons();
}

void RotavexSetDayPanel::SetUnit(Rotavex* unit) {
  // Cancelled before the unit changes. The unanswered days are dropped because they belonged to
  // the earlier unit.
  procedures_.Cancel();
  unanswered_.clear();
  unit_ = unit;
  answersAgain_.Watch(unit_);
}

void RotavexSetDayPanel::ReadFromUnit() {
  if (!unit_ || !schedule_) return;
  // The worker gets only the unit pointer; schedule_ is touched only in the result handler on the
  // GUI thread.
  Rotavex* unit = unit_;
  struct Read {
    DaySchedule schedule;
    int days = 0;
  };
  procedures_.Run<Read>(
      "Reading the schedule",
      [unit](const PanelProcedures::Context&) {
        Read read;
        read.days = ReadRotavexSchedule(*unit, &read.schedule);
        return read;
      },
      [this](const Read& read) {
        // The plan may have been detached while the worker ran.
        if (!schedule_) return;
        // Only the first read.days days are copied, so a read cut short leaves the later days as
        // the panel had them.
        for (int day = 0; day < read.days; ++day) (*schedule_)[day] = read.schedule[day];
        UpdateButtons();
      },
      true);
}

void RotavexSetDayPanel::SendSchedule() {
  if (!unit_ || !schedule_) return;
  Rotavex* unit = unit_;
  // A copy, so edits made while the worker sends do not change what goes out; sent_ later records
  // this same copy.
  const DaySchedule schedule = *schedule_;
  // Read here on the GUI thread, so a later change to dayPauseMs does not reach this run.
  const int pauseMs = dayPauseMs;
  // Every day goes again: what an earlier "Set" left unanswered is past.
  unanswered_.clear();
  // Cleared so that only a unit heard during this Set triggers the read-back at its end.
  heardWhileSetting_ = false;
  procedures_.Run<RotavexScheduleSent>(
      "Setting Schedule",
      [unit, schedule, pauseMs](const PanelProcedures::Context& context) {
        // Reports each day on the status line as it starts going out.
        return SendRotavexSchedule(*unit, schedule, pauseMs, [&context](int day) {
          context.Progress("Setting " + wxString::FromUTF8(ScheduleDayName(day)));
        });
      },
      [this, schedule](const RotavexScheduleSent& sent) {
        UpdateButtons();
        sent_ = schedule;
        // Only days the unit did not answer are kept for the read-back; days it refused are
        // reported and not read again.
        unanswered_ = sent.notAnswered;
        // The box names the unit as "the unit", the run log as the 5790.
        wxString message, logged;
        // Each sentence goes into both texts under its own subject, and only the first has no
        // leading space.
        const auto say = [&](const wxString& text) {
          message += (message.empty() ? "The unit " : " The unit ") + text;
          logged += (logged.empty() ? "The 5790 " : " The 5790 ") + text;
        };
        if (!sent.notTaken.empty()) say("did not take the schedule of " + DayList(sent.notTaken) + ".");
        if (!sent.notAnswered.empty())
          say("did not answer in time: it may still take the schedule of " + DayList(sent.notAnswered) + ".");
        // Told once "Set" is done: a box left open holds up nobody who
        // waits for the plan to reach the unit (an end lets the unit go).
        if (!message.empty()) procedures_.Tell(message, "Message", wxOK | wxCENTRE, logged);
        // The unit answered again while the later days went out.
        if (std::exchange(heardWhileSetting_, false)) ReadBackDays();
      },
      true, true);
}

void RotavexSetDayPanel::ReadBackDays() {
  // Nothing starts while procedures_ reports a quiet run pending, or without a unit.
  if (!unit_ || procedures_.IsQuietlyPending()) return;
  // With nothing unanswered, news arriving while a Set runs is kept for its end. In both cases
  // answersAgain_ is told that nothing is due.
  if (unanswered_.empty()) {
    // Not known yet: "Set" reads them back once it is done.
    if (procedures_.IsSending()) heardWhileSetting_ = true;
    // Nothing of the plan's to read: the unit's next packets need not say so again.
    answersAgain_.NothingToReadBack();
    return;
  }
  Rotavex* unit = unit_;
  // Copies for the worker: the days to read and the plan as it was sent, which the unit's days are
  // compared with.
  const std::vector<int> days = unanswered_;
  const DaySchedule sent = sent_;
  // A "Set" (or "Get") posted after this speaks for itself.
  const uint64_t posted = procedures_.Posted();
  procedures_.RunQuietly<RotavexScheduleReadBack>(
      "Reading back the schedule",
      [this, unit, days, sent](const PanelProcedures::Context&) {
        answersAgain_.Seen();
        RotavexScheduleReadBack read = ReadBackRotavexSchedule(*unit, days, sent);
        // Cut short: the days left are read once the unit is heard again.
        if (!read.complete) answersAgain_.NotReadBack();
        return read;
      },
      [this, posted](const RotavexScheduleReadBack& read) {
        // Removes every day the read settled either way; days it did not reach stay for the next
        // read-back.
        std::erase_if(unanswered_, [&read](int day) {
          return std::find(read.held.begin(), read.held.end(), day) != read.held.end() ||
                 std::find(read.notHeld.begin(), read.notHeld.end(), day) != read.notHeld.end();
        });
        // What the unit does not hold first: a narrow status line cuts the end.
        wxString text;
        if (!read.notHeld.empty())
          text = "The 5790 does not hold the schedule of " + DayList(read.notHeld) + " as sent.";
        if (!read.held.empty())
          text += (text.empty() ? "" : " ") + wxString("The 5790 holds the schedule of ") + DayList(read.held) +
                  " as sent.";
        // Nothing was settled, so nothing is logged or noted.
        if (text.empty()) return;
        LogWriter::Instance().WriteLogLineString(text.utf8_string());
        // Not over the outcome of a command posted meanwhile.
        if (procedures_.Posted() == posted) procedures_.Note(text);
      });
}

void RotavexSetDayPanel::OnSave() {
  if (!schedule_) return;
  const wxString path =
      jex::modal::FileSelector("Save Schedule", wxEmptyString, "schedule.bin", "bin", "*.bin", wxFD_SAVE, this);
  // A cancelled dialog or a refused replace leaves the file untouched.
  if (path.empty() || !jex::modal::AskToReplaceFile(path, this)) return;
  if (!SaveDaySchedule(path.utf8_string(), *schedule_))
    jex::modal::MessageBox(wxString::Format("Error saving \"%s\"", path), "Message", wxOK | wxCENTRE, this);
}

void RotavexSetDayPanel::OnLoad() {
  if (!schedule_) return;
  const wxString path =
      jex::modal::FileSelector("Load Schedule", wxEmptyString, "schedule.bin", "bin", "*.bin", wxFD_OPEN, this);
  if (path.empty()) return;
  // A failed load is reported, and nothing is sent.
  if (!LoadDaySchedule(path.utf8_string(), schedule_)) {
    jex::modal::MessageBox(wxString::Format("Error loading \"%s\"", path), "Message", wxOK | wxCENTRE, this);
    return;
  }
  // A loaded plan is sent at once; with no unit attached SendSchedule returns and only the buttons
  // change.
  SendSchedule();
  UpdateButtons();
}
