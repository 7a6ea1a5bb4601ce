/*
 * Builds the run log's lines for experiments, baselines and playbacks as plain strings. No builder
 * writes anything: the caller makes a line and hands it to Write, which passes it to the shared
 * LogWriter. The start line reads the acquisition unit's kept configuration and connection, and a
 * null deprivation unit reads "none". The end lines add a motor-off part only when a report is
 * given.
 */
#include "app/gui/ExperimentRunLog.h"

#include <wx/string.h>

#include "app/engine/EndReports.h"
#include "app/engine/MotorModes.h"
#include "core/util/LogWriter.h"
#include "core/util/TextFormat.h"
#include "units/Rotavex.h"
#include "units/Tamsel1740.h"

namespace runlog {

namespace {

using jex::text::Format;

// A code past the end of kGainSteps reads "unknown" instead of indexing out of range. Otherwise
// the step is printed with %g, so a step of 2.0 gives "x2" and 0.5 gives "x0.5".
std::string GainStep(uint8_t code) {
  return code < Tamsel1740::kGainSteps.size() ? Format("x%g", Tamsel1740::kGainSteps[code]) : std::string("unknown");
}

}  // namespace

// Any mode other than the three known constants reads "unknown", so a bad value still gives a
// readable line.
const char* MotorModeName(int mode) {
  switch (mode) {
    case kMotorModeUserSet: return "User Set";
    case kMotorModeRuleTrigger: return "Rule Trigger";
    case kMotorModePcSchedule: return "PC Schedule";
    default: return "unknown";
  }
}

std::string ExperimentStarted(const std::string& file, const Tamsel1740& acquisition, const Rotavex* deprivation,
                              double epochLength, int motorMode, int wakeOffDelay, const std::string& video) {
  // The kept configuration is what the unit holds, not what the controls show. Its filter fields
  // are in hundredths of a hertz, so 4000 prints as "low-pass 40 Hz".
  const Tamsel1740::Configuration kept = acquisition.GetKeptConfiguration();
  return "Experiment started: file " + file + "; 5730 " + acquisition.GetConnectionDescription() + "; 5790 " +
         (deprivation ? deprivation->GetConnectionDescription() : std::string("none")) + "; " +
         std::to_string(kept.dataRate) + " Hz, " + Format("%g s epochs", epochLength) + ", EEG gain " +
         GainStep(kept.eegGain) + Format(" low-pass %g Hz", kept.eegFilter / 100.0) + ", EMG gain " +
         GainStep(kept.emgGain) + Format(" low-pass %g Hz", kept.emgFilter / 100.0) +
         Format(", preamplifier gain %g", acquisition.GetPreampGain()) + "; motor mode " + MotorModeName(motorMode) +
         ", wake-off delay " + std::to_string(wakeOffDelay) + " epochs; video " + (video.empty() ? "none" : video);
}

std::string RecordingOn() { return "Record: recording on"; }

std::string MotorModeChanged(int mode) { return std::string("Motor mode: ") + MotorModeName(mode); }

std::string BaselineApplied(const std::string& file, const BaselineThresholds& baseline) {
  // The first channel follows the colon after a single space, and each later one after ", ".
  // Values print to two decimals, so 12.345 gives "12.35 uV".
  std::string line = "Thresholds from the baseline " + file + ":";
  for (int c = 0; c < kBaselineChannels; ++c) {
    line += std::string(c ? ", " : " ") + kBaselineLabels[static_cast<size_t>(c)] +
            Format(" %.2f uV", baseline.thresholds[static_cast<size_t>(c)]);
  }
  return line;
}

std::string ExperimentEnded(const std::string& how, const std::optional<RecordedFile>& recording,
                            const std::optional<MotorOffReport>& motorOff) {
  // With no recording the line says "no experiment file". The "; " and motor-off text are added
  // only when a report is present.
  return "Experiment ended (" + how + "): " + (recording ? DescribeRecordedFile(*recording) : "no experiment file") +
         (motorOff ? "; " + DescribeMotorOff(*motorOff) : std::string());
}

std::string PlaybackStarted(const std::string& file, const std::string& video, const Rotavex* deprivation) {
  return "Playback started: file " + file + "; video " + (video.empty() ? std::string("none") : video) + "; 5790 " +
         (deprivation ? deprivation->GetConnectionDescription() + " driven from the recorded scores"
                      : std::string("none"));
}

std::string PlaybackEnded(const std::string& how, const std::string& file,
                          const std::optional<MotorOffReport>& motorOff) {
  return "Playback ended (" + how + "): " + file + (motorOff ? "; " + DescribeMotorOff(*motorOff) : std::string());
}

// A line goes into the log only through this call, because the builders above only return text.
void Write(const std::string& line) { LogWriter::Instance().WriteLogLineString(line); }

}  // namespace runlog
