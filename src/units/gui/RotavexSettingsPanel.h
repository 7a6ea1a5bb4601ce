// The settings panel of the sleep-deprivation unit, in four sections:
// "Information" (serial number, firmware, clock, unit id), "Motor Control"
// (motor on/off, speed, direction or random reverse, mode, reverse times),
// "Stand Alone Schedule" (the weekly plan) and "LCD Settings" (the LCD's
// firmware upload).
//
// What the controls show of the unit is what it holds, drawn from one
// place: the unit's own record (Rotavex::GetHeld), which the outcomes of
// every command (the panel's and the experiment engine's), the readings and
// the unit's own reports (a motor state or speed changed at its keys) write
// on whatever thread they come. The panel's 50 ms refresh timer shows the
// record on the GUI thread once it moved; a control whose own command is
// still on its way (a slider's later step) keeps what the user asked for
// until that outcome comes. A repaint leaves a reverse time
// the user is typing as it is: what is typed goes to the unit once taken
// (Enter, or the field left); Escape takes it back, and the field shows
// again what the unit holds (the key goes no further then). The panel holds
// its unit without owning it; the holder gives it null before the unit goes
// away (no procedure or callback of the panel uses the unit any longer).
//
// Once the unit answers again after a setting went to it without a known
// outcome (no answer, or a restore after its link came back), the panel
// reads back what the unit can report (speed, mode, reverse times,
// direction, and the motor state while the holder lets the user drive the
// motor) and shows it; where that differs from what was shown, the status
// line says what the unit now holds, unless a command of the panel was
// posted after the read-back was asked for (its outcome speaks then). The
// read-back only reads, stops at its first unanswered reading (and is asked
// for again at a later packet of the unit, twice at most until the next
// setting without a known outcome), and holds up nobody (IsBusy does not
// count it). Cut short, it says as held only what it read, and names what
// could not be read (ReadBackNote): a control it did not read shows what the
// unit's record had, and the note says why it may be untrue.
//
// Whatever waits for the unit's answers runs as a procedure on the panel's
// worker (PanelProcedures): reading the unit when it is attached, and each
// command of the controls, in the order given. While the unit is read, the
// sections are disabled and the status line says what is read. The weekly
// plan's "Get" and "Set" and the LCD's upload run on their sections' own
// workers: the panel is busy while any of the three is, and whoever lets the
// unit go waits for what they send (WhenSent) or is told what the unit did
// not get. What a result tells in a box (the clock, the plan's days not
// taken or not answered) opens once that result is delivered, so a box left
// open holds up nobody who waits for the panel, and never over the window's
// own question or another dialog (it waits for that to return).
//
// What the unit's yoked unit did not take is said on the status line as
// well (the unit's yoke tells it once, from its own thread).
//
// A command the unit does not take (no answer, or refused) is not left
// shown as taken: once the last command of its kind has its outcome, the
// control shows again what the unit holds (as last read, taken or reported
// by the unit), and the status line says what was not taken, or that the
// unit did not answer in time and may still take it, until the next command
// goes. The motor button shows only what the unit holds, never the state
// asked for.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>
#include <wx/timer.h>

#include "core/pod/gui/PanelProcedures.h"
#include "core/pod/gui/PodControlPanel.h"
#include "core/pod/gui/ReadBackNote.h"
#include "core/pod/gui/UnitAnswersAgain.h"
#include "core/widgets/ShownText.h"
#include "units/DaySchedule.h"
#include "units/Rotavex.h"
#include "units/RotavexProcedures.h"

class RVX_Amulet_LCD_Panel;
class RadioButtons;
class RotavexSetDayPanel;
class wxButton;
class wxComboBox;
class wxSlider;
class wxSpinCtrl;
class wxSpinEvent;
class wxStaticText;
class wxWindowShade;

class RotavexSettingsPanel : public PodControlPanel {
 public:
  enum {
    kMotorButtonId = 0,
    kSpeedSliderId = 1,
    kReverseBaseId = 2,
    kReverseRandomId = 3,
    kRefreshTimerId = 4,
    kModeChoiceId = 5,
    kSyncClockId = 6,
    kSetIdId = 7,
    kUnitIdId = 8,
    kUpdateModeId = 9,
    kAutoId = 10,
    kClockwiseId = 11,
    kCounterClockwiseId = 12,
  };
  // Modes of the unit, as the mode choice lists them.
  enum { kManualMode = 0, kPcControlMode = 1, kStandAloneMode = 2 };

  RotavexSettingsPanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                       const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                       const wxString& name = "RotavexSettingsPanel");
  ~RotavexSettingsPanel() override;

  // Attaches the unit (null detaches): ends the procedures on the unit
  // before, follows the new unit's reports, hands it to the plan and LCD
  // sections and reads its direction, mode, weekly plan and motor. What was
  // still on its way to the unit before is cut short, and said so: in the
  // run log, and in a message while the panel's window shows.
  void SetDevice(Rotavex* unit);
  Rotavex* GetDevice() const { return unit_; }

  // Reads speed, reverse times, motor state and firmware from the unit; the
  // refresh after it is read shows them.
  void UpdateFromDevice() override;
  void SetState(int) override {}
  int GetState() override { return -1; }

  void ShowLCDSettings(bool show);
  // Whether the holder lets the user drive these (the experiment's motor
  // mode); they are enabled only while a unit is attached as well, and the
  // motor button not in "Stand Alone Schedule".
  void EnableMotorButton(bool enable);
  void EnableModeChoice(bool enable);
  // The "Auto" / "Clockwise" / "Counter Clockwise" buttons.
  void EnableDirectionChoice(bool enable);
  // The motor state the unit was told by the holder (the experiment's
  // decision), shown on the motor button.
  void ShowMotorState(bool on);

  // What the controls do (the event handlers call these).
  void ToggleMotor();
  void SetSpeedFromSlider();
  void SetReverseFromSpins();
  // What is typed into a reverse time field and not yet taken goes: the
  // field shows the kept time again, and nothing is sent. False when
  // nothing was being typed. (Escape; a holder that closes with the field
  // in use, so that hiding it does not take the text.)
  bool DropTypedReverseTimes();
  void SelectMode();
  // Asks the unit its mode and shows it; nothing changes when it does not answer.
  void ReadMode();
  // Reads back what the unit can report, once it answers again after a
  // silence (see the header comment).
  void ReadBack();
  void SyncClock();
  void SendUnitId();
  void SelectDirection(int id);

  // What the refresh timer does each tick: shows what the unit holds once
  // its record moved.
  void OnRefreshTimer(wxTimerEvent& event);
  // The unit's record moved since it was last shown.
  bool IsRefreshPendingForTesting() const;
  // Shows the panel's values.
  void RefreshDisplay();

  // The motor state the button shows: what the unit holds while the holder
  // lets the user drive the motor, else what the holder told it.
  uint16_t GetMotorState() const;
  // The speed the slider shows (percent).
  uint16_t GetSpeed() const { return speed_; }
  uint8_t GetMode() const { return mode_; }

  wxButton* GetMotorButtonForTesting() const { return motorButton_; }
  wxSlider* GetSpeedSliderForTesting() const { return speedSlider_; }
  wxSpinCtrl* GetReverseBaseSpinForTesting() const { return reverseBase_; }
  wxSpinCtrl* GetReverseRandomSpinForTesting() const { return reverseRandom_; }
  wxSpinCtrl* GetUnitIdSpinForTesting() const { return unitId_; }
  wxComboBox* GetModeChoiceForTesting() const { return modeChoice_; }
  RadioButtons* GetDirectionButtonsForTesting() const { return direction_; }
  wxStaticText* GetConnectionTextForTesting() const { return connection_; }
  wxStaticText* GetFirmwareTextForTesting() const { return firmware_; }
  RotavexSetDayPanel* GetDayPanelForTesting() const { return dayPanel_; }
  RVX_Amulet_LCD_Panel* GetLcdPanelForTesting() const { return lcdPanel_; }
  wxWindowShade* GetLcdShadeForTesting() const { return lcdShade_; }
  wxWindowShade* GetInformationShadeForTesting() const { return infoShade_; }
  DaySchedule& GetSchedule() { return schedule_; }
  wxTimer& GetRefreshTimerForTesting() { return refreshTimer_; }
  PanelProcedures& GetProcedures() { return procedures_; }
  // A procedure of the panel or of its plan or LCD section runs or waits
  // (each shows it): what was sent last may not have reached the unit yet.
  bool IsBusy() const override;
  // Of that, a procedure that sends: what was sent may not have reached
  // the unit yet (what only reads may run on).
  bool IsSending();
  // Runs `then` on the GUI thread once the panel sends nothing: at once when
  // it sends nothing now. Dropped with the panel.
  void WhenSent(std::function<void()> then);

 private:
  void CreateLcdSection(wxWindow* parent);
  void CreateInformationSection(wxWindow* parent);
  void CreateMotorSection(wxWindow* parent);
  void CreateScheduleSection(wxWindow* parent);
  void ShowReading(const RotavexSettingsReading& reading);
  void ShowFirmware(const RotavexMotorReading& reading);
  // Shows what the unit's record holds where it moved since last shown
  // (`all`: everything it knows), but not while a read-back is on its way
  // (that shows what it read once it is done), nor on a control whose own
  // command is on its way (its last outcome shows the record).
  void ShowHeld(bool all = false);
  // Shows the direction the unit holds.
  void ShowDirection(RotavexSettingsReading::Direction direction);
  void ShowMode(uint8_t mode);
  // The read-back is done, having come as far as `back` says: shows what
  // the unit holds, and says what it read where that differs from what it
  // was known to hold before, or what could not be read, unless a command
  // was posted since the count `posted` (PanelProcedures::Posted).
  void ReadBackDone(const Rotavex::Held& before, const Rotavex::Held& read, const RotavexReadBack& back,
                    uint64_t posted);
  // The outcome of a command of each kind: what the unit took is in its
  // record; when the last of its kind was not taken, its control shows
  // again what the unit holds and the status line says so.
  void MotorAnswered(uint64_t turn, uint16_t state, PodResult result);
  void SpeedAnswered(uint64_t turn, PodResult result);
  void ReverseAnswered(uint64_t turn, PodResult result);
  void ModeAnswered(uint64_t turn, PodResult result);
  void DirectionAnswered(bool taken, uint64_t turn);
  void UnitIdAnswered(uint16_t id, uint64_t turn, PodResult result);
  // The unit ID field shows `id`, but not over what the user is typing:
  // the field keeps what is typed as the reverse time fields do (it goes
  // only with "Set ID").
  void ShowUnitId(uint16_t id);
  // What is typed into the unit ID field goes: false when nothing was (Escape).
  bool DropTypedUnitId();
  // Each control enabled by the unit, the holder's say and the mode.
  void UpdateControlStates();
  // The motor button's colours: its state, and whether it can be pressed.
  void PaintMotorButton();
  // Shows the kept reverse times, but in a field the user is typing in.
  void ShowReverseTimes();
  // Each reverse time field, what it was last given, and the time kept.
  struct ReverseField {
    wxSpinCtrl* spin;
    jex::widgets::ShownText* shown;
    uint16_t seconds;
  };
  std::array<ReverseField, 2> ReverseFields();

  void BindControls();
  // The procedures of the panel and of its two sections.
  std::array<PanelProcedures*, 3> AllProcedures();
  // What was cut short on its way to a unit let go, to the run log and the user.
  void TellCutShort(const std::vector<wxString>& unfinished);

  Rotavex* unit_ = nullptr;
  wxWindowShade* scheduleShade_ = nullptr;
  DaySchedule schedule_;
  RotavexSetDayPanel* dayPanel_ = nullptr;
  wxWindowShade* lcdShade_ = nullptr;
  RVX_Amulet_LCD_Panel* lcdPanel_ = nullptr;
  wxWindowShade* motorShade_ = nullptr;
  wxButton* motorButton_ = nullptr;
  wxSlider* speedSlider_ = nullptr;
  wxSpinCtrl* reverseBase_ = nullptr;
  wxSpinCtrl* reverseRandom_ = nullptr;
  wxSpinCtrl* unitId_ = nullptr;
  // The unit's record as last shown, and its version then (GUI thread,
  // as every field of the panel).
  Rotavex::Held shown_;
  uint64_t shownVersion_ = 0;
  // The motor state the holder told (the experiment's decision).
  uint16_t toldMotorState_ = 0;
  // The speed the slider shows (percent): what was last sent from it, or
  // what the unit holds.
  uint16_t speed_ = 0;
  // The reverse times the fields show (what is sent, or what the unit holds).
  uint16_t reverseBaseTime_ = 10;
  uint16_t reverseRandomTime_ = 10;
  // The unit ID the field shows when nothing is typed (the one sent, until
  // an outcome says otherwise), and what it was last given.
  uint16_t unitIdShownValue_ = 0;
  jex::widgets::ShownText unitIdShown_{nullptr, ""};
  PanelProcedures::Turns motorTurns_, speedTurns_, reverseTurns_, modeTurns_, directionTurns_, unitIdTurns_;
  // What the reverse time fields were last given (set with the fields).
  jex::widgets::ShownText reverseBaseShown_{nullptr, ""};
  jex::widgets::ShownText reverseRandomShown_{nullptr, ""};
  wxComboBox* modeChoice_ = nullptr;
  wxButton* updateMode_ = nullptr;
  RadioButtons* direction_ = nullptr;
  wxWindowShade* infoShade_ = nullptr;
  wxStaticText* connection_ = nullptr;
  wxStaticText* firmware_ = nullptr;
  wxButton* syncClock_ = nullptr;
  wxButton* setId_ = nullptr;
  wxTimer refreshTimer_;
  uint8_t mode_ = kPcControlMode;
  // The mode lets the user drive the motor (not "Stand Alone Schedule").
  bool modeAllowsMotor_ = true;
  // The holder's say over the controls (EnableMotorButton, ...).
  bool motorButtonAllowed_ = true;
  bool directionAllowed_ = true;
  bool modeChoiceAllowed_ = true;
  // Hears the unit answer again after a setting without a known outcome.
  UnitAnswersAgain answersAgain_{this, [this] { ReadBack(); }};
  // What the read-backs said on the status line.
  ReadBackNote readBackNote_{"5790"};
  // Last: its worker is stopped before anything it reports to goes.
  PanelProcedures procedures_{this, "5790-panel"};
};
