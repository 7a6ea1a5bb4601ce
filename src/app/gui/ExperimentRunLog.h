// What the run log says of an experiment, so that a lab can reconstruct a
// day from the log alone: the start (file, units, settings), "Record", each
// change of the motor mode, thresholds set from a baseline, how the
// experiment ended, and each playback (which drives the 5790 too).
#pragma once

#include <optional>
#include <string>

#include "app/engine/BaselineThresholds.h"
#include "app/engine/EngineUnits.h"
#include "app/engine/RecordedFile.h"

class Rotavex;
class Tamsel1740;

namespace runlog {

// The name the mode selector gives a motor mode ("User Set", "Rule Trigger", "PC Schedule").
const char* MotorModeName(int mode);

// The line of a started experiment. `deprivation` may be null (none);
// `video` is the recording's file, or empty when there is none.
std::string ExperimentStarted(const std::string& file, const Tamsel1740& acquisition, const Rotavex* deprivation,
                              double epochLength, int motorMode, int wakeOffDelay, const std::string& video);
// "Record" switched on.
std::string RecordingOn();
std::string MotorModeChanged(int mode);
std::string BaselineApplied(const std::string& file, const BaselineThresholds& baseline);
// How it ended, what its recording holds, as the engine wrote it (none: the
// experiment had no file), and what the end left the 5790's motor at (none:
// no 5790).
std::string ExperimentEnded(const std::string& how, const std::optional<RecordedFile>& recording,
                            const std::optional<MotorOffReport>& motorOff);
// A playback that drives the 5790 (`deprivation` may be null: none) from
// the recorded scores; `video` is empty when it plays without one.
std::string PlaybackStarted(const std::string& file, const std::string& video, const Rotavex* deprivation);
// Its end, and what the end left the 5790's motor at (none: it drove none).
std::string PlaybackEnded(const std::string& how, const std::string& file,
                          const std::optional<MotorOffReport>& motorOff);

// Writes the line into the run log.
void Write(const std::string& line);

}  // namespace runlog
