// The weekly plan's day panel: days, hour buttons, the file and the unit.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/stattext.h>

#include "platform/modal/ModalSeam.h"
#include "support/FocusKeys.h"
#include "support/GrabAsShown.h"
#include "support/HandClick.h"
#include "support/ScreenshotChecks.h"
#include "units/DaySchedule.h"
#include "units/UnitTestSupport.h"
#include "units/gui/PanelFrame.h"
#include "units/gui/RotavexHourBitmapButton.h"
#include "units/gui/RotavexSetDayPanel.h"

namespace {

using namespace unittest;
using Day = RotavexSetDayPanel;

// Answers the file selector with one path and notes what it was asked.
class FileAnswer {
 public:
  explicit FileAnswer(std::string path) : path_(std::move(path)) {
    previous_ =
        jex::modal::SetFileSelectorHandler([this](const wxString& message, const wxString&, const wxString& file,
                                                  const wxString&, const wxString&, int flags, wxWindow*) {
          message_ = message;
          defaultFile_ = file;
          flags_ = flags;
          return wxString::FromUTF8(path_);
        });
  }
  ~FileAnswer() { jex::modal::SetFileSelectorHandler(previous_); }
  wxString message_;
  wxString defaultFile_;
  int flags_ = 0;

 private:
  std::string path_;
  jex::modal::FileSelectorHandler previous_;
};

class DayPanelTest : public unitgui::PanelFrame {
 protected:
  void SetUp() override {
    PanelFrame::SetUp();
    panel_ = new Day(frame_);
    panel_->SetSchedule(&schedule_);
    panel_->dayPauseMs = 0;
    panel_->UpdateButtons();
    frame_->Layout();
  }
  void Click(int hour, wxEventType button = wxEVT_LEFT_DOWN) {
    RotavexHourBitmapButton* target = panel_->GetHourButtonForTesting(hour);
    wxMouseEvent press(button);
    press.SetEventObject(target);
    target->GetEventHandler()->ProcessEvent(press);
  }
  // Presses the panel's button of that id.
  void Press(int id) {
    wxWindow* button = panel_->FindWindow(id);
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
    Settle();
  }
  // What the panel started on the unit is done and shown.
  void Settle() {
    ASSERT_TRUE(jex::test::PumpUntil([&] { return !panel_->IsBusy(); }, 30000));
  }

  DaySchedule schedule_;
  Day* panel_ = nullptr;
  jex::test::TempDir dir_;
};

TEST_F(DayPanelTest, DaysWrapAround) {
  EXPECT_EQ(panel_->GetDayChoiceForTesting()->GetValue(), "Sunday");
  Press(Day::kPreviousId);
  EXPECT_EQ(panel_->GetCurrentDay(), 6);
  EXPECT_EQ(panel_->GetDayChoiceForTesting()->GetValue(), "Saturday");
  Press(Day::kNextId);
  EXPECT_EQ(panel_->GetCurrentDay(), 0);
  panel_->GetDayChoiceForTesting()->SetSelection(3);
  Fire(panel_->GetDayChoiceForTesting(), wxEVT_COMBOBOX, 3);
  EXPECT_EQ(panel_->GetCurrentDay(), 3);
}

// Tab and Shift+Tab through the X server go as the panel reads: the day,
// then "<", the hours row by row and ">", then "Get", "Set", "Save", "Load".
TEST_F(DayPanelTest, TabGoesThroughTheDayInReadingOrder) {
  wxWindow* day = panel_->GetDayChoiceForTesting();
  wxWindow* previous = panel_->FindWindow(Day::kPreviousId);
  wxWindow* next = panel_->FindWindow(Day::kNextId);
  wxWindow* set = panel_->FindWindow(Day::kSetId);
  wxWindow* save = panel_->FindWindow(Day::kSaveId);
  wxWindow* load = panel_->FindWindow(Day::kLoadId);
  const auto hour = [this](int h) -> wxWindow* { return panel_->GetHourButtonForTesting(h); };
  jex::test::ExpectTabSteps({
      {"the day, Tab", day, false, previous},
      {"\"<\", Tab", previous, false, hour(0)},
      {"12 A.M., Shift+Tab", hour(0), true, previous},
      {"7 A.M., Tab, to the next row", hour(7), false, hour(8)},
      {"11 P.M., Tab", hour(23), false, next},
      {"\">\", Shift+Tab", next, true, hour(23)},
      {"\">\", Tab", next, false, panel_->FindWindow(Day::kGetId)},
      {"\"Set\", Tab", set, false, save},
      {"\"Save\", Tab", save, false, load},
      {"\"Load\", Shift+Tab", load, true, save},
      {"\"Save\", Shift+Tab", save, true, set},
  });
}

// Through the X server: an hour with the focus shows it with a frame
// (dots inside its edge, where it is otherwise filled), and Space or Return
// toggles it as a click does.
TEST_F(DayPanelTest, AnHourShowsTheFocusAndTheKeysToggleIt) {
  RotavexHourBitmapButton* hour = panel_->GetHourButtonForTesting(5);
  const auto framed = [hour] {
    const wxImage shown = jex::test::GrabAsShown(hour);
    if (!shown.IsOk()) return false;
    const int x = 1;
    for (int y = 4; y < shown.GetHeight() - 4; ++y)
      if (shown.GetRed(x, y) < 128) return true;  // the fill of an hour off is white
    return false;
  };
  ASSERT_TRUE(jex::test::FocusOn(panel_->GetDayChoiceForTesting()));
  ASSERT_TRUE(jex::test::PumpUntil([&] { return !framed(); }));
  ASSERT_TRUE(jex::test::FocusOn(hour));
  EXPECT_TRUE(jex::test::PumpUntil(framed)) << "the focus shows nowhere";
  for (unsigned long key : {XK_space, XK_Return}) {
    const uint8_t was = schedule_[0][5];
    ASSERT_TRUE(jex::test::PressKey(key));
    EXPECT_TRUE(jex::test::PumpUntil([&] { return schedule_[0][5] != was; })) << key;
  }
  EXPECT_EQ(schedule_[0][5], 0);
  ASSERT_TRUE(jex::test::FocusOn(panel_->GetDayChoiceForTesting()));
  EXPECT_TRUE(jex::test::PumpUntil([&] { return !framed(); })) << "the focus frame stays";
}

TEST_F(DayPanelTest, HoursToggleWithEitherMouseButton) {
  panel_->SelectDay(2);
  Click(5);
  EXPECT_EQ(schedule_[2][5], 0xE3);  // no unit: on at 99 percent
  EXPECT_EQ(panel_->GetHourButtonForTesting(5)->GetStateText(), "On 10");
  Click(5, wxEVT_RIGHT_DOWN);
  EXPECT_EQ(schedule_[2][5], 0);
  EXPECT_EQ(panel_->GetHourButtonForTesting(5)->GetStateText(), "Off");
  Click(23, wxEVT_RIGHT_DOWN);
  EXPECT_EQ(schedule_[2][23], 0xE3);
  // Another day shows its own hours.
  Press(Day::kNextId);
  EXPECT_EQ(panel_->GetHourButtonForTesting(23)->GetStateText(), "Off");
  // A disabled panel draws its hours without a state.
  panel_->Disable();
  EXPECT_EQ(panel_->GetHourButtonForTesting(23)->GetStateText(), "");
  panel_->Enable();
  panel_->SelectDay(2);
  const std::string path = jex::test::SaveScreenshot(frame_, "rotavex_day_panel");
  EXPECT_TRUE(jex::test::IsPictureOf(path, frame_));
  // Hour 23 is on: its button is drawn black.
  const wxRect on(panel_->GetHourButtonForTesting(23)->GetScreenRect().GetPosition() - frame_->GetScreenPosition(),
                  panel_->GetHourButtonForTesting(23)->GetSize());
  EXPECT_TRUE(jex::test::ShowsColourIn(path, on, *wxBLACK, 10));
}

// A real double click on an hour, with either button, toggles it twice, as
// two single presses do: the toolkit hands the second press over as a
// double click, not as a press.
TEST_F(DayPanelTest, EachPressOfADoubleClickTogglesTheHour) {
  int toggles = 0;  // of hour 5, as the panel hears them
  panel_->Bind(wxEVT_BUTTON, [&toggles](wxCommandEvent& event) {
    toggles += event.GetId() == Day::kFirstHourId + 5;
    event.Skip();
  });
  for (unsigned button : {1u, 3u}) {
    SCOPED_TRACE("button " + std::to_string(button));
    toggles = 0;
    ASSERT_TRUE(jex::test::ClickByHand(panel_->GetHourButtonForTesting(5), wxPoint(10, 10), 2, button));
    EXPECT_EQ(toggles, 2);
    EXPECT_EQ(schedule_[0][5], 0) << "on and off again";
    ASSERT_TRUE(jex::test::ClickByHand(panel_->GetHourButtonForTesting(5), wxPoint(10, 10), 1, button));
    EXPECT_EQ(toggles, 3);
    EXPECT_EQ(schedule_[0][5], 0xE3);
    Click(5);
  }
}

// Every hour's label and state fit its button in the font it is drawn with:
// "12 A.M." is not cut to "12 A.M".
TEST_F(DayPanelTest, EveryLabelFitsItsButton) {
  for (int hour = 0; hour < 24; ++hour) {
    RotavexHourBitmapButton* button = panel_->GetHourButtonForTesting(hour);
    wxClientDC dc(button);
    dc.SetFont(RotavexHourBitmapButton::LabelFont());
    const wxSize size = button->GetClientSize();
    for (const wxString& text : {wxString(ScheduleHourLabel(hour)), wxString("On 10"), wxString("Off")}) {
      const wxSize extent = dc.GetTextExtent(text);
      EXPECT_LE(extent.x + 2 * RotavexHourBitmapButton::kMargin, size.x) << text;
      EXPECT_LE(2 * extent.y + RotavexHourBitmapButton::kLineGap, size.y) << text;
    }
  }
}

TEST_F(DayPanelTest, SavesTheWeekAndRefusesBadFiles) {
  schedule_[3][10] = 0xA8;  // Wednesday 10 A.M., on at 40 percent
  const std::string path = dir_.File("schedule.bin");
  {
    FileAnswer answer(path);
    Press(Day::kSaveId);
    EXPECT_EQ(answer.message_, "Save Schedule");
    EXPECT_EQ(answer.defaultFile_, "schedule.bin");
    EXPECT_TRUE(answer.flags_ & wxFD_SAVE);
  }
  ASSERT_EQ(std::filesystem::file_size(path), 168u);
  std::string bytes(168, '\0');
  std::ifstream(path, std::ios::binary).read(bytes.data(), 168);
  EXPECT_EQ(static_cast<uint8_t>(bytes[82]), 0xA8);

  // A file one byte short is refused and the plan stays.
  const std::string shortFile = dir_.File("short.bin");
  std::ofstream(shortFile, std::ios::binary).write(bytes.data(), 167);
  schedule_[0][0] = 0x85;
  const DaySchedule before = schedule_;
  {
    FileAnswer answer(shortFile);
    jex::test::MessageBoxRecorder boxes;
    Press(Day::kLoadId);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].message, "Error loading \"" + shortFile + "\"");
  }
  EXPECT_EQ(schedule_, before);

  {
    FileAnswer answer(dir_.File("no/such/folder/schedule.bin"));
    jex::test::MessageBoxRecorder boxes;
    Press(Day::kSaveId);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].message.Left(13), "Error saving ");
  }

  // Without a unit a loaded plan is only shown.
  {
    FileAnswer answer(path);
    Press(Day::kLoadId);
  }
  EXPECT_EQ(schedule_[3][10], 0xA8);
  EXPECT_EQ(schedule_[0][0], 0);
}

class DayPanelUnitTest : public DayPanelTest {
 protected:
  void SetUp() override {
    DayPanelTest::SetUp();
    unit_ = MakePodDevice<Rotavex>(OpenFtdi(emulated_.usb, Rotavex::kBaudRate));
    Shorten(*unit_, jex::test::kReplyWaitMs);
    panel_->SetUnit(unit_.get());
  }
  void TearDown() override {
    panel_->SetUnit(nullptr);
    unit_.reset();
    DayPanelTest::TearDown();
  }
  Emulated5790Unit emulated_;
  PodDevicePtr<Rotavex> unit_;
};

TEST_F(DayPanelUnitTest, AnHourGetsTheUnitsLastSpeed) {
  unit_->SetLastNonzeroSpeed(40);
  Click(9);
  EXPECT_EQ(schedule_[0][9], 0xA8);
  EXPECT_EQ(panel_->GetHourButtonForTesting(9)->GetStateText(), "On 4");
  EXPECT_EQ(emulated_.pod().CountReceived("SetDaySchedule"), 0);  // nothing is sent
}

TEST_F(DayPanelUnitTest, LoadSendsTheSevenDaysAndGetReadsThemBack) {
  DaySchedule week;
  for (int day = 0; day < kScheduleDays; ++day) week[day][static_cast<size_t>(day + 8)] = ScheduleOnByte(10 * day);
  const std::string path = dir_.File("week.bin");
  ASSERT_TRUE(SaveDaySchedule(path, week));
  {
    FileAnswer answer(path);
    Press(Day::kLoadId);  // a refused day would show a message box
  }
  EXPECT_EQ(emulated_.pod().CountReceived("SetDaySchedule"), 7);
  for (int day = 0; day < kScheduleDays; ++day) EXPECT_EQ(emulated_.unit->GetDaySchedule(day), week[day]) << day;

  schedule_ = DaySchedule();
  Press(Day::kGetId);
  EXPECT_EQ(schedule_, week);
  EXPECT_EQ(panel_->GetHourButtonForTesting(8)->GetStateText(), "On 0");  // Sunday 8 A.M.: on at 0 percent
}

// "Set" clicked while the unit does not answer, four ways. Held (it takes
// each day at once and answers late), held with Sunday refused, or with
// Sunday refused: the box says it did not answer in time and may still take
// those days; once it answers again they are read back, and the run log and
// the status line say which it does not hold as sent, then which it does
// (a narrow line cuts its end). Nothing of that changes an hour: the grid is
// the user's plan. With the link cut the box says it did not take them.
TEST_F(DayPanelUnitTest, SetSaysWhatBecameOfTheDaysTheUnitDidNotAnswer) {
  AsyncPod& engine = *unit_->GetPacketEngine();
  podsim::EmulatedPod& pod = emulated_.pod();
  engine.retries = 0;
  // No ping: what the unit answers here is what the panel asked of it.
  unit_->GetWatchdog()->pingEnabled = false;
  const std::string week = "Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday";
  struct Row {
    const char* name;
    std::function<void()> silence, back;
    std::string told;      // after "The unit " in the box, "The 5790 " in the run log
    std::string readBack;  // the run log and the status line once it answers again
    int daysRead;          // by the read-back
  };
  const Row rows[] = {
      {"held",
       [&] {
         pod.Hold(true);
         engine.replyTimeout = 100;
       },
       [&] {
         engine.replyTimeout = jex::test::kReplyWaitMs;
         pod.Hold(false);
       },
       "did not answer in time: it may still take the schedule of " + week + ".",
       "The 5790 holds the schedule of " + week + " as sent.", 7},
      {"held, Sunday refused",
       [&] {
         pod.Hold(true);
         pod.RefuseNext("SetDaySchedule");
         engine.replyTimeout = 100;
       },
       [&] {
         engine.replyTimeout = jex::test::kReplyWaitMs;
         pod.Hold(false);
       },
       "did not answer in time: it may still take the schedule of " + week + ".",
       "The 5790 does not hold the schedule of Sunday as sent. The 5790 holds the schedule of Monday, Tuesday, "
       "Wednesday, Thursday, Friday, Saturday as sent.",
       7},
      {"Sunday refused", [&] { pod.RefuseNext("SetDaySchedule"); }, [] {},
       "did not answer in time: it may still take the schedule of Sunday.",
       "The 5790 does not hold the schedule of Sunday as sent.", 1},
      {"the link cut",
       [&] {
         pod.DropLink();
         // Known as cut: what is asked now is not sent.
         ASSERT_TRUE(WaitUntil([&] { return !unit_->GetConnection()->IsConnected(); }));
       },
       [&] { pod.RestoreLink(); },
       "did not take the schedule of " + week + ".", "", 0},
  };
  frame_->Raise();
  for (size_t n = 0; n < std::size(rows); ++n) {
    const Row& row = rows[n];
    SCOPED_TRACE(row.name);
    CapturedLog log;
    jex::test::MessageBoxRecorder boxes;
    // A plan whose Sunday the unit does not hold yet.
    schedule_[0][n] = ScheduleOnByte(30);
    panel_->UpdateButtons();
    const DaySchedule plan = schedule_;
    const int reads = pod.CountReceived("GetDaySchedule");
    row.silence();
    ASSERT_TRUE(jex::test::ClickByHand(panel_->FindWindow(Day::kSetId)));
    Settle();
    ASSERT_TRUE(jex::test::PumpUntil([&] { return !boxes.shown().empty(); }));
    EXPECT_EQ(boxes.shown()[0].message.utf8_string(), "The unit " + row.told);
    EXPECT_EQ(log.Count("The 5790 " + row.told), 1) << log.Text();
    row.back();
    if (!row.readBack.empty()) {
      wxStaticText* status = panel_->GetProcedures().GetStatusLine();
      EXPECT_TRUE(jex::test::PumpUntil([&] { return status->GetLabel().utf8_string() == row.readBack; }))
          << status->GetLabel();
      EXPECT_EQ(log.Count(row.readBack), 1) << log.Text();
    }
    EXPECT_EQ(schedule_, plan);
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(pod.CountReceived("GetDaySchedule") - reads, row.daysRead);
  }
}

// Sunday not answered while the unit answers its pings through the rest of
// "Set": what it hears meanwhile has nothing to read yet, and Sunday is
// read back once "Set" is done.
TEST_F(DayPanelUnitTest, ADayNotAnsweredIsReadBackAfterASetThroughWhichTheUnitAnswersItsPings) {
  podsim::EmulatedPod& pod = emulated_.pod();
  unit_->GetPacketEngine()->retries = 0;
  unit_->GetWatchdog()->pingInterval = 50;
  // The later days go slowly: pings are heard after Sunday went unanswered.
  panel_->dayPauseMs = 300;
  schedule_[0][3] = ScheduleOnByte(30);
  jex::test::MessageBoxRecorder boxes;
  pod.RefuseNext("SetDaySchedule");
  frame_->Raise();
  ASSERT_TRUE(jex::test::ClickByHand(panel_->FindWindow(Day::kSetId)));
  Settle();
  ASSERT_TRUE(jex::test::PumpUntil([&] { return !boxes.shown().empty(); }));
  EXPECT_EQ(boxes.shown()[0].message, "The unit did not answer in time: it may still take the schedule of Sunday.");
  wxStaticText* status = panel_->GetProcedures().GetStatusLine();
  EXPECT_TRUE(jex::test::PumpUntil([&] {
    return status->GetLabel() == "The 5790 does not hold the schedule of Sunday as sent.";
  })) << status->GetLabel();
}

}  // namespace
