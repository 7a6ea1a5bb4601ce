/*
 * Runs one experiment at a time. NewExperiment checks the acquisition unit and epoch settings,
 * opens the file, builds the EpochCycle and starts streaming and timers. EndExperiment undoes this
 * in an order that lets the unit's packet thread, pending scoring and the TTL line finish before
 * the last record is written and the file closed. The deprivation unit is swapped in and out under
 * unitsLock_, and motor output goes to the TTL level or that unit depending on the mode. Device
 * callbacks reach the cycle only through the atomic cycle_, which is set once the cycle is ready
 * and cleared before it is destroyed.
 */
#include "app/engine/ExperimentEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "app/engine/EndReports.h"
#include "app/engine/EngineState.h"
#include "app/engine/EngineTimerThread.h"
#include "app/engine/EpochCycle.h"
#include "app/engine/EpochSettings.h"
#include "app/engine/OutputTables.h"
#include "core/pod/PodResult.h"
#include "core/util/LogWriter.h"
#include "units/Rotavex.h"

ExperimentEngine::ExperimentEngine(EngineView* view, EngineOptions options)
    : view_(view), options_(std::move(options)), stateOwner_(std::make_unique<EngineState>()), state_(*stateOwner_) {
  // With a timer host, pulse timing uses the host's Now; otherwise the steady clock. Records and
  // annotations are stamped by the wall clock unless a clock is supplied.
  if (!options_.clock) options_.clock = &cpHighTime::Now;
  if (!options_.steadyClock) {
    if (EngineTimerHost* host = options_.timerHost) {
      options_.steadyClock = [host] { return host->Now(); };
    } else {
      options_.steadyClock = &std::chrono::steady_clock::now;
    }
  }
  ApplyDefaultRules(state_.rules, state_.wakeOffDelay.load(), epochLength_);
}

// Ending first scores, writes and closes what the run left. The motor is then forced off, and the
// file closed if still open; CloseExperimentFile returns true at once when it is not.
ExperimentEngine::~ExperimentEngine() {
  EndExperiment();
  SetMotorState(false);
  CloseExperimentFile();
}

// ---------------------------------------------------------------- start

bool ExperimentEngine::CheckSetup(const ExperimentSetup& setup, std::string* message) const {
  // `message` must not be null here, since it is written directly; only the last check,
  // ValidateEpochSettings, would accept null.
  if (!setup.acquisition) {
    *message = "No Acquisition Device Selected";
    return false;
  }
  const std::vector<UnitChannel> channels = setup.acquisition->GetChannels();
  if (channels.empty()) {
    *message = "The acquisition unit has no data streams.";
    return false;
  }
  // Samples are told apart by their order of arrival alone, so every channel
  // must run at one rate.
  for (const UnitChannel& channel : channels) {
    // Rates are compared exactly: 500 and 500.0001 Hz are refused, since the cycle routes samples
    // by arrival order alone.
    if (channel.sampleRate != channels.front().sampleRate) {
      *message = "The acquisition unit's channels run at different sample rates.";
      return false;
    }
  }
  return ValidateEpochSettings(setup.epochLength, channels.front().sampleRate, message);
}

StartResult ExperimentEngine::NewExperiment(ExperimentSetup& setup) {
  StartResult result;
  // A setup that fails its checks leaves any running experiment untouched: nothing is ended before
  // this returns.
  if (!CheckSetup(setup, &result.message)) return result;

  // The previous experiment ends first: its last record keeps its annotations.
  EndExperiment();
  // Cleared here rather than in EndExperiment, which stores the finished cycle's failure count so
  // it can still be read after the run ends.
  recordsNotWritten_.store(0);

  acquisition_ = std::move(setup.acquisition);
  epochLength_ = setup.epochLength;
  // A negative count of epochs to record is stored as 0.
  state_.lastRecordedEpoch.store(std::max<int64_t>(setup.recordEpochs, 0));
  // The decision starts off, before the unit can report or an epoch be scored.
  state_.rules.SetHoldTime(WakeOffHoldSeconds(state_.wakeOffDelay.load(), epochLength_));
  ResetDecision();
  // Registered before the cycle exists: a reset reported now finds cycle_ null and is applied to
  // the state directly.
  acquisition_->RegisterPacketCallback(&ExperimentEngine::OnAcquisitionUnitPacket, this);
  acquisition_->AddAnnotationCallback(&ExperimentEngine::OnDeviceAnnotation, this);
  uint32_t serial = 0;
  if (acquisition_->ReadSerialNumber(&serial)) result.serialNumber = serial;

  const std::vector<UnitChannel> channels = acquisition_->GetChannels();
  ExperimentSignalLayout signals;
  std::string problem;
  result.fileOpen = CreateExperimentFile(setup, channels, &signals, &problem);
  // Samples that arrive before cycle_ is stored below are dropped by OnDataStreamEvent.
  acquisition_->AddListener(this);

  EpochLayout layout;
  layout.channelCount = static_cast<int>(channels.size());
  layout.epochLength = epochLength_;
  // CheckSetup made every channel's rate equal, so the last channel's rate serves for all.
  layout.samplePeriod = 1.0 / channels.back().sampleRate;
  if (result.fileOpen) {
    layout.signals = signals;
    // The file's own per-channel count is used, so each epoch fills exactly one record; the first
    // channel's count stands for all, since they share one rate.
    layout.samplesPerEpoch = signals.channel_samples.front();
  } else {
    // Without a file the epochs still run (the record is only a stand-in).
    layout.signals.channels.assign(channels.size(), -1);
    layout.samplesPerEpoch = static_cast<int>(SamplesPerEpoch(channels.front().sampleRate, epochLength_));
    result.message = problem;
    LogWriter::Instance().WriteLogLineString(problem);
    Notify([&](EngineView& view) { view.OnRecordingProblem(problem); });
  }
  {
    // The plots start empty: the last experiment's partial epoch is no part of this one.
    cpMutexLocker locker(state_.bufferMutex);
    Notify([&](EngineView& view) {
      view.OnEpochLayout(layout.samplesPerEpoch);
      view.OnEpochCleared();
      view.OnDeviceAnnotationsCleared();
    });
  }
  if (result.fileOpen) writer_ = std::make_unique<EdfRecordWriter>(file_, signals.start_time);
  // Without a file the cycle gets an empty EDFDataRecord and a null writer.
  cycleOwner_ = std::make_unique<EpochCycle>(state_, layout, result.fileOpen ? file_.MakeRecord() : EDFDataRecord(),
                                             writer_.get(), acquisition_.get(), view_, options_.clock,
                                             options_.steadyClock);
  // Runs on the scoring thread; timerLock_ keeps timer_ from being torn down by StopTimers during
  // the wake.
  cycleOwner_->SetPulseStartedHook([this] {
    PlainLock lock(timerLock_);
    if (timer_) timer_->Wake();
  });
  if (!cycleOwner_->IsReady()) {
    result.message = "The epoch's spectra cannot be prepared (out of memory).";
    // Unregisters the callbacks and listener, drops the unit and the cycle; cycle_ is still null,
    // so no last record is written.
    EndExperiment();
    return result;
  }

  // The first record starts with the streaming. The listener reaches the
  // cycle only from here on, so this thread is done with the record.
  cycleOwner_->RestartRecordClock();
  // From here device callbacks reach the cycle.
  cycle_.store(cycleOwner_.get());
  // Pulses are edges from the idle level: the line starts there.
  if (state_.ttlPulseEnabled.load()) state_.ttl.SendIdleLevel(*acquisition_);
  // Streaming starts before the deprivation unit is attached; the motor mode is applied after
  // attaching so it reaches the new unit.
  acquisition_->SetStreaming(true);
  AttachDeprivationUnit(std::move(setup.deprivation));
  ApplyMotorMode(state_.motorMode.load());
  StartTimers();
  result.started = true;
  startResult_ = result;
  return result;
}

bool ExperimentEngine::CreateExperimentFile(const ExperimentSetup& setup, const std::vector<UnitChannel>& unitChannels,
                                            ExperimentSignalLayout* layout, std::string* problem) {
  // The channel descriptions are built before the path is checked, so an unnamed file still costs
  // this loop.
  std::vector<ExperimentChannel> channels;
  for (const UnitChannel& unit : unitChannels) {
    ExperimentChannel channel;
    channel.name = unit.name;
    channel.units = unit.units;
    channel.adc_bits = unit.adcBits;
    channel.sample_rate = unit.sampleRate;
    channel.code_to_volts = unit.codeToVolts;
    channels.push_back(channel);
  }
  const std::string& path = setup.filePath;
  if (path.empty()) {
    *problem = "No experiment file is named: nothing will be recorded.";
    return false;
  }
  std::string error;
  // A reserved file is taken over by its path instead of being opened anew.
  const bool opened = setup.fileReserved ? file_.TakeReserved(path) : file_.Open(path, true);
  // The chain stops at the first failure; only ExperimentSignalSet fills `error`, so any other
  // failure falls back to the file's last reason.
  if (!opened || !file_.SetPatientId(setup.animalId) || !file_.SetRecordingId(setup.experiment) ||
      !file_.SetRecordDuration(setup.epochLength) ||
      !ExperimentSignalSet(file_, acquisition_->GetName(), channels, layout, &error) || !file_.WriteHeader()) {
    if (error.empty()) error = file_.GetLastReason();
    *problem = "The experiment file " + path + " cannot be written (" + error + "): nothing will be recorded.";
    // Closed on failure so no half-written header stays open; the caller ignores `layout` when
    // this returns false.
    file_.Close();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- end

void ExperimentEngine::EndExperiment() {
  // Entered and left with bufferMutex held, apart from the unit's teardown below, where it is
  // released.
  state_.bufferMutex.Lock();
  StopTimers();
  // Recording goes off at once; the old value decides below whether a last record is written.
  const bool wasRecording = state_.recording.exchange(false);
  const bool wasRunning = acquisition_ != nullptr;
  // The motor off goes out first, on the unit's own sender; the end learns
  // what it came to once the TTL line is done, so their waits overlap.
  std::unique_ptr<DeprivationUnit> leaving = TakeDeprivationUnit();
  if (!wasRunning) leaving.reset();  // nothing to report: no unit is waited for
  if (wasRunning) {
    // The listener may be waiting for the buffer mutex on the unit's packet
    // thread, which the unit's deletion joins.
    state_.bufferMutex.Unlock();
    acquisition_->RemoveAnnotationCallback(&ExperimentEngine::OnDeviceAnnotation, this);
    acquisition_->RemoveListener(this);
    acquisition_->UnregisterPacketCallback(&ExperimentEngine::OnAcquisitionUnitPacket, this);
    // The epochs that ended are scored first: scoring may still pulse the unit's TTL line.
    if (cycleOwner_) cycleOwner_->WaitForScoring();
    SendTtlOffLevel();
    lastMotorOff_.reset();
    // Cleared first so a run without a deprivation unit reports no motor-off result.
    if (leaving) lastMotorOff_ = leaving->WaitForMotorOff();
    leaving.reset();
    // Deleting the unit joins its packet thread, so no sample or annotation reaches the cycle
    // after this.
    acquisition_.reset();
    state_.bufferMutex.Lock();
  }
  // Cleared under bufferMutex so the device entry points and read-outs stop using the cycle;
  // cycleOwner_ still keeps it alive until below.
  EpochCycle* cycle = cycle_.exchange(nullptr);
  // A last record only when a run was going, recording was on and the file takes writes; the
  // out-of-memory path in NewExperiment has no cycle here and writes none.
  if (wasRunning && cycle && wasRecording && file_.IsWritable()) cycle->WriteLastRecord();
  // Saved so GetRecordsNotWritten still answers once the cycle is freed.
  if (cycle) recordsNotWritten_.store(cycle->GetFailedRecords());
  std::optional<RecordedFile> recorded;
  // Counted by the writer and asked of its open descriptor: a file read
  // back by its name may be another one by now.
  if (file_.IsWritable())
    recorded = RecordedFile{file_.GetFileName(), file_.GetRecordCount(), file_.IsStillAtItsPath()};
  const bool closed = CloseExperimentFile();
  if (recorded) recorded->closed = closed;
  // Cleared when a run had no writable file; kept from before when there was neither run nor file,
  // as on the destructor's call after an earlier end.
  if (recorded || wasRunning) lastRecording_ = recorded;
  writer_.reset();
  cycleOwner_.reset();
  if (wasRunning || wasRecording) Notify([](EngineView& view) { view.OnRecordingChanged(false); });
  state_.bufferMutex.Unlock();
  // Runs after the mutex is released and after the cycle is gone, so no late epoch decision can
  // follow it.
  ResetDecision();
}

void ExperimentEngine::SendTtlOffLevel() {
  // A line left active would keep an external deprivation device running.
  const std::string line = DescribeOffLevel(state_.ttl.EndAtOffLevel(*acquisition_));
  if (!line.empty()) LogWriter::Instance().WriteLogLineString(line);
}

void ExperimentEngine::ResetDecision() {
  // The atomics are reset outside decisionMutex; the fields the display reads together are reset
  // under it.
  state_.motorDecision.store(0);
  state_.reverseCountdown.store(0);
  {
    cpMutexLocker locker(state_.decisionMutex);
    state_.score = kScoreUnscored;
    state_.matchedRule.reset();
    state_.remainingHold = 0;
    state_.noSignal = false;
  }
  state_.rules.ResetDecision();
  Notify([](EngineView& view) { view.OnNoSignal(false); });
}

bool ExperimentEngine::CloseExperimentFile() {
  // True when no file is open, so a second call returns true at once; the name is read before
  // Close for the message.
  if (!file_.IsOpen()) return true;
  const std::string name = file_.GetFileName();
  if (file_.Close()) return true;
  const std::string problem = "The experiment file " + name + " was not closed cleanly: " + file_.GetLastReason();
  LogWriter::Instance().WriteLogLineString(problem);
  Notify([&](EngineView& view) { view.OnRecordingProblem(problem); });
  return false;
}

// ---------------------------------------------------------------- deprivation unit

void ExperimentEngine::AttachDeprivationUnit(std::unique_ptr<DeprivationUnit> unit) {
  // Any previous unit is first taken out (motor off, callback removed) and deleted outside
  // unitsLock_.
  DetachDeprivationUnit();
  PlainLock lock(unitsLock_);
  deprivation_ = std::move(unit);
  if (deprivation_) {
    deprivation_->RegisterPacketCallback(&ExperimentEngine::OnDeprivationUnitPacket, this);
    uint16_t direction = 0;
    deprivation_->GetMotorDirection(&direction);
  }
  const bool attached = deprivation_ != nullptr;
  Notify([&](EngineView& view) { view.OnDeprivationUnitAttached(attached); });
}

void ExperimentEngine::DetachDeprivationUnit() {
  // Deleted without the lock: nobody waits for what its motor off came to.
  const std::unique_ptr<DeprivationUnit> gone = TakeDeprivationUnit();
}

std::optional<MotorOffReport> ExperimentEngine::ReleaseDeprivationUnit() {
  // Waited for without the lock: the timer thread may want it meanwhile.
  const std::unique_ptr<DeprivationUnit> leaving = TakeDeprivationUnit();
  // Nothing attached: nullopt, and the view is not told.
  if (!leaving) return std::nullopt;
  Notify([](EngineView& view) { view.OnDeprivationUnitAttached(false); });
  return leaving->WaitForMotorOff();
}

std::unique_ptr<DeprivationUnit> ExperimentEngine::TakeDeprivationUnit() {
  PlainLock lock(unitsLock_);
  if (!deprivation_) return nullptr;
  // Motor off is sent while still registered; once unregistration returns, deprivation_ is left
  // null by the move.
  deprivation_->TurnMotorOff();
  // No report callback runs once this returns.
  deprivation_->UnregisterPacketCallback(&ExperimentEngine::OnDeprivationUnitPacket, this);
  return std::move(deprivation_);
}

bool ExperimentEngine::HasDeprivationUnit() const {
  PlainLock lock(unitsLock_);
  return deprivation_ != nullptr;
}

bool ExperimentEngine::IsDeprivationUnitAnswering() const {
  PlainLock lock(unitsLock_);
  // No unit counts as answering, so the display shows no silent-unit warning without one.
  return !deprivation_ || deprivation_->IsAnswering();
}

// ---------------------------------------------------------------- user settings

bool ExperimentEngine::SetRecording(bool on) {
  // Turning on needs a running experiment with a writable file; turning off always succeeds, and
  // the view hears only real changes.
  if (on && !(IsRunning() && file_.IsWritable())) return false;
  if (state_.recording.exchange(on) != on) Notify([on](EngineView& view) { view.OnRecordingChanged(on); });
  return true;
}

void ExperimentEngine::ApplyMotorMode(int mode) {
  // Unknown modes are ignored. Rules run in every mode but User Set, and follow the schedule only
  // in PC Schedule.
  if (!IsMotorMode(mode)) return;
  {
    cpMutexLocker locker(state_.rules.GetLock());
    state_.rules.SetEnabled(mode != kMotorModeUserSet);
    state_.rules.SetUseSchedule(mode == kMotorModePcSchedule);
  }
  Notify([](EngineView& view) { view.OnDeprivationPanelControls(false); });
  state_.motorMode.store(mode);
  PlainLock lock(unitsLock_);
  if (deprivation_) deprivation_->SetMode(kUnitModePc);
  if (mode == kMotorModeUserSet) {
    if (!deprivation_) {
      // Without a unit in User Set the dip switch is the decision: on gives decision 1 and the
      // output goes on. The Locked variant is used since unitsLock_ is held.
      state_.motorDecision.store(state_.dipSwitch.load() ? 1 : 0);
      SetMotorStateLocked(state_.motorDecision.load() != 0);
    } else {
      // The user drives the unit from its own panel.
      deprivation_->SetMode(kUnitModePanel);
      Notify([](EngineView& view) { view.OnDeprivationPanelControls(true); });
    }
  } else if (deprivation_) {
    deprivation_->SetMode(kUnitModePc);
  }
}

void ExperimentEngine::SetDipSwitch(bool on) {
  // Sets the decision and the output whatever the mode.
  state_.dipSwitch.store(on);
  state_.motorDecision.store(on ? 1 : 0);
  SetMotorState(on);
}

void ExperimentEngine::SetWakeOffDelay(int epochs) {
  state_.wakeOffDelay.store(epochs);
  // The hold time is recomputed with the current epoch length.
  state_.rules.SetHoldTime(WakeOffHoldSeconds(epochs, epochLength_));
}

void ExperimentEngine::SetTtlPulseSettings(bool enabled, bool idlesHigh, int widthMs) {
  const bool wasEnabled = state_.ttlPulseEnabled.exchange(enabled);
  const bool wasHigh = state_.ttlIdlesHigh.exchange(idlesHigh);
  state_.ttlPulseWidthMs.store(widthMs);
  // The first pulse needs the line at its idle level to make an edge.
  if (acquisition_ && enabled && (!wasEnabled || wasHigh != idlesHigh)) state_.ttl.SendIdleLevel(*acquisition_);
}

bool ExperimentEngine::IsRecording() const { return state_.recording.load(); }
int ExperimentEngine::GetMotorMode() const { return state_.motorMode.load(); }
int ExperimentEngine::GetWakeOffDelay() const { return state_.wakeOffDelay.load(); }

ExperimentEngine::TtlPulseSettings ExperimentEngine::GetTtlPulseSettings() const {
  return {state_.ttlPulseEnabled.load(), state_.ttlIdlesHigh.load(), state_.ttlPulseWidthMs.load()};
}

ScoreRuleSet& ExperimentEngine::GetRuleSet() { return state_.rules; }

void ExperimentEngine::ForgetMatchedRule() {
  cpMutexLocker locker(state_.decisionMutex);
  state_.matchedRule.reset();
}

// ---------------------------------------------------------------- playback

bool ExperimentEngine::OpenPlayback(const std::string& path, std::string* message) {
  return playback_.Open(path, message);
}

void ExperimentEngine::ClosePlayback() { playback_.Close(); }

void ExperimentEngine::SetPlaybackDecision(bool on) {
  state_.motorDecision.store(on ? 1 : 0);
  SetMotorState(on);
}

PlaybackStep ExperimentEngine::PlaybackTick(const ExperimentPlayback::Point& point,
                                            const ExperimentPlayback::Clear& clear) {
  const PlaybackStep step = playback_.Tick(point, clear);
  SetPlaybackDecision(step.motorOn);
  return step;
}

// ---------------------------------------------------------------- outputs

void ExperimentEngine::SetMotorState(bool on) {
  PlainLock lock(unitsLock_);
  SetMotorStateLocked(on);
}

void ExperimentEngine::SetMotorStateLocked(bool on) {
  // The requested level is stored even when DecideMotorOutput picks no target.
  state_.motorState.store(on ? 1 : 0);
  switch (DecideMotorOutput(state_.motorMode.load(), acquisition_ != nullptr, deprivation_ != nullptr,
                            state_.ttlPulseEnabled.load())) {
    case MotorOutputTarget::kTtlLevel: state_.ttl.SendLevel(*acquisition_, on); break;
    case MotorOutputTarget::kDeprivationUnit:
      if (on) {
        deprivation_->SendMotorOn();
      } else {
        deprivation_->SendMotorOff();
      }
      break;
    case MotorOutputTarget::kNothing: break;
  }
}

// Each display tick reasserts the current decision on the output.
void ExperimentEngine::OnDisplayTimer() { SetMotorState(state_.motorDecision.load() != 0); }

void ExperimentEngine::OnCountdownTimer() {
  int16_t value = state_.reverseCountdown.load();
  // Counts down by one without going below 0 (1 becomes 0, 0 stays 0); the loop retries when a
  // device packet stores a new value meanwhile.
  while (!state_.reverseCountdown.compare_exchange_weak(value, static_cast<int16_t>(value > 1 ? value - 1 : 0))) {
  }
}

bool ExperimentEngine::EndPulseIfDue() {
  // The timers run only while the unit is attached: it does not change under this call.
  return state_.ttl.EndPulseIfDue(acquisition_.get(), options_.steadyClock());
}

void ExperimentEngine::StartTimers() {
  PlainLock lock(timerLock_);
  // Does nothing when internal timers are off or a timer already runs.
  if (!options_.internalTimers || timer_) return;
  EngineTimerThread::Calls calls;
  calls.displayTick = [this] { OnDisplayTimer(); };
  calls.countdownTick = [this] { OnCountdownTimer(); };
  calls.pulseLeft = [this]() -> std::optional<double> {
    const std::optional<TtlOutput::SteadyTime> end = state_.ttl.PulseEnd();
    if (!end) return std::nullopt;
    // Seconds until the pulse's end on the steady clock; negative once it is past.
    return std::chrono::duration<double>(*end - options_.steadyClock()).count();
  };
  calls.endPulse = [this] { EndPulseIfDue(); };
  timer_ = std::make_unique<EngineTimerThread>(std::move(calls), options_.displayPeriodMs, options_.countdownPeriodMs,
                                               options_.timerHost);
}

void ExperimentEngine::StopTimers() {
  std::unique_ptr<EngineTimerThread> timer;
  {
    PlainLock lock(timerLock_);
    timer = std::move(timer_);
  }
  // Joined without the lock: the timer's own calls may wake it meanwhile.
  timer.reset();
}

void ExperimentEngine::WaitForScoring() {
  if (cycleOwner_) cycleOwner_->WaitForScoring();
}

// ---------------------------------------------------------------- read-outs

bool ExperimentEngine::GetMotorDecision() const { return state_.motorDecision.load() != 0; }
bool ExperimentEngine::GetMotorState() const { return state_.motorState.load() != 0; }
int16_t ExperimentEngine::GetReverseCountdown() const { return state_.reverseCountdown.load(); }

std::optional<int64_t> ExperimentEngine::GetEpochCount() const {
  const EpochCycle* cycle = cycle_.load();
  // nullopt while no experiment runs, since cycle_ is null then.
  return cycle ? std::optional<int64_t>(cycle->GetEpochCount()) : std::nullopt;
}

int64_t ExperimentEngine::GetRecordsNotWritten() const {
  const EpochCycle* cycle = cycle_.load();
  // After the run ends, the count EndExperiment saved.
  return cycle ? cycle->GetFailedRecords() : recordsNotWritten_.load();
}

std::optional<int64_t> ExperimentEngine::GetFirstRecordedEpoch() const {
  const EpochCycle* cycle = cycle_.load();
  const int64_t first = cycle ? cycle->GetFirstRecordedEpoch() : 0;
  // 0 means no record written yet, shown as nullopt.
  return first > 0 ? std::optional<int64_t>(first) : std::nullopt;
}

int64_t ExperimentEngine::GetRecordsWritten() const {
  const EpochCycle* cycle = cycle_.load();
  return cycle ? cycle->GetRecordsWritten() : 0;
}

DisplayReadouts ExperimentEngine::ReadDisplay() {
  DisplayReadouts out;
  out.deprivationSilent = !IsDeprivationUnitAnswering();
  // Only the controlling thread changes the unit, and this is it.
  out.acquisitionSilent = acquisition_ && !acquisition_->IsAnswering();
  const bool decision = state_.motorDecision.load() != 0;
  const int mode = state_.motorMode.load();
  bool motorOn = decision;
  {
    // In "User Set" the unit follows its panel, not the decision: show what it was told.
    PlainLock lock(unitsLock_);
    if (mode == kMotorModeUserSet && deprivation_) motorOn = deprivation_->IsMotorOn();
  }
  out.motorOn = motorOn;
  out.motor = motorOn ? "On" : "Off";
  char text[64];
  cpMutexLocker locker(state_.decisionMutex);
  out.score = score_code_name(state_.score);
  out.noSignal = state_.noSignal;
  if (state_.matchedRule) {
    out.rule = state_.matchedRule->name + " - " + state_.matchedRule->description;
    out.reverseCaption = "Reverse:";
    std::snprintf(text, sizeof text, "%d s", static_cast<int>(state_.reverseCountdown.load()));
    out.reverseValue = text;
  } else {
    out.rule = mode == kMotorModePcSchedule ? "Schedule" : "Default";
    if (decision) {
      out.reverseCaption = mode == kMotorModePcSchedule ? "Off In:" : "";
      const int64_t seconds = state_.rules.GetRemainingTime().GetSeconds();
      // Written back under decisionMutex, which is why ReadDisplay is not const. Example: 90 s
      // remaining shows "90 seconds"; a negative remainder shows 0.
      state_.remainingHold = static_cast<int>(std::clamp<int64_t>(seconds, 0, INT32_MAX));
      int shown = state_.remainingHold;
      // While a schedule entry keeps the motor on, it goes off when the entry ends.
      if (mode == kMotorModePcSchedule) {
        if (const std::optional<int64_t> scheduled = state_.rules.GetScheduledOnRemaining())
          shown = static_cast<int>(std::clamp<int64_t>(*scheduled, 0, INT32_MAX));
      }
      std::snprintf(text, sizeof text, "%d seconds", shown);
      out.reverseValue = text;
    }
  }
  return out;
}

// ---------------------------------------------------------------- device entry points

void ExperimentEngine::OnDataStreamEvent(data_stream_event_t* event) {
  // Events arriving before the cycle is published or after it is cleared are dropped.
  if (EpochCycle* cycle = cycle_.load()) cycle->OnDataStreamEvent(event);
}

void ExperimentEngine::OnAcquisitionUnitPacket(PodEvent* event) {
  auto* engine = event ? static_cast<ExperimentEngine*>(event->GetContext()) : nullptr;
  // The reset report, or the notice that the link was reopened after one.
  if (!engine || event->GetCommandId() != kPodResetId) return;
  // Without a cycle the reset goes straight to the shared state.
  if (EpochCycle* cycle = engine->cycle_.load()) {
    cycle->OnUnitReset();
  } else {
    EpochCycle::ApplyUnitReset(engine->state_);
  }
}

void ExperimentEngine::OnDeviceAnnotation(data_stream_event_t* event, void* context) {
  auto* engine = static_cast<ExperimentEngine*>(context);
  if (!engine || !event || !event->value) return;
  // Annotations without a value, or arriving with no cycle, are dropped.
  if (EpochCycle* cycle = engine->cycle_.load()) cycle->AddAnnotation(event->time, event->value->ToString());
}

void ExperimentEngine::OnDeprivationUnitPacket(PodEvent* event) {
  auto* engine = event ? static_cast<ExperimentEngine*>(event->GetContext()) : nullptr;
  if (!engine || event->GetCommandId() != Rotavex::kReverseTimeEventId || !event->packet) return;
  int16_t seconds = 0;
  // Registered only while the unit is attached; detaching waits for this call.
  if (engine->deprivation_->ParseReverseTimeEvent(event->packet, &seconds)) {
    engine->state_.reverseCountdown.store(seconds);
  }
}
