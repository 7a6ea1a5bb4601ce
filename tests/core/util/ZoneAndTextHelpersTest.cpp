/*
 * Checks three helpers that depend on the process time zone or on plain text: packing a local date
 * and time into eight BCD bytes, reading the local standard UTC offset and daylight flag, and
 * splitting key=value text. Time cases set the zone through ScopedTimeZone with a POSIX TZ rule,
 * so results do not depend on the machine's own zone. Instants are built either as local
 * wall-clock times or as UTC, and that choice decides which zone an expectation is written in.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "core/util/BcdClock.h"
#include "core/util/KeyValueText.h"
#include "core/util/LocalTimeZone.h"
#include "support/ScopedTimeZone.h"

namespace {

using jex::test::ScopedTimeZone;

constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";
constexpr const char* kIndia = "IST-5:30";

std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // A tm_isdst of -1 lets mktime decide between summer and winter time, so the July case lands on
  // summer time without the test saying so.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

std::time_t Utc(int year, int month, int day, int hour) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  // timegm ignores TZ, so this instant is the same whichever zone is active.
  return timegm(&tm);
}

TEST(BcdClock, PacksLocalDateAndTime) {
  ScopedTimeZone zone(kBerlin);
  struct Case {
    std::time_t when;
    // Bytes are century, year, month, day, hour, minute, second and weekday counted from Sunday as
    // 0. For example, 2024 gives 0x20 then 0x24, and a Tuesday gives 0x02.
    uint8_t expected[8];
  } cases[] = {
      // Tuesday 5 March 2024, 09:07:45.
      {LocalTime(2024, 3, 5, 9, 7, 45), {0x20, 0x24, 0x03, 0x05, 0x09, 0x07, 0x45, 0x02}},
      // A Sunday in summer time, late evening.
      {LocalTime(2024, 7, 14, 23, 59, 58), {0x20, 0x24, 0x07, 0x14, 0x23, 0x59, 0x58, 0x00}},
      // Another century, a Friday.
      {LocalTime(1999, 12, 31, 0, 0, 1), {0x19, 0x99, 0x12, 0x31, 0x00, 0x00, 0x01, 0x05}},
  };
  for (const auto& c : cases) {
    uint8_t bcd[8] = {};
    ASSERT_TRUE(DateTimeToBcd(c.when, bcd));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(bcd[i], c.expected[i]) << "byte " << i << " of " << c.when;
  }
  // The same instant is a different local day in New York.
  ScopedTimeZone newYork(kNewYork);
  uint8_t bcd[8] = {};
  // 02:00 UTC on 5 March is 21:00 on Monday 4 March at UTC-5, hence day 0x04, hour 0x21 and
  // weekday 0x01.
  ASSERT_TRUE(DateTimeToBcd(Utc(2024, 3, 5, 2), bcd));
  EXPECT_EQ(bcd[3], 0x04);
  EXPECT_EQ(bcd[4], 0x21);
  EXPECT_EQ(bcd[7], 0x01);
}

TEST(LocalTimeZone, StandardOffsetInWholeHoursAndDaylightFlag) {
  struct Case {
    const char* tz;
    std::time_t when;
    int hours;
    bool daylight;
  } cases[] = {
      {kBerlin, Utc(2024, 1, 15, 12), 1, false},   {kBerlin, Utc(2024, 7, 15, 12), 1, true},
      {kNewYork, Utc(2024, 1, 15, 12), -5, false}, {kNewYork, Utc(2024, 7, 15, 12), -5, true},
      {kIndia, Utc(2024, 7, 15, 12), 5, false},  // half-hour zones truncate
      {"UTC0", Utc(2024, 7, 15, 12), 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tz);
    ScopedTimeZone zone(c.tz);
    // The offset leaves daylight saving out: Berlin in July still gives 1, with the daylight flag
    // set.
    EXPECT_EQ(GetLocalUtcOffsetHoursAt(c.when), c.hours);
    EXPECT_EQ(IsDaylightSavingAt(c.when), c.daylight);
  }
  ScopedTimeZone zone(kIndia);
  EXPECT_EQ(GetLocalUtcOffsetHours(), 5);
  EXPECT_FALSE(IsDaylightSavingNow());
}

TEST(KeyValueText, SplitsAtTheFirstEqualsSignAndTrimsRightEnds) {
  struct Case {
    const char* text;
    const char* key;
    const char* value;
  } cases[] = {
      {"Gain=5078", "Gain", "5078"},
      {"Filter=a=b", "Filter", "a=b"},
      {"Name  =  value  ", "Name", "  value"},
      {"  Lead=\tx\t", "  Lead", "\tx"},
      {"NoSeparator  ", "NoSeparator", ""},
      {"=only value", "", "only value"},
      {"key=", "key", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string key, value;
    // Only the first '=' splits, and only the right ends are trimmed: "Name  =  value  " gives
    // "Name" and "  value". With no '=', the whole right-trimmed text is the key.
    SplitKeyValue(c.text, key, value);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(value, c.value);
  }
  std::string key, value;
  SplitKeyValue(FormatKeyValue("Rate", "400"), key, value);
  EXPECT_EQ(FormatKeyValue("Rate", "400"), "Rate=400");
  EXPECT_EQ(key, "Rate");
  EXPECT_EQ(value, "400");
}

}  // namespace
