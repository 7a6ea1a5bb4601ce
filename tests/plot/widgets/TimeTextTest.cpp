// The texts of the nine time display modes.
#include <gtest/gtest.h>

#include "plot/widgets/TimeText.h"
#include "support/ScopedTimeZone.h"

namespace {

// One table row: a label printed on failure, the display mode, the offset from the reference, and
// the expected text.
struct Row {
  const char* what;
  unsigned mode;
  double offset;  // time = reference + offset seconds
  const char* text;
};

TEST(TimeTextTest, ElapsedModes) {
  const cpHighTime reference(1000000, 0.0);
  // For the first row, 93784.5 s is 86400 + 7200 + 180 + 4.5, so the row reads one day, two hours,
  // three minutes and 4.5 seconds. Other rows pin rounding: 59.9996 rounds up and carries into the
  // minutes, and -0.0004 rounds to zero and loses its sign.
  const Row rows[] = {
      {"days", kTimeModeDays, 93784.5, "01:02:03:04.500"},
      {"days, before the reference", kTimeModeDays, -90, "-00:00:01:30.000"},
      {"days, equal times carry no sign", kTimeModeDays, 0, "00:00:00:00.000"},
      {"days, a fraction near a second carries", kTimeModeDays, 59.9996, "00:00:01:00.000"},
      {"days, more than 99", kTimeModeDays, 123 * 86400.0 + 1, "123:00:00:01.000"},
      {"seconds", kTimeModeSeconds, 12.3456, "12.346"},
      {"seconds carry", kTimeModeSeconds, 0.9996, "1.000"},
      {"seconds before the reference", kTimeModeSeconds, -1.25, "-1.250"},
      {"seconds, just before", kTimeModeSeconds, -0.0004, "0.000"},
      {"milliseconds round the fraction up", kTimeModeMilliseconds, 1.0001, "1001"},
      {"milliseconds before the reference", kTimeModeMilliseconds, -1.25, "-1250"},
      {"milliseconds beyond 32 bits", kTimeModeMilliseconds, 5e6, "5000000000"},
      {"minutes", kTimeModeMinutes, 90, "1.50"},
      {"minutes before", kTimeModeMinutes, -90, "-1.50"},
      {"hours", kTimeModeHours, 5400, "1.50"},
  };
  for (const Row& r : rows) {
    TimeTextSettings settings;
    settings.mode = r.mode;
    settings.reference = reference;
    EXPECT_EQ(FormatTimeText(reference + r.offset, settings), r.text) << r.what;
  }
}

TEST(TimeTextTest, StampAndCalendarModes) {
  // EST5 is five hours behind UTC with no summer time, so local mode shows 07:00 for noon UTC.
  jex::test::ScopedTimeZone zone("EST5");
  TimeTextSettings settings;
  settings.format = "%Y-%m-%d %H:%M:%S";
  // The second argument is a fraction added to the whole seconds; cpHighTime(-2, 0.75) is -1.25 s,
  // as the stamp check below shows.
  const cpHighTime noonUtc(12 * 3600, 0.5);

  settings.mode = kTimeModeStamp;
  EXPECT_EQ(FormatTimeText(noonUtc, settings), "43200.500");
  EXPECT_EQ(FormatTimeText(cpHighTime(-2, 0.75), settings), "-1.250");
  settings.mode = kTimeModeGmt;
  EXPECT_EQ(FormatTimeText(noonUtc, settings), "1970-01-01 12:00:00");
  settings.mode = kTimeModeLocal;
  EXPECT_EQ(FormatTimeText(noonUtc, settings), "1970-01-01 07:00:00");
  settings.mode = kTimeModeZone;
  settings.zoneHours = -5;
  settings.daylightSaving = true;
  // Zone mode ignores the process zone: -5 hours plus one for daylight saving turns 12:00 UTC into
  // 08:00.
  EXPECT_EQ(FormatTimeText(noonUtc, settings), "1970-01-01 08:00:00");
}

TEST(TimeTextTest, FailedConversionsAndUnknownModesSayDisplayError) {
  TimeTextSettings settings;
  const cpHighTime farAway(int64_t{1} << 60, 0.0);  // a year beyond what struct tm holds
  for (unsigned mode : {kTimeModeGmt, kTimeModeLocal, kTimeModeZone}) {
    settings.mode = mode;
    EXPECT_EQ(FormatTimeText(farAway, settings), "Display Error") << mode;
  }
  settings.mode = kTimeModeGmt;
  settings.format = "";
  // An empty format writes zero characters, which counts as a failure rather than yielding empty
  // text.
  EXPECT_EQ(FormatTimeText(cpHighTime(0, 0.0), settings), "Display Error");  // nothing written
  // kTimeModeCount is one past the last mode, so it is not a mode at all.
  settings.mode = kTimeModeCount;
  EXPECT_EQ(FormatTimeText(cpHighTime(0, 0.0), settings), "Display Error");
}

}  // namespace
