// What a new main window starts with: the deprivation rules, the wake-off
// delay and the template of the annotation signal.
#pragma once

#include "scoring/ScoreRule.h"
#include "scoring/ScoreRuleSet.h"
#include "storage/edf/EDFSignal.h"

inline constexpr int kDefaultWakeOffDelay = 6;       // epochs
inline constexpr double kDefaultEpochLength = 10.0;  // seconds, until an experiment says otherwise
inline constexpr int kDefaultTtlPulseWidthMs = 1000;

// "No Signal", score 64: every channel's mean amplitude over the whole band
// lies strictly between 0 and 1 uV (channels 2, 0, 1 in that order).
ScoreRule MakeNoSignalRule();
// "EEG1 Delta" and "EEG2 Delta", score 6 "sleep": that channel's delta band
// and the EMG's 50-150 Hz band both below 25 uV.
ScoreRule MakeDeltaRule(int eegChannel);

// The rules, the first rule, enabled without the schedule, default score
// "wake" and the hold of `wakeOffDelay` epochs of `epochLength` seconds.
void ApplyDefaultRules(ScoreRuleSet& rules, int wakeOffDelay = kDefaultWakeOffDelay,
                       double epochLength = kDefaultEpochLength);

// The wake-off hold in whole seconds: the delay in epochs times the epoch
// length. A delay of 0 holds for one epoch, so the output still follows each
// epoch's decision instead of never switching on.
int WakeOffHoldSeconds(int wakeOffDelay, double epochLength);

// The "EDF Annotations" signal before a unit is known: transducer
// "Ombrix 5730", 400 samples per record.
EDFSignal MakeAnnotationSignalTemplate();
