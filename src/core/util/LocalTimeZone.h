// The local time zone as the devices' clocks and the time formats need it.
// Both follow the TZ environment variable through the C library.
#pragma once

#include <ctime>

// The local standard-time offset east of UTC in whole hours, truncated toward
// zero (India's +5:30 gives 5); the daylight-saving hour is taken off, so
// Central European time gives 1 in winter and in summer, US Eastern -5.
int GetLocalUtcOffsetHours();
int GetLocalUtcOffsetHoursAt(std::time_t when);

// True when daylight-saving time is in force at that local time.
bool IsDaylightSavingNow();
bool IsDaylightSavingAt(std::time_t when);
