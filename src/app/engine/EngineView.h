// What the engine tells the window that shows it. Every call may come from a
// device thread or the engine's scoring thread: an implementation hands it on
// to its GUI thread (or, for the epoch lines, appends to a plot object that
// has its own lock) and never touches a window directly. All calls are
// optional.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "scoring/ScoreCode.h"
#include "scoring/ScoreRuleSet.h"

// One finished epoch, as the engine scored and stored it.
struct EpochReport {
  int64_t epochNumber = 0;           // from 1 at the start of the experiment
  int64_t startStamp = 0;            // its "StartTime": seconds since 1970
  ScoreCode score = kScoreUnscored;  // as recorded (255 when not scored)
  bool decision = false;             // the deprivation decision after the epoch
  bool evaluated = false;            // the rules or the schedule decided it
  bool noSignal = false;             // the "No Signal" rule held
  std::optional<ScoreRuleMatch> matchedRule;
  bool recorded = false;  // a data record was written for it
};

class EngineView {
 public:
  virtual ~EngineView() = default;

  // ---- the epoch lines, called with the engine's buffer mutex held
  // A new experiment: each line holds at most this many points.
  virtual void OnEpochLayout(int samplesPerEpoch) { (void)samplesPerEpoch; }
  // One sample: x in seconds from the epoch start.
  virtual void OnEpochSample(int channel, double x, double y) {
    (void)channel;
    (void)x;
    (void)y;
  }
  virtual void OnEpochCleared() {}

  // ---- overlays and read-outs
  // The "No Signal" rule held (show "No EEG Signal, Check Connections!") or not.
  virtual void OnNoSignal(bool shown) { (void)shown; }
  // A device annotation at `onset` seconds into the current epoch.
  virtual void OnDeviceAnnotation(double onset, const std::string& text) {
    (void)onset;
    (void)text;
  }
  virtual void OnDeviceAnnotationsCleared() {}
  virtual void OnEpochScored(const EpochReport& report) { (void)report; }
  // Records are written (true) or not (false: "Not Recording").
  virtual void OnRecordingChanged(bool recording) { (void)recording; }
  // A record could not be written, or the file could not be made: say it.
  virtual void OnRecordingProblem(const std::string& message) { (void)message; }

  // ---- the deprivation unit
  // A unit is attached (its panel shows) or none is (the dip switch shows).
  virtual void OnDeprivationUnitAttached(bool attached) { (void)attached; }
  // The unit's own motor button and direction choice may be used ("User Set").
  virtual void OnDeprivationPanelControls(bool enabled) { (void)enabled; }
};
