// The line of text a time display shows for a time stamp, in one of nine
// modes: the raw stamp, the time of day (UTC, local or a chosen zone), or the
// time elapsed since a reference in milliseconds, seconds, minutes, hours or
// days.
#pragma once

#include <string>

#include "core/util/cpHighTime.h"

enum TimeDisplayMode : unsigned {
  kTimeModeStamp = 0,
  kTimeModeGmt = 1,
  kTimeModeLocal = 2,
  kTimeModeZone = 3,
  kTimeModeMilliseconds = 4,
  kTimeModeSeconds = 5,
  kTimeModeMinutes = 6,
  kTimeModeHours = 7,
  kTimeModeDays = 8,
};
inline constexpr unsigned kTimeModeCount = 9;

// Zone hours a display accepts (mode 3).
inline constexpr int kMinZoneHours = -12;
inline constexpr int kMaxZoneHours = 12;

struct TimeTextSettings {
  unsigned mode = kTimeModeDays;
  cpHighTime reference;          // origin of the elapsed modes
  int zoneHours = 0;             // mode 3: hours east of UTC
  bool daylightSaving = false;   // mode 3: one hour more
  std::string format = "%x %X";  // strftime format of modes 1 to 3
};

// The text shown; "Display Error" when a calendar conversion fails. The
// elapsed modes count from the reference; seconds and days round the signed
// difference to whole milliseconds before they print it, so a fraction near a
// whole second carries and a negative difference prints as one signed number.
std::string FormatTimeText(const cpHighTime& time, const TimeTextSettings& settings);
