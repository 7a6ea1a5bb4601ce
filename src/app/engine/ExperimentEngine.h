// The experiment engine: what the main window does with an experiment,
// without the window. It owns the units of a running experiment, the
// experiment file and the epoch cycle, and carries the deprivation decision
// to the deprivation unit or the TTL line.
//
// Threads. NewExperiment, EndExperiment, the unit attachment, the motor
// mode, the switches and the read-outs belong to one controlling thread at
// a time. The window's is the GUI thread, but it hands NewExperiment and
// EndExperiment (which wait for the units and prepare the epochs) to its
// worker and leaves the engine alone until they return; tools call them
// where they like. The acquisition unit's packet thread runs the stream
// listener (the epoch cycle), the reset report and the annotation callback;
// the epoch cycle's scoring thread scores each finished epoch, writes its
// record and starts TTL pulses; the deprivation unit's packet thread runs
// its report callback. The
// display tick (500 ms: the motor state), the count-down (1000 ms) and the
// end of a TTL pulse are driven by the engine's own timer thread, or, with
// `internalTimers` off, by the caller through OnDisplayTimer,
// OnCountdownTimer and EndPulseIfDue.
//
// Results: what the user asked for and could not have is refused by the
// result (false, or a StartResult that says why) with nothing changed;
// what goes wrong while an experiment runs (a record not written, a unit
// reset) is reported to the view and written to the run log. Calls to the
// units keep the pod layer's PodResult.
//
// Locks: the buffer mutex (epoch buffers, the view's epoch lines) and the
// decision mutex (score, matched rule, hold, no-signal) are never held
// together; neither is held while the listener is removed or a unit deleted.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/engine/EngineDefaults.h"
#include "app/engine/EngineUnits.h"
#include "app/engine/EngineView.h"
#include "app/engine/ExperimentPlayback.h"
#include "app/engine/MotorModes.h"
#include "app/engine/RecordWriter.h"
#include "app/engine/RecordedFile.h"
#include "core/util/PlainMutex.h"
#include "core/util/cpHighTime.h"
#include "storage/edf/EDFFile.h"

class EngineTimerHost;
// The engine's inside: only the engine and its epoch cycle see these (the
// window reads the engine through its methods and holds none of its locks).
class EngineTimerThread;
class EpochCycle;
struct EngineState;
class ScoreRuleSet;

// What an experiment starts with. NewExperiment takes the units only when it
// starts; a refused setup keeps them.
struct ExperimentSetup {
  std::unique_ptr<AcquisitionUnit> acquisition;
  std::unique_ptr<DeprivationUnit> deprivation;  // may be null
  std::string filePath;                          // created anew (a file of that name is replaced)
  bool fileReserved = false;                     // the caller made filePath empty for this run: it is written in place
  std::string animalId;                          // the file's patient identification
  std::string experiment;                        // the file's recording identification
  double epochLength = 10.0;                     // seconds: the record duration
  // Recording switches off by itself at the end of this epoch (counted from
  // 1 at the start), so the file holds these epochs and nothing after them;
  // 0: recording goes on until it is switched off.
  int64_t recordEpochs = 0;
};

struct StartResult {
  bool started = false;
  bool fileOpen = false;                 // records can be written ("Record" works)
  std::string message;                   // why it was refused, or what went wrong with the file
  std::optional<uint32_t> serialNumber;  // the acquisition unit's USB serial number, when it could be read
};

struct EngineOptions {
  bool internalTimers = true;
  int displayPeriodMs = 500;
  int countdownPeriodMs = 1000;
  std::function<cpHighTime()> clock;  // the wall clock: stamps and file times (tests may replace it)
  // The steady clock: the ends of TTL pulses (tests may replace it; by
  // default the timer host's time, or the system's steady clock).
  std::function<std::chrono::steady_clock::time_point()> steadyClock;
  // With internal timers: keeps their time in place of their thread (tests).
  EngineTimerHost* timerHost = nullptr;
};

// The texts of the read-outs the display tick shows.
struct DisplayReadouts {
  std::string motor;           // "On" / "Off": the decision, or in "User Set" what the unit was told
  bool motorOn = false;        // the same
  std::string score;           // the score's name
  std::string rule;            // "<name> - <description>", "Default" or "Schedule"
  std::string reverseCaption;  // "Reverse:", "Off In:" or empty
  std::string reverseValue;    // "%d s", "%d seconds" or empty
  bool noSignal = false;
  bool deprivationSilent = false;  // a deprivation unit is attached and does not answer
  bool acquisitionSilent = false;  // the acquisition unit has sent nothing for a while
};

class ExperimentEngine : public DataStreamListener {
 public:
  explicit ExperimentEngine(EngineView* view = nullptr, EngineOptions options = {});
  // Ends a running experiment, switches the motor off and closes the file.
  ~ExperimentEngine() override;
  ExperimentEngine(const ExperimentEngine&) = delete;
  ExperimentEngine& operator=(const ExperimentEngine&) = delete;

  // ---- the experiment
  // Checks the setup (a unit, its channels at one rate, the epoch length),
  // ends a running experiment, creates the file with the experiment's
  // signals and writes its header (a valid file with no records from then
  // on), wires the unit to the engine, switches streaming on, attaches
  // the deprivation unit, applies the motor mode and starts the timers.
  // A file that cannot be made does not stop the experiment (deprivation
  // goes on), but recording cannot be switched on and the result says why.
  // The decision starts off (score unscored, no rule, no hold), whatever the
  // last experiment ended with.
  StartResult NewExperiment(ExperimentSetup& setup);
  // Stops the timers and recording, switches the deprivation unit's motor
  // off, lets the epochs that ended be scored, sets the TTL line to its off
  // level and asks the unit for the level (the run log tells what it
  // reported, or that it did not answer), learns what the motor off came to
  // (GetLastMotorOff) and deletes the deprivation unit, releases the
  // acquisition unit, writes the last partial record when recording was
  // on, closes the file and clears the decision. Harmless when nothing
  // runs. While an experiment runs it waits for the units: not on a thread
  // that must not wait for one (the window calls it on its worker).
  void EndExperiment();
  bool IsRunning() const { return acquisition_ != nullptr; }
  // Returns once every epoch that ended is scored, written and reported.
  void WaitForScoring();

  // Replaces the deprivation unit (the old one's motor is switched off and
  // the unit deleted); null leaves none.
  void AttachDeprivationUnit(std::unique_ptr<DeprivationUnit> unit);
  void DetachDeprivationUnit();
  // Lets the deprivation unit go as the end of an experiment does (a
  // playback's, which has no end of its own): its motor switched off, what
  // that came to waited for (a unit known not to answer gets the short
  // wait), then the unit deleted. None when no unit was attached. It waits
  // for the unit: not on a thread that must not wait for one.
  std::optional<MotorOffReport> ReleaseDeprivationUnit();
  bool HasDeprivationUnit() const;
  // False while the attached deprivation unit is known not to answer.
  bool IsDeprivationUnitAnswering() const;
  // False (and the view told why) when the last header write or the close failed.
  bool CloseExperimentFile();

  // ---- what the user sets
  // "Record": false (and nothing changes) while no experiment file is open.
  bool SetRecording(bool on);
  bool IsRecording() const;
  // "User Set" (22), "Rule Trigger" (23), "PC Schedule" (24); others are ignored.
  void ApplyMotorMode(int mode);
  int GetMotorMode() const;
  // The dip switch (used while no deprivation unit is attached): the
  // decision becomes its value and goes out at once.
  void SetDipSwitch(bool on);
  // Wake-off delay in epochs: the hold is the delay times the epoch length.
  void SetWakeOffDelay(int epochs);
  int GetWakeOffDelay() const;
  // While an experiment runs, enabling pulses or changing the idle level
  // sends the idle level once (the first pulse then has its leading edge).
  void SetTtlPulseSettings(bool enabled, bool idlesHigh, int widthMs);

  // ---- the outputs (the engine's timer thread calls these, or the caller)
  // Carries the decision to the hardware (see DecideMotorOutput).
  void SetMotorState(bool on);
  // The display tick: the current decision goes out.
  void OnDisplayTimer();
  // The reverse count-down, one second less, never below 0.
  void OnCountdownTimer();
  // Ends a pending TTL pulse whose end has come (whether or not pulses are
  // still enabled); true when it did.
  bool EndPulseIfDue();

  // ---- read-outs
  DisplayReadouts ReadDisplay();
  bool GetMotorDecision() const;
  bool GetMotorState() const;
  int16_t GetReverseCountdown() const;
  double GetEpochLength() const { return epochLength_; }
  // The running experiment's epochs so far; none while no experiment runs.
  std::optional<int64_t> GetEpochCount() const;
  // The number (from 1) of the epoch in the file's first record: "Record" may
  // come some epochs into the experiment. None before a record is written.
  std::optional<int64_t> GetFirstRecordedEpoch() const;
  // Records that did not reach the file (a full disk): the running
  // experiment's so far, or, once it ended, the last experiment's, its
  // partial last record included.
  int64_t GetRecordsNotWritten() const;
  // The complete epochs the running experiment wrote to its file so far (the
  // partial last record comes at its end); 0 while no experiment runs.
  int64_t GetRecordsWritten() const;
  // What the user set for the TTL pulses, as the epoch cycle takes it.
  struct TtlPulseSettings {
    bool enabled = false;
    bool idlesHigh = false;
    int widthMs = 0;
  };
  TtlPulseSettings GetTtlPulseSettings() const;
  // The deprivation rules and the PC schedule; their own lock serialises
  // editing with the epoch cycle's evaluation.
  ScoreRuleSet& GetRuleSet();
  // The rules changed under the matched rule: it is no longer shown.
  void ForgetMatchedRule();
  // The last ended experiment's recording; none when it had no file to write.
  const std::optional<RecordedFile>& GetLastRecording() const { return lastRecording_; }
  // What the last ended experiment's motor off came to (DescribeMotorOff);
  // none when it ran without a deprivation unit.
  const std::optional<MotorOffReport>& GetLastMotorOff() const { return lastMotorOff_; }
  // The experiment file (open while an experiment with a file runs).
  const EDFFile& GetExperimentFile() const { return file_; }
  const StartResult& GetStartResult() const { return startResult_; }

  // ---- playback of a recorded experiment (while none runs): the recorded
  // scores give the decision, carried to the deprivation unit as the rules'
  // would be
  // Opens the file read-only (ExperimentPlayback::Open).
  bool OpenPlayback(const std::string& path, std::string* message);
  void ClosePlayback();
  const ExperimentPlayback& GetPlayback() const { return playback_; }
  // The decision becomes `on` and goes out at once.
  void SetPlaybackDecision(bool on);
  // One tick of the playback (ExperimentPlayback::Tick); its decision goes out.
  PlaybackStep PlaybackTick(const ExperimentPlayback::Point& point, const ExperimentPlayback::Clear& clear);

  // ---- device entry points
  void OnDataStreamEvent(data_stream_event_t* event) override;
  static void OnAcquisitionUnitPacket(PodEvent* event);
  static void OnDeviceAnnotation(data_stream_event_t* event, void* context);
  // Reads the unit without the units lock: detaching holds that lock while
  // it waits for this callback to end, and the callback is registered only
  // while the unit is attached.
  static void OnDeprivationUnitPacket(PodEvent* event) JEX_NO_THREAD_SAFETY_ANALYSIS;

 private:
  bool CheckSetup(const ExperimentSetup& setup, std::string* message) const;
  bool CreateExperimentFile(const ExperimentSetup& setup, const std::vector<UnitChannel>& channels,
                            ExperimentSignalLayout* layout, std::string* problem);
  void StartTimers();
  void StopTimers();
  // Nothing of the last experiment's decision (score, matched rule, wake-off
  // hold, motor on) reaches the next one: its first tick sends Off. Called
  // while no epoch is scored.
  void ResetDecision();
  // SetMotorState's body, for callers that hold the units lock already.
  void SetMotorStateLocked(bool on) JEX_REQUIRES(unitsLock_);
  // The end of an experiment, with the samples stopped and the last epoch
  // scored: the TTL line goes to its off level, as the unit reports it.
  void SendTtlOffLevel();
  // Turns the attached deprivation unit's motor off and hands the unit over
  // (null when none is attached); no report callback runs once it returns.
  std::unique_ptr<DeprivationUnit> TakeDeprivationUnit();
  void Notify(const std::function<void(EngineView&)>& call) {
    if (view_) call(*view_);
  }

  // Tests reach the inside through this.
  friend struct EngineInside;

  EngineView* view_;
  EngineOptions options_;
  std::unique_ptr<EngineState> stateOwner_;
  EngineState& state_;
  ExperimentPlayback playback_;

  // Changed only by the controlling thread, while no device thread uses them.
  std::unique_ptr<AcquisitionUnit> acquisition_;
  EDFFile file_;
  std::unique_ptr<EdfRecordWriter> writer_;
  std::unique_ptr<EpochCycle> cycleOwner_;
  std::atomic<EpochCycle*> cycle_{nullptr};
  double epochLength_ = kDefaultEpochLength;
  StartResult startResult_;
  std::optional<RecordedFile> lastRecording_;
  std::optional<MotorOffReport> lastMotorOff_;
  std::atomic<int64_t> recordsNotWritten_{0};  // of the last experiment, set as it ends

  // The deprivation unit; the lock keeps it while the timer thread uses it.
  mutable PlainMutex unitsLock_;
  std::unique_ptr<DeprivationUnit> deprivation_ JEX_GUARDED_BY(unitsLock_);

  // Started and stopped by the controlling thread; woken by the scoring thread.
  PlainMutex timerLock_;
  std::unique_ptr<EngineTimerThread> timer_ JEX_GUARDED_BY(timerLock_);
};
