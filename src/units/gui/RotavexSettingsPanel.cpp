#include "units/gui/RotavexSettingsPanel.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "core/util/BcdClock.h"
#include "core/util/LogWriter.h"
#include "core/widgets/RadioButtons.h"
#include "core/widgets/WidgetEvents.h"
#include "core/widgets/WindowShade.h"
#include "platform/modal/ModalSeam.h"
#include "units/Rotavex.h"
#include "units/gui/RVX_Amulet_LCD_Panel.h"
#include "units/gui/RotavexSetDayPanel.h"

namespace {

constexpr int kRefreshMs = 50;
constexpr int kSliderSteps = 10;
// The unit's reverse times are 16 bits: the fields show every one it may hold.
constexpr int kMaxReverseSeconds = 65535;

wxStaticText* Label(wxWindow* parent, const wxString& text) {
  return new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
}

wxPanel* ContentPanel(wxWindow* shade) {
  return new wxPanel(shade, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
}

// GTK's spin controls need their best width for the arrows: no narrower fixed width.
wxSpinCtrl* SecondsSpin(wxWindow* parent, int id, int maximum, int initial) {
  return new wxSpinCtrl(parent, id, wxString::Format("%d", initial), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                        0, maximum, initial);
}

// A number of seconds as the spin controls write it.
wxString SecondsText(uint16_t seconds) { return wxString::Format("%u", static_cast<unsigned>(seconds)); }

// What the status line says of a setting the unit did not take.
wxString NotTaken(const wxString& what, const wxString& keeps) {
  return "The 5790 did not take the " + what + ": it keeps " + keeps + ".";
}

wxString DirectionName(RotavexSettingsReading::Direction direction) {
  using Direction = RotavexSettingsReading::Direction;
  switch (direction) {
    case Direction::kAuto: return "Auto";
    case Direction::kClockwise: return "Clockwise";
    case Direction::kCounterClockwise: return "Counter Clockwise";
    case Direction::kUnknown: break;
  }
  return wxString();
}

wxString ModeName(uint8_t mode) {
  const char* names[] = {"Manual", "PC Control", "Stand Alone Schedule"};
  return mode < std::size(names) ? wxString(names[mode]) : wxString::Format("mode %u", static_cast<unsigned>(mode));
}

wxString Percent(uint16_t speed) { return wxString::Format("%u %%", static_cast<unsigned>(speed)); }

wxString ReverseTimes(uint16_t base, uint16_t random) { return SecondsText(base) + " s + " + SecondsText(random) + " s"; }

// What a read-back read the unit to hold, as the status line says it:
// "Manual, motor on at 70 %, Clockwise, reverse time 44 s + 34 s".
wxString ReadBackHolds(const Rotavex::Held& held, const RotavexReadBack& back) {
  using Reading = RotavexReadBack::Reading;
  wxString first = back.Read(Reading::kMode) && held.mode ? ModeName(*held.mode) : wxString();
  if (back.Read(Reading::kMotorState) && held.motorState)
    first += (first.empty() ? "" : ", ") + wxString(*held.motorState ? "motor on" : "motor off");
  if (back.Read(Reading::kSpeed) && held.speed) first += (first.empty() ? "speed " : " at ") + Percent(*held.speed);
  const wxString direction = back.Read(Reading::kDirection) ? DirectionName(HeldDirection(held)) : wxString();
  if (!direction.empty()) first += ", " + direction;
  if (back.Read(Reading::kReverseTime) && held.reverseBase && held.reverseRandom)
    first += ", reverse time " + ReverseTimes(*held.reverseBase, *held.reverseRandom);
  return first;
}

// The readings a read-back did not come to, in read order.
std::vector<wxString> ReadBackUnread(const RotavexReadBack& back) {
  const char* names[RotavexReadBack::kReadings] = {"speed", "mode", "reverse time", "direction", "motor state"};
  return std::vector<wxString>(names + back.read, names + back.asked);
}

// Whether what a read-back read differs between the two records.
bool ReadBackDiffers(const Rotavex::Held& a, const Rotavex::Held& b, const RotavexReadBack& back) {
  using Reading = RotavexReadBack::Reading;
  const auto differs = [&back](Reading reading, bool different) { return back.Read(reading) && different; };
  return differs(Reading::kSpeed, a.speed != b.speed) || differs(Reading::kMode, a.mode != b.mode) ||
         differs(Reading::kReverseTime, a.reverseBase != b.reverseBase || a.reverseRandom != b.reverseRandom) ||
         differs(Reading::kDirection, HeldDirection(a) != HeldDirection(b)) ||
         differs(Reading::kMotorState, a.motorState != b.motorState);
}

}  // namespace

RotavexSettingsPanel::RotavexSettingsPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                           long style, const wxString& name)
    : PodControlPanel(parent, id, pos, size, style, name), refreshTimer_(this, kRefreshTimerId) {

  infoShade_ = new wxWindowShade(this, "Information");
  motorShade_ = new wxWindowShade(this, "Motor Control");
  scheduleShade_ = new wxWindowShade(this, "Stand Alone Schedule");
  lcdShade_ = new wxWindowShade(this, "LCD Settings");
  CreateLcdSection(lcdShade_);
  CreateInformationSection(infoShade_);
  CreateMotorSection(motorShade_);
  CreateScheduleSection(scheduleShade_);
  // Not SetExpanded: that would fit the window the panel is built into.
  infoShade_->ShowOpenState(true);
  motorShade_->ShowOpenState(true);
  scheduleShade_->ShowOpenState(true);
  lcdShade_->ShowOpenState(false);

  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(procedures_.CreateStatusLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
  for (wxWindowShade* shade : {infoShade_, motorShade_, scheduleShade_, lcdShade_})
    column->Add(shade, 0, wxEXPAND | wxALL, 2);
  // The LCD section has its own procedures; the others show what is read.
  for (wxWindowShade* shade : {infoShade_, motorShade_, scheduleShade_}) procedures_.AddRacingWindow(shade);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(column, 1, wxEXPAND);
  SetSizer(row);
  // No scroll rate: the panel asks its holder for room for all of its content.
  Fit();
  BindControls();
  Bind(wxEVT_TIMER, &RotavexSettingsPanel::OnRefreshTimer, this, kRefreshTimerId);
  SetDevice(nullptr);
}

void RotavexSettingsPanel::BindControls() {
  using jex::widgets::BindFrom;
  const auto press = [this](wxWindow* button, void (RotavexSettingsPanel::*action)()) {
    BindFrom(this, wxEVT_BUTTON, button, [this, action](wxCommandEvent&) { (this->*action)(); });
  };
  press(motorButton_, &RotavexSettingsPanel::ToggleMotor);
  press(syncClock_, &RotavexSettingsPanel::SyncClock);
  press(updateMode_, &RotavexSettingsPanel::ReadMode);
  press(setId_, &RotavexSettingsPanel::SendUnitId);
  // Every step of the slider, as the thumb moves and when it is let go.
  for (const wxEventTypeTag<wxScrollEvent>* type :
       {&wxEVT_SCROLL_TOP, &wxEVT_SCROLL_BOTTOM, &wxEVT_SCROLL_LINEUP, &wxEVT_SCROLL_LINEDOWN, &wxEVT_SCROLL_PAGEUP,
        &wxEVT_SCROLL_PAGEDOWN, &wxEVT_SCROLL_THUMBTRACK, &wxEVT_SCROLL_THUMBRELEASE, &wxEVT_SCROLL_CHANGED})
    BindFrom(this, *type, speedSlider_, [this](wxScrollEvent&) { SetSpeedFromSlider(); });
  // The unit ID is only sent by "Set ID".
  for (wxWindow* spin : {reverseBase_, reverseRandom_}) {
    BindFrom(this, wxEVT_SPINCTRL, spin, [this](wxSpinEvent&) { SetReverseFromSpins(); });
    // In a field that shows what the unit holds Escape goes on (a dialog closes).
    spin->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
      if (event.GetKeyCode() != WXK_ESCAPE || !DropTypedReverseTimes()) event.Skip();
    });
  }
  unitId_->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_ESCAPE || !DropTypedUnitId()) event.Skip();
  });
  BindFrom(this, wxEVT_COMBOBOX, modeChoice_, [this](wxCommandEvent&) { SelectMode(); });
  for (const RadioEntry& entry : direction_->GetEntries())
    BindFrom(this, wxEVT_RADIOBUTTON, entry.button, [this, id = entry.id](wxCommandEvent&) { SelectDirection(id); });
}

RotavexSettingsPanel::~RotavexSettingsPanel() {
  SetDevice(nullptr);  // ends the procedures first
  refreshTimer_.Stop();
}

void RotavexSettingsPanel::CreateLcdSection(wxWindow* parent) {
  lcdPanel_ = new RVX_Amulet_LCD_Panel(parent, "RVX_Amulet_LCD_Panel");
  lcdShade_->SetPanel(lcdPanel_);
}

void RotavexSettingsPanel::CreateInformationSection(wxWindow* parent) {
  wxPanel* panel = ContentPanel(parent);
  connection_ = Label(panel, "Unconnected");
  firmware_ = Label(panel, "?.?.?");
  syncClock_ = new wxButton(panel, kSyncClockId, "Sync Clock");
  unitId_ = SecondsSpin(panel, kUnitIdId, 999, 0);
  unitIdShown_ = jex::widgets::ShownText(unitId_, unitId_->GetTextValue());
  setId_ = new wxButton(panel, kSetIdId, "Set ID");
  auto* grid = new wxFlexGridSizer(1, 0, 0);
  for (wxWindow* cell :
       {static_cast<wxWindow*>(Label(panel, "Connected To:")), static_cast<wxWindow*>(connection_),
        static_cast<wxWindow*>(Label(panel, "Firmware Version")), static_cast<wxWindow*>(firmware_),
        static_cast<wxWindow*>(syncClock_), static_cast<wxWindow*>(unitId_), static_cast<wxWindow*>(setId_)})
    grid->Add(cell, 0, wxALL, 1);
  panel->SetSizer(grid);
  infoShade_->SetPanel(panel);
}

void RotavexSettingsPanel::CreateMotorSection(wxWindow* parent) {
  wxPanel* panel = ContentPanel(parent);
  motorButton_ =
      new wxButton(panel, kMotorButtonId, "Turn On", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
  speedSlider_ = new wxSlider(panel, kSpeedSliderId, 0, 0, kSliderSteps, wxDefaultPosition, wxDefaultSize,
                              wxSL_HORIZONTAL | wxSL_AUTOTICKS | wxSL_TOP | wxSL_INVERSE);
  direction_ = new RadioButtons(panel, wxID_ANY);
  direction_->SetColumns(1);
  direction_->AddButton("Auto", kAutoId);
  direction_->AddButton("Clockwise", kClockwiseId);
  direction_->AddButton("Counter Clockwise", kCounterClockwiseId);
  const wxString modes[] = {"Manual", "PC Control", "Stand Alone Schedule"};
  modeChoice_ = new wxComboBox(panel, kModeChoiceId, "PC", wxDefaultPosition, wxDefaultSize, 3, modes, wxCB_READONLY);
  modeChoice_->SetSelection(kPcControlMode);
  updateMode_ = new wxButton(panel, kUpdateModeId, "Update Mode");
  reverseBase_ = SecondsSpin(panel, kReverseBaseId, kMaxReverseSeconds, 10);
  reverseRandom_ = SecondsSpin(panel, kReverseRandomId, kMaxReverseSeconds, 10);
  reverseBaseShown_ = jex::widgets::ShownText(reverseBase_, reverseBase_->GetTextValue());
  reverseRandomShown_ = jex::widgets::ShownText(reverseRandom_, reverseRandom_->GetTextValue());

  auto* grid = new wxFlexGridSizer(3, 2, 2);
  grid->AddGrowableCol(1);
  grid->Add(Label(panel, "Motor"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(motorButton_, 1, wxEXPAND);
  grid->AddStretchSpacer();
  grid->Add(Label(panel, "Speed"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(speedSlider_, 1, wxEXPAND);
  grid->AddSpacer(0);
  grid->Add(Label(panel, "Direction"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(direction_, 0);
  grid->AddSpacer(0);
  grid->Add(Label(panel, "Mode"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(modeChoice_, 1, wxEXPAND);
  grid->Add(updateMode_, 0);

  auto* reverse = new wxBoxSizer(wxHORIZONTAL);
  reverse->Add(Label(panel, "Reverse Time (s)"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
  reverse->Add(reverseBase_, 0);
  reverse->Add(Label(panel, " + Random:"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
  reverse->Add(reverseRandom_, 0);

  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(grid, 0, wxEXPAND | wxALL, 2);
  column->Add(reverse, 0, wxALL, 2);
  panel->SetSizer(column);
  motorShade_->SetPanel(panel);
}

void RotavexSettingsPanel::CreateScheduleSection(wxWindow* parent) {
  dayPanel_ = new RotavexSetDayPanel(parent, "RotavexSetDayPanel");
  dayPanel_->SetSchedule(&schedule_);
  dayPanel_->UpdateButtons();
  scheduleShade_->SetPanel(dayPanel_);
}

void RotavexSettingsPanel::SetDevice(Rotavex* unit) {
  std::vector<wxString> unfinished;
  if (unit_)
    for (PanelProcedures* procedures : AllProcedures())
      for (const wxString& what : procedures->UnfinishedSends()) unfinished.push_back(what);
  procedures_.Cancel();
  for (PanelProcedures::Turns* turns :
       {&motorTurns_, &speedTurns_, &reverseTurns_, &modeTurns_, &directionTurns_, &unitIdTurns_})
    turns->Dropped();
  readBackNote_.Forget();
  if (unit_) unit_->SetYokeListener(nullptr);
  unit_ = unit;
  answersAgain_.Watch(unit_);
  // Shown once read.
  shown_ = Rotavex::Held{};
  shownVersion_ = unit_ ? unit_->GetHeldVersion() : 0;
  if (unit_) {
    // What its yoked unit did not take is said on the status line as well.
    unit_->SetYokeListener([this, attached = unit_](const std::string& text) {
      CallAfter([this, attached, text] {
        if (unit_ == attached) procedures_.Note(wxString::FromUTF8(text));
      });
    });
    uint32_t serial = 0;
    connection_->SetLabel(unit_->ReadSerialNumber(&serial) ? wxString::Format("%u", serial) : wxString("Unknown"));
    // Only an attached unit's record can move: without one the tick would
    // wake the idle window twenty times a second.
    if (!refreshTimer_.IsRunning()) refreshTimer_.Start(kRefreshMs);
  } else {
    refreshTimer_.Stop();
    connection_->SetLabel("Unconnected");
    // Nothing of the last unit stays shown as if it were attached.
    firmware_->SetLabel("?.?.?");
    toldMotorState_ = 0;
  }
  lcdPanel_->SetDevice(unit_);
  dayPanel_->SetUnit(unit_);
  dayPanel_->UpdateButtons();
  RefreshDisplay();
  if (!unfinished.empty()) TellCutShort(unfinished);
  if (!unit_) return;
  Rotavex* attached = unit_;
  procedures_.Run<RotavexSettingsReading>(
      "Reading the 5790",
      [attached](const PanelProcedures::Context& context) {
        return ReadRotavexSettings(*attached,
                                   [&context](const std::string& step) { context.Progress(wxString::FromUTF8(step)); });
      },
      [this](const RotavexSettingsReading& reading) { ShowReading(reading); }, true);
}

bool RotavexSettingsPanel::IsBusy() const {
  return procedures_.IsBusy() || dayPanel_->IsBusy() || lcdPanel_->IsBusy();
}

bool RotavexSettingsPanel::IsSending() {
  for (PanelProcedures* procedures : AllProcedures())
    if (procedures->IsSending()) return true;
  return false;
}

std::array<PanelProcedures*, 3> RotavexSettingsPanel::AllProcedures() {
  return {&procedures_, &dayPanel_->GetProcedures(), &lcdPanel_->GetProcedures()};
}

void RotavexSettingsPanel::WhenSent(std::function<void()> then) {
  // Each in turn: one that sends nothing may send again meanwhile (the
  // plan's "Load" sends it), so each is asked again once another was waited for.
  for (PanelProcedures* procedures : AllProcedures()) {
    if (procedures->IsSending()) {
      procedures->WhenSent([this, then = std::move(then)]() mutable { WhenSent(std::move(then)); });
      return;
    }
  }
  then();
}

void RotavexSettingsPanel::TellCutShort(const std::vector<wxString>& unfinished) {
  wxString list;
  for (const wxString& what : unfinished) list += (list.empty() ? "" : "; ") + what;
  const wxString text =
      "The 5790 was let go before it got everything sent to it. Cut short: " + list + ".";
  LogWriter::Instance().WriteLogLineString(text.utf8_string());
  // In its turn, and only over a window that still shows: a panel let go of
  // as its window closes (or as it goes itself) leaves the word in the log alone.
  jex::modal::MessageBoxInTurn(text, "Message", wxOK | wxICON_WARNING | wxCENTRE, wxGetTopLevelParent(this));
}

void RotavexSettingsPanel::ShowReading(const RotavexSettingsReading& reading) {
  for (int day = 0; day < reading.scheduleDays; ++day) schedule_[day] = reading.schedule[day];
  dayPanel_->UpdateButtons();
  ShowFirmware(reading.motor);
  ShowHeld(true);
}

void RotavexSettingsPanel::ShowHeld(bool all) {
  if (!unit_ || procedures_.IsQuietlyPending()) return;
  const uint64_t version = unit_->GetHeldVersion();
  if (!all && version == shownVersion_) return;
  const Rotavex::Held held = unit_->GetHeld();
  const Rotavex::Held before = all ? Rotavex::Held{} : shown_;
  shown_ = held;
  shownVersion_ = version;
  // Only what moved, and not on a control whose own command is on its way:
  // that keeps what the user asked for until the outcome comes (a slider's
  // earlier step taken meanwhile does not pull it back).
  if (held.speed && held.speed != before.speed && !speedTurns_.Waiting()) speed_ = *held.speed;
  if (held.reverseBase && held.reverseRandom && !reverseTurns_.Waiting() &&
      (held.reverseBase != before.reverseBase || held.reverseRandom != before.reverseRandom)) {
    reverseBaseTime_ = *held.reverseBase;
    reverseRandomTime_ = *held.reverseRandom;
  }
  if (HeldDirection(held) != HeldDirection(before) && !directionTurns_.Waiting())
    ShowDirection(HeldDirection(held));
  if (held.mode && held.mode != before.mode && !modeTurns_.Waiting())
    ShowMode(*held.mode);  // refreshes
  else
    RefreshDisplay();
}

void RotavexSettingsPanel::ShowDirection(RotavexSettingsReading::Direction direction) {
  using Direction = RotavexSettingsReading::Direction;
  switch (direction) {
    case Direction::kAuto: direction_->SetSelection(kAutoId); break;
    case Direction::kClockwise: direction_->SetSelection(kClockwiseId); break;
    case Direction::kCounterClockwise: direction_->SetSelection(kCounterClockwiseId); break;
    case Direction::kUnknown: direction_->SetSelection(wxID_NONE); break;  // none selected
  }
}

void RotavexSettingsPanel::ShowMode(uint8_t mode) {
  mode_ = mode;
  if (mode < modeChoice_->GetCount()) modeChoice_->SetSelection(mode);
  RefreshDisplay();
}

void RotavexSettingsPanel::UpdateFromDevice() {
  if (!unit_) return;
  Rotavex* attached = unit_;
  procedures_.Run<RotavexMotorReading>(
      "Reading the motor", [attached](const PanelProcedures::Context&) { return ReadRotavexMotor(*attached); },
      [this](const RotavexMotorReading& reading) {
        ShowFirmware(reading);
        ShowHeld();
      },
      false, false);
}

void RotavexSettingsPanel::ShowFirmware(const RotavexMotorReading& reading) {
  firmware_->SetLabel(wxString::Format("%d.%d.%d", reading.major, reading.minor, reading.build));
}

void RotavexSettingsPanel::ReadBack() {
  if (!unit_ || procedures_.IsQuietlyPending()) return;
  Rotavex* attached = unit_;
  const bool motor = motorButtonAllowed_;
  // A command posted after this speaks for itself once its outcome comes.
  const uint64_t posted = procedures_.Posted();
  struct Read {
    Rotavex::Held before;  // what the unit was known to hold before
    Rotavex::Held read;    // what it holds once read back
    RotavexReadBack back;  // how far the last reading of it came
  };
  procedures_.RunQuietly<Read>(
      "Reading back the 5790",
      [this, attached, motor](const PanelProcedures::Context& context) {
        Read read;
        read.before = attached->GetHeld();
        // A setting sent meanwhile without a known outcome (a restore's, the
        // engine's) may change what was read: read again, a few times at most.
        for (int round = 0; round < 3 && !context.IsCancelled(); ++round) {
          const uint64_t marks = answersAgain_.Seen();
          read.back = ReadBackRotavex(*attached, motor);
          if (!read.back.Complete()) {
            // Cut short: read again once the unit is heard again.
            answersAgain_.NotReadBack();
            break;
          }
          if (attached->GetUnconfirmedSends() == marks) break;
        }
        read.read = attached->GetHeld();
        return read;
      },
      [this, posted](const Read& read) { ReadBackDone(read.before, read.read, read.back, posted); });
}

void RotavexSettingsPanel::ReadBackDone(const Rotavex::Held& before, const Rotavex::Held& read,
                                        const RotavexReadBack& back, uint64_t posted) {
  // What it did not read is as the unit's record had it: its controls show
  // what they showed, and the note says it could not be read.
  ShowHeld();
  // What was shown, and said of a setting not taken, may have been untrue
  // since: the unit may have worked off what it received, or been restored.
  readBackNote_.Say(procedures_, ReadBackHolds(read, back), ReadBackUnread(back), ReadBackDiffers(before, read, back),
                    posted);
}

void RotavexSettingsPanel::ShowLCDSettings(bool show) {
  lcdPanel_->Show(show);
  lcdShade_->Show(show);
  Layout();
  FitInside();
  Refresh(true);
}

void RotavexSettingsPanel::EnableMotorButton(bool enable) {
  motorButtonAllowed_ = enable;
  // The button shows what the unit holds, or what the holder told it.
  RefreshDisplay();
}

void RotavexSettingsPanel::EnableModeChoice(bool enable) {
  modeChoiceAllowed_ = enable;
  UpdateControlStates();
}

void RotavexSettingsPanel::EnableDirectionChoice(bool enable) {
  directionAllowed_ = enable;
  UpdateControlStates();
}

void RotavexSettingsPanel::ShowMotorState(bool on) {
  const uint16_t state = on ? 1 : 0;
  if (std::exchange(toldMotorState_, state) != state) RefreshDisplay();
}

uint16_t RotavexSettingsPanel::GetMotorState() const {
  return motorButtonAllowed_ ? shown_.motorState.value_or(0) : toldMotorState_;
}

bool RotavexSettingsPanel::IsRefreshPendingForTesting() const {
  return unit_ && unit_->GetHeldVersion() != shownVersion_;
}

void RotavexSettingsPanel::UpdateControlStates() {
  const bool attached = unit_ != nullptr;
  motorButton_->Enable(attached && motorButtonAllowed_ && modeAllowsMotor_);
  speedSlider_->Enable(attached && modeAllowsMotor_);
  dayPanel_->Enable(attached && modeAllowsMotor_);
  direction_->Enable(attached && directionAllowed_);
  modeChoice_->Enable(attached && modeChoiceAllowed_);
  for (wxWindow* control : std::initializer_list<wxWindow*>{updateMode_, reverseBase_, reverseRandom_, syncClock_,
                                                             unitId_, setId_})
    control->Enable(attached);
  PaintMotorButton();
}

void RotavexSettingsPanel::ToggleMotor() {
  if (!unit_) return;
  Rotavex* attached = unit_;
  const uint64_t turn = motorTurns_.Next();
  // The state sent, and its outcome.
  using Switched = std::pair<uint16_t, PodResult>;
  procedures_.Run<Switched>(
      "Switching the motor",
      [attached](const PanelProcedures::Context&) {
        // The state to leave is taken when the command goes, after those before it.
        const uint16_t state = attached->GetHeld().motorState.value_or(0) == 1 ? 0 : 1;
        return Switched(state, attached->SetMotorState(state));
      },
      [this, turn](const Switched& switched) { MotorAnswered(turn, switched.first, switched.second); });
}

void RotavexSettingsPanel::MotorAnswered(uint64_t turn, uint16_t state, PodResult result) {
  motorTurns_.Answered(turn);
  if (!motorTurns_.IsLast(turn) || !unit_) return;
  ShowHeld();
  if (result == kPodOk) return;
  const auto motor = [](uint16_t on) { return wxString(on ? "motor on" : "motor off"); };
  // Gone out without its answer: the unit may still take it (a read-back decides).
  if (result == kPodTimeout || result == kPodCancelled) {
    procedures_.Note("The 5790 did not answer in time: it may still take the " + motor(state) + ".");
    return;
  }
  const std::optional<uint16_t> held = unit_->GetHeld().motorState;
  procedures_.Note(held ? NotTaken(motor(state), "the " + motor(*held))
                        : "The 5790 did not take the " + motor(state) + ".");
}

void RotavexSettingsPanel::SetSpeedFromSlider() {
  if (!unit_) return;
  // The slider is inverse: its value 10 lies at the left end, speed 0.
  const uint16_t speed = static_cast<uint16_t>(10 * (kSliderSteps - speedSlider_->GetValue()));
  speed_ = speed;
  const uint64_t turn = speedTurns_.Next();
  procedures_.RunOn<Rotavex>(
      unit_, "Setting the speed", [speed](Rotavex& unit) { return unit.SetMotorSpeed(speed); },
      [this, turn](PodResult result) { SpeedAnswered(turn, result); });
}

void RotavexSettingsPanel::SpeedAnswered(uint64_t turn, PodResult result) {
  speedTurns_.Answered(turn);
  if (!speedTurns_.IsLast(turn) || !unit_) return;
  // The speed taken, or one the unit reported meanwhile, is the one it holds.
  const std::optional<uint16_t> held = unit_->GetHeld().speed;
  if (held) speed_ = *held;
  RefreshDisplay();
  if (result == kPodOk) return;
  procedures_.Note(held ? NotTaken("speed", Percent(*held)) : wxString("The 5790 did not take the speed."));
}

void RotavexSettingsPanel::SetReverseFromSpins() {
  if (!unit_) return;
  reverseBaseTime_ = static_cast<uint16_t>(reverseBase_->GetValue());
  reverseRandomTime_ = static_cast<uint16_t>(reverseRandom_->GetValue());
  // The fields show what is sent from here on, the one taken and the other
  // alike: an earlier value typed back is then typing like any other, which
  // no refresh writes over.
  reverseBaseShown_.Wrote(SecondsText(reverseBaseTime_));
  reverseRandomShown_.Wrote(SecondsText(reverseRandomTime_));
  const uint16_t base = reverseBaseTime_, random = reverseRandomTime_;
  const uint64_t turn = reverseTurns_.Next();
  procedures_.RunOn<Rotavex>(
      unit_, "Setting the reverse time", [base, random](Rotavex& unit) { return unit.SetReverseParams(base, random); },
      [this, turn](PodResult result) { ReverseAnswered(turn, result); });
}

void RotavexSettingsPanel::ReverseAnswered(uint64_t turn, PodResult result) {
  reverseTurns_.Answered(turn);
  if (result == kPodOk || !reverseTurns_.IsLast(turn) || !unit_) return;
  const Rotavex::Held held = unit_->GetHeld();
  if (!held.reverseBase || !held.reverseRandom) {
    procedures_.Note("The 5790 did not take the reverse time.");
    return;
  }
  // Not over what the user is typing: Escape takes that back to these.
  reverseBaseTime_ = *held.reverseBase;
  reverseRandomTime_ = *held.reverseRandom;
  ShowReverseTimes();
  procedures_.Note(NotTaken("reverse time", ReverseTimes(reverseBaseTime_, reverseRandomTime_)));
}

bool RotavexSettingsPanel::DropTypedReverseTimes() {
  bool dropped = false;
  for (const auto& [spin, shown, seconds] : ReverseFields()) {
    if (!shown->IsEdited(spin->GetTextValue())) continue;
    // A value the program sets raises no event: nothing is sent.
    spin->SetValue(seconds);
    shown->Wrote(SecondsText(seconds));
    dropped = true;
  }
  return dropped;
}

void RotavexSettingsPanel::SelectMode() {
  if (!unit_) return;
  const int selection = modeChoice_->GetSelection();
  if (selection < 0) return;
  mode_ = static_cast<uint8_t>(selection);
  const uint8_t mode = mode_;
  const uint64_t turn = modeTurns_.Next();
  procedures_.RunOn<Rotavex>(
      unit_, "Setting the mode", [mode](Rotavex& unit) { return unit.SetMode(mode); },
      [this, turn](PodResult result) { ModeAnswered(turn, result); });
  RefreshDisplay();
}

void RotavexSettingsPanel::ModeAnswered(uint64_t turn, PodResult result) {
  modeTurns_.Answered(turn);
  if (result == kPodOk || !modeTurns_.IsLast(turn) || !unit_) return;
  const std::optional<uint8_t> held = unit_->GetHeld().mode;
  if (!held) {
    procedures_.Note("The 5790 did not take the mode.");
    return;
  }
  ShowMode(*held);
  procedures_.Note(NotTaken("mode", ModeName(*held)));
}

void RotavexSettingsPanel::ReadMode() {
  if (!unit_) return;
  procedures_.RunOn<Rotavex>(
      unit_, "Reading the mode", [](Rotavex& unit) { return unit.GetMode(nullptr); },
      [this](PodResult) { ShowHeld(); }, false, false);
}

void RotavexSettingsPanel::SyncClock() {
  if (!unit_) return;
  uint8_t bcd[8] = {};
  if (!DateTimeToBcd(std::time(nullptr), bcd)) {
    jex::modal::MessageBox("The unit did not take the time: its clock is not synchronized.", "Message", wxOK | wxCENTRE,
                           this);
    return;
  }
  std::array<uint8_t, 8> time;
  std::copy(std::begin(bcd), std::end(bcd), time.begin());
  procedures_.RunOn<Rotavex>(
      unit_, "Setting the clock", [time](Rotavex& unit) { return unit.SetTime(time.data()); },
      [this](PodResult result) {
        // Told once the clock is done: a box left open holds up nobody who
        // waits for the panel.
        const auto tell = [this](const wxString& message, const wxString& logged) {
          procedures_.Tell(message, "Message", wxOK | wxCENTRE, logged);
        };
        const wxString silent = "The 5790 is not answering: its clock was not set.";
        // The time went out but its answer did not come: it may be taken late.
        const wxString late =
            "The 5790 did not answer \"Sync Clock\" in time: its clock may be set late or not at all.";
        if (result == kPodOk)
          tell("clock syncronized", "The 5790's clock was synchronized.");
        else if (result == kPodTimeout || result == kPodCancelled)
          tell(late, late);
        else if (PodResultIsNoAnswer(result))
          tell(silent, silent);
        else
          tell("The unit did not take the time: its clock is not synchronized.",
               "The 5790 did not take the time: its clock is not synchronized.");
      });
}

void RotavexSettingsPanel::SendUnitId() {
  if (!unit_) return;
  const uint16_t id = static_cast<uint16_t>(unitId_->GetValue());
  // The field shows what is sent from here on: typing after it is typing,
  // which no outcome writes over.
  unitIdShownValue_ = id;
  unitIdShown_.Wrote(wxString::Format("%u", static_cast<unsigned>(id)));
  const uint64_t turn = unitIdTurns_.Next();
  procedures_.RunOn<Rotavex>(
      unit_, "Setting the unit ID", [id](Rotavex& unit) { return unit.SetUnitId(id); },
      [this, id, turn](PodResult result) { UnitIdAnswered(id, turn, result); });
}

void RotavexSettingsPanel::UnitIdAnswered(uint16_t id, uint64_t turn, PodResult result) {
  unitIdTurns_.Answered(turn);
  if (result == kPodOk || !unitIdTurns_.IsLast(turn) || !unit_) return;
  // The unit does not tell its ID: the field shows the one it last took,
  // or 0 as before any.
  const std::optional<uint16_t> taken = unit_->GetHeld().unitId;
  ShowUnitId(taken.value_or(0));
  procedures_.Note(taken ? NotTaken("unit ID", wxString::Format("%u", static_cast<unsigned>(*taken)))
                         : wxString::Format("The 5790 did not take the unit ID %u.", static_cast<unsigned>(id)));
}

void RotavexSettingsPanel::ShowUnitId(uint16_t id) {
  unitIdShownValue_ = id;
  if (unitIdShown_.ShouldWrite(unitId_->GetTextValue(), wxString::Format("%u", static_cast<unsigned>(id))))
    unitId_->SetValue(id);
}

bool RotavexSettingsPanel::DropTypedUnitId() {
  if (!unitIdShown_.IsEdited(unitId_->GetTextValue())) return false;
  // A value the program sets raises no event: nothing is sent.
  unitId_->SetValue(unitIdShownValue_);
  unitIdShown_.Wrote(wxString::Format("%u", static_cast<unsigned>(unitIdShownValue_)));
  return true;
}

void RotavexSettingsPanel::SelectDirection(int id) {
  if (!unit_) return;
  using Direction = RotavexSettingsReading::Direction;
  const Direction wanted = id == kAutoId        ? Direction::kAuto
                           : id == kClockwiseId ? Direction::kClockwise
                                                : Direction::kCounterClockwise;
  const uint64_t turn = directionTurns_.Next();
  Rotavex* attached = unit_;
  procedures_.Run<bool>(
      "Setting the direction",
      [attached, wanted](const PanelProcedures::Context&) { return SetRotavexDirection(*attached, wanted); },
      [this, turn](const bool& taken) { DirectionAnswered(taken, turn); });
}

void RotavexSettingsPanel::DirectionAnswered(bool taken, uint64_t turn) {
  directionTurns_.Answered(turn);
  if (taken || !directionTurns_.IsLast(turn) || !unit_) return;
  const RotavexSettingsReading::Direction held = HeldDirection(unit_->GetHeld());
  ShowDirection(held);
  const wxString name = DirectionName(held);
  procedures_.Note(name.empty() ? wxString("The 5790 did not take the direction.") : NotTaken("direction", name));
}

void RotavexSettingsPanel::OnRefreshTimer(wxTimerEvent&) { ShowHeld(); }

void RotavexSettingsPanel::RefreshDisplay() {
  speedSlider_->SetValue(std::clamp(kSliderSteps - (speed_ + 5) / 10, 0, kSliderSteps));
  motorButton_->SetLabel(GetMotorState() != 0 ? "Turn Off" : "Turn On");
  ShowReverseTimes();
  // An unknown mode leaves the controls as they were.
  if (mode_ == kManualMode || mode_ == kPcControlMode || mode_ == kStandAloneMode)
    modeAllowsMotor_ = mode_ != kStandAloneMode;
  UpdateControlStates();
  dayPanel_->Refresh();
}

std::array<RotavexSettingsPanel::ReverseField, 2> RotavexSettingsPanel::ReverseFields() {
  return {{{reverseBase_, &reverseBaseShown_, reverseBaseTime_},
           {reverseRandom_, &reverseRandomShown_, reverseRandomTime_}}};
}

void RotavexSettingsPanel::ShowReverseTimes() {
  // GTK rewrites a spin control's text even for the value it holds.
  for (const auto& [spin, shown, seconds] : ReverseFields())
    if (shown->ShouldWrite(spin->GetTextValue(), SecondsText(seconds))) spin->SetValue(seconds);
}

void RotavexSettingsPanel::PaintMotorButton() {
  // Its own colours hide the toolkit's look of a disabled button: grey text says it.
  const bool on = GetMotorState() != 0;
  motorButton_->SetBackgroundColour(on ? wxColour(70, 70, 70) : wxColour(212, 212, 212));
  motorButton_->SetForegroundColour(!motorButton_->IsThisEnabled() ? wxColour(150, 150, 150)
                                    : on                           ? wxColour(255, 255, 255)
                                                                   : wxColour(0, 0, 0));
}
