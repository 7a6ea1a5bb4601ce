/*
 * Names the schedule's days and hours, checks and builds its hour bytes, and saves and loads its
 * 168-byte file. Loading checks every byte before storing any, so a bad file leaves the schedule
 * unchanged.
 */
#include "units/DaySchedule.h"

#include <cstdio>
#include <memory>

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

constexpr uint8_t kOnBit = 0x80;
constexpr unsigned kMaxSpeed = 100;

}  // namespace

std::string ScheduleDayName(int day) {
  static const char* const kNames[kScheduleDays] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                    "Thursday", "Friday", "Saturday"};
  return day >= 0 && day < kScheduleDays ? kNames[day] : "";
}

std::string ScheduleHourLabel(int hour) {
  // Hour 0 gives "12 A.M.", 12 gives "12 P.M." and 13 gives "1 P.M.".
  const int twelve = hour % 12 == 0 ? 12 : hour % 12;
  return std::to_string(twelve) + (hour < 12 ? " A.M." : " P.M.");
}

// For example, 0xE4 (on at 100 percent) and 0x80 (on at speed 0) pass; 0xE5 and 0x05 fail.
bool IsValidScheduleByte(uint8_t value) { return value == 0 || (value & kOnBit && (value & 0x7F) <= kMaxSpeed); }

uint8_t ScheduleOnByte(unsigned speedPercent) {
  // Speeds over 100 are clamped, so 150 gives 0xE4.
  return static_cast<uint8_t>(kOnBit | (speedPercent > kMaxSpeed ? kMaxSpeed : speedPercent));
}

uint8_t ToggleScheduleByte(uint8_t current, uint8_t onByte) { return current != 0 ? 0 : onByte; }

bool SaveDaySchedule(const std::string& path, const DaySchedule& schedule) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  for (const DayScheduleRow& row : schedule.days)
    if (std::fwrite(row.data(), 1, row.size(), file.get()) != row.size()) return false;
  // The file is released from the guard so that fclose's result can be checked, since buffered
  // bytes may fail to reach the file only at close.
  return std::fclose(file.release()) == 0;
}

bool LoadDaySchedule(const std::string& path, DaySchedule* schedule) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  // One byte more than a schedule holds tells a longer file apart.
  uint8_t bytes[kScheduleFileSize + 1];
  // A shorter file reads fewer bytes and a longer one reads 169; both are refused.
  if (std::fread(bytes, 1, sizeof bytes, file.get()) != static_cast<size_t>(kScheduleFileSize)) return false;
  for (int i = 0; i < kScheduleFileSize; ++i)
    if (!IsValidScheduleByte(bytes[i])) return false;
  for (int day = 0; day < kScheduleDays; ++day)
    for (int hour = 0; hour < kScheduleHours; ++hour)
      (*schedule)[day][static_cast<size_t>(hour)] = bytes[day * kScheduleHours + hour];
  return true;
}
