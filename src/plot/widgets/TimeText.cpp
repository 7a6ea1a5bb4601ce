/*
 * Turns a time stamp and its display settings into the string shown. The calendar modes hand the
 * strftime format to cpHighTime's own formatters and take a non-positive return as failure. The
 * elapsed modes subtract the reference once up front and print that difference. The day mode uses
 * a local formatter that splits rounded milliseconds into days, hours, minutes, seconds and
 * milliseconds.
 */
#include "plot/widgets/TimeText.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kBufferSize = 1024;  // what cpHighTime's formatters write into

// The difference as a signed count of whole milliseconds, rounded to nearest.
int64_t RoundedMilliseconds(const cpHighTime& difference) {
  // Example: 2 seconds with fraction 0.9996 gives 2000 + 1000 = 3000 ms.
  return difference.GetSeconds() * 1000 + std::llround(difference.GetFraction() * 1000.0);
}

std::string Days(const cpHighTime& difference) {
  int64_t total = RoundedMilliseconds(difference);
  const char* sign = total < 0 ? "-" : "";
  // Negating total + 1 and adding one back keeps the most negative int64_t from overflowing.
  // Example: -90061001 ms prints as "-01:01:01:01.001".
  uint64_t ms = total < 0 ? static_cast<uint64_t>(-(total + 1)) + 1 : static_cast<uint64_t>(total);
  uint64_t days = ms / 86400000;
  ms %= 86400000;
  unsigned hours = static_cast<unsigned>(ms / 3600000);
  ms %= 3600000;
  unsigned minutes = static_cast<unsigned>(ms / 60000);
  ms %= 60000;
  char text[kBufferSize];
  std::snprintf(text, sizeof text, "%s%02" PRIu64 ":%02u:%02u:%02u.%03u", sign, days, hours, minutes,
                static_cast<unsigned>(ms / 1000), static_cast<unsigned>(ms % 1000));
  return text;
}

}  // namespace

std::string FormatTimeText(const cpHighTime& time, const TimeTextSettings& settings) {
  char text[kBufferSize] = "";
  const char* format = settings.format.c_str();
  const cpHighTime difference = time - settings.reference;
  switch (settings.mode) {
    case kTimeModeStamp: time.Format(text); return text;
    case kTimeModeGmt: return time.FormatUTC(text, format) > 0 ? text : "Display Error";
    case kTimeModeLocal: return time.FormatLocal(text, kBufferSize, format) > 0 ? text : "Display Error";
    case kTimeModeZone:
      return time.FormatWithOffset(settings.zoneHours, settings.daylightSaving, format, text) > 0 ? text
                                                                                                  : "Display Error";
    case kTimeModeMilliseconds: std::snprintf(text, sizeof text, "%" PRId64, difference.ToMilliseconds()); return text;
    case kTimeModeSeconds:
      difference.Format(text);  // rounded to whole milliseconds, signed
      return text;
    // Plain division of the seconds: a 90-second difference prints "1.50" in minutes.
    case kTimeModeMinutes: std::snprintf(text, sizeof text, "%0.2f", difference.ToDouble() / 60.0); return text;
    case kTimeModeHours: std::snprintf(text, sizeof text, "%0.2f", difference.ToDouble() / 3600.0); return text;
    case kTimeModeDays: return Days(difference);
    default: return "Display Error";
  }
}
