// The main window's window ids, texts and channel table. The ids are small
// numbers chosen for this window; the motor mode buttons' ids are the mode
// values themselves.
#pragma once

#include <array>
#include <wx/colour.h>

#include "app/engine/MotorModes.h"

namespace frame {

// Menu items and tool-bar tools (menu events).
inline constexpr int kOpenBaselineId = 2;
inline constexpr int kNewExperimentId = 4;
inline constexpr int kEndExperimentId = 5;
inline constexpr int kPlayBackId = 6;
inline constexpr int kExitId = 7;
inline constexpr int kRecordId = 8;
inline constexpr int kStopId = 9;
inline constexpr int kVideoPlayId = 10;
inline constexpr int kVideoPauseId = 11;
inline constexpr int kAboutId = 12;
inline constexpr int kLastCommandId = 13;  // menu ids 0 to 13 reach the frame's command handler

// Timers.
inline constexpr int kDisplayTimerId = 14;   // 500 ms: read-outs and plots
inline constexpr int kPlaybackTimerId = 15;  // 250 ms
inline constexpr int kDisplayPeriodMs = 500;
inline constexpr int kPlaybackPeriodMs = 250;

// Controls.
inline constexpr int kDipSwitchId = 17;
inline constexpr int kPulseEnableId = 19;
inline constexpr int kModeSelectorId = 21;
inline constexpr int kUserSetId = kMotorModeUserSet;          // 22
inline constexpr int kRuleTriggerId = kMotorModeRuleTrigger;  // 23
inline constexpr int kPcScheduleId = kMotorModePcSchedule;    // 24
inline constexpr int kListBoxId = 25;                         // accepted, no action
inline constexpr int kWakeOffSpinId = 26;

// The plots' zoom and scale tools on the tool bar act on all three plots.
inline constexpr int kFirstPlotToolId = 31485;
inline constexpr int kLastPlotToolId = 31497;

inline constexpr char kTitle[] = "JEX 5790 - Razoz Ivi: 1.10.2";
inline constexpr char kProgramName[] = "JEX 5790 - Razoz Ivi";
inline constexpr char kVersion[] = "1.10.2";
inline constexpr char kBuildDate[] = "Aug 18 2011";
inline constexpr char kBuildTime[] = "12:26:30";

inline constexpr char kNoSignalText[] = "No EEG Signal, Check Connections!";
inline constexpr char kNotRecordingText[] = "Not Recording";
// The sixth read-out pair is blank until the display timer writes it.
inline constexpr char kBlankReadout[] = "              ";  // 14 blanks

// The acquisition unit's channels as the plots show them.
struct ChannelLook {
  const char* name;
  unsigned char red, green, blue;
  wxColour Colour() const { return wxColour(red, green, blue); }
};
inline constexpr int kChannelCount = 3;
inline constexpr std::array<ChannelLook, kChannelCount> kChannels = {{
    {"EEG1", 0, 0, 200},
    {"EEG2", 200, 0, 0},
    {"EMG", 0, 200, 0},
}};

// The PC schedule's actions, in code order 0, 1, 2.
inline constexpr std::array<const char*, 3> kScheduleActions = {"Use Rules", "On", "Off"};

// Points each epoch line holds before the first experiment says how many an epoch has.
inline constexpr unsigned kDefaultEpochPoints = 20000;

}  // namespace frame
