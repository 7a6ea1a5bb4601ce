// The settings panel of the sleep-deprivation unit, in four sections:
// "Information" (serial number, firmware, clock, unit id), "Motor Control"
// (motor on/off, speed, direction or random reverse, mode, reverse times),
// "Stand Alone Schedule" (the weekly plan) and "LCD Settings" (the LCD's
// firmware upload).
//
// What the unit reports by itself (a motor state or speed changed at its own
// keys) arrives on the unit's packet thread, which only notes the new values
// and raises a flag when they change; the panel's 50 ms refresh timer
// repaints on the GUI thread. A repaint leaves a reverse time the user is
// typing as it is: what is typed goes to the unit once taken (Enter, or the
// field left); Escape takes it back, and the field shows again what the unit
// holds (the key goes no further then). The panel holds its unit without
// owning it; the holder gives it null before the unit goes away (the packet
// callback is gone then, and no procedure of the panel uses the unit any
// longer).
//
// Whatever waits for the unit's answers runs as a procedure on the panel's
// worker (PanelProcedures): reading the unit when it is attached, and each
// command of the controls, in the order given. While the unit is read, the
// sections are disabled and the status line says what is read. The weekly
// plan's "Get" and "Set" and the LCD's upload run on their sections' own
// workers: the panel is busy while any of the three is, and whoever lets the
// unit go waits for what they send (WhenSent) or is told what the unit did
// not get. What a result tells in a box (the clock, the plan's days not
// taken) opens once that result is delivered, so a box left open holds up
// nobody who waits for the panel.
//
// What the unit's yoked unit did not take is said on the status line as
// well (the unit's yoke tells it once, from its own thread).
//
// A command the unit does not take (no answer, or refused) is not left
// shown as taken: once the last command of its kind has its outcome, the
// control shows again what the unit holds (as last read, taken or reported
// by the unit), and the status line says what was not taken until the next
// command goes.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>
#include <wx/timer.h>

#include "core/pod/gui/PanelProcedures.h"
#include "core/pod/gui/PodControlPanel.h"
#include "core/util/PlainMutex.h"
#include "core/widgets/ShownText.h"
#include "units/DaySchedule.h"
#include "units/RotavexProcedures.h"

class PodEvent;
class RVX_Amulet_LCD_Panel;
class RadioButtons;
class Rotavex;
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
  void SyncClock();
  void SendUnitId();
  void SelectDirection(int id);

  // What the refresh timer does each tick: repaints when something changed.
  void OnRefreshTimer(wxTimerEvent& event);
  bool IsRefreshPendingForTesting() const { return refreshPending_.load(); }
  // Shows the panel's copies of the unit's values.
  void RefreshDisplay();

  uint16_t GetMotorState() const { return motorState_.load(); }
  // The speed the slider shows (percent).
  uint16_t GetSpeed() const;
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
  void ShowMotor(const RotavexMotorReading& reading);
  // Shows the direction the unit holds.
  void ShowDirection(RotavexSettingsReading::Direction direction);
  void ShowMode(uint8_t mode);
  // The outcome of a command of each kind: what the unit took is what it
  // holds; when the last of its kind was not taken, its control shows
  // again what the unit holds and the status line says so.
  void SpeedAnswered(uint16_t speed, uint64_t turn, uint64_t reportsBefore, PodResult result);
  void ReverseAnswered(uint16_t base, uint16_t random, uint64_t turn, PodResult result);
  void ModeAnswered(uint64_t turn, PodResult result);
  void DirectionAnswered(const RotavexDirectionSent& sent, uint64_t turn);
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
  // Shows a mode the unit took from someone else (the experiment engine).
  void FollowUnitMode();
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
  static void OnPacket(PodEvent* event);
  // The procedures of the panel and of its two sections.
  std::array<PanelProcedures*, 3> AllProcedures();
  // What was cut short on its way to a unit let go, to the run log and the user.
  void TellCutShort(const std::vector<wxString>& unfinished);

  Rotavex* unit_ = nullptr;
  // The unit whose packets the callback decodes; set only while registered.
  std::atomic<Rotavex*> reportingUnit_{nullptr};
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
  // The panel's copies of the unit's values; the packet thread writes the
  // motor state, and the speed under its lock.
  std::atomic<uint16_t> motorState_{0};
  // The speed the slider shows, the one the unit holds (percent), and how
  // many speeds the unit reported by itself: a report sets all three.
  mutable PlainMutex speedLock_;
  uint16_t speed_ JEX_GUARDED_BY(speedLock_) = 0;
  uint16_t heldSpeed_ JEX_GUARDED_BY(speedLock_) = 0;
  uint64_t speedReports_ JEX_GUARDED_BY(speedLock_) = 0;
  // The reverse times the fields show (what is sent), and those the unit
  // holds.
  uint16_t reverseBaseTime_ = 10;
  uint16_t reverseRandomTime_ = 10;
  uint16_t heldBaseTime_ = 10;
  uint16_t heldRandomTime_ = 10;
  // The direction the unit holds; the unit ID it last took from here.
  RotavexSettingsReading::Direction heldDirection_ = RotavexSettingsReading::Direction::kUnknown;
  std::optional<uint16_t> takenUnitId_;
  // The unit ID the field shows when nothing is typed (the one sent, until
  // an outcome says otherwise), and what it was last given.
  uint16_t unitIdShownValue_ = 0;
  jex::widgets::ShownText unitIdShown_{nullptr, ""};
  PanelProcedures::Turns speedTurns_, reverseTurns_, modeTurns_, directionTurns_, unitIdTurns_;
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
  std::atomic<bool> refreshPending_{false};
  uint8_t mode_ = kPcControlMode;
  // The mode lets the user drive the motor (not "Stand Alone Schedule").
  bool modeAllowsMotor_ = true;
  // The holder's say over the controls (EnableMotorButton, ...).
  bool motorButtonAllowed_ = true;
  bool directionAllowed_ = true;
  bool modeChoiceAllowed_ = true;
  // The unit's kept mode as last seen here: a change shows at the next tick.
  uint8_t seenUnitMode_ = kPcControlMode;
  // Last: its worker is stopped before anything it reports to goes.
  PanelProcedures procedures_{this, "5790-panel"};
};
