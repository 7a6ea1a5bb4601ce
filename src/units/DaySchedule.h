// The deprivation unit's stand-alone weekly plan: for each day (0 Sunday to
// 6 Saturday) and each hour (0 midnight to 23), one byte: 0 off, otherwise
// 0x80 plus the motor speed in percent (0 to 100). The unit takes and gives
// the same bytes, one day at a time.
//
// Its file ("*.bin", by default "schedule.bin") holds exactly the 168 bytes,
// day 0 first and hour 0 first within a day (byte 24 x day + hour), with no
// header.
#pragma once

#include <array>
#include <cstdint>
#include <string>

constexpr int kScheduleDays = 7;
constexpr int kScheduleHours = 24;
constexpr int kScheduleFileSize = kScheduleDays * kScheduleHours;
// What an hour switched on without a unit gets: on at 99 percent.
constexpr uint8_t kScheduleDefaultOn = 0xE3;

using DayScheduleRow = std::array<uint8_t, kScheduleHours>;

struct DaySchedule {
  std::array<DayScheduleRow, kScheduleDays> days{};

  DayScheduleRow& operator[](int day) { return days[static_cast<size_t>(day)]; }
  const DayScheduleRow& operator[](int day) const { return days[static_cast<size_t>(day)]; }
  bool operator==(const DaySchedule&) const = default;
};

// "Sunday" ... "Saturday"; empty for any other day.
std::string ScheduleDayName(int day);
// "12 A.M.", "1 A.M." ... "11 A.M.", "12 P.M.", "1 P.M." ... "11 P.M.".
std::string ScheduleHourLabel(int hour);

// 0, or 0x80 with a speed of at most 100.
bool IsValidScheduleByte(uint8_t value);
// The byte an hour gets when it is switched on: 0x80 plus the speed (at
// most 100).
uint8_t ScheduleOnByte(unsigned speedPercent);
// What a click on an hour does: on becomes off, off becomes `onByte`.
uint8_t ToggleScheduleByte(uint8_t current, uint8_t onByte);

// Writes the 168 bytes; false when the file cannot be written whole.
bool SaveDaySchedule(const std::string& path, const DaySchedule& schedule);
// Reads a file of exactly 168 valid bytes into `schedule`; anything else
// (missing, shorter, longer, a byte that is neither off nor on at 0-100)
// gives false and leaves `schedule` as it was.
bool LoadDaySchedule(const std::string& path, DaySchedule* schedule);
