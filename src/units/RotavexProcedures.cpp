#include "units/RotavexProcedures.h"

#include "core/pod/PodCancel.h"
#include "units/Rotavex.h"

RotavexMotorReading ReadRotavexMotor(Rotavex& unit) {
  RotavexMotorReading reading;
  uint16_t value = 0;
  if (unit.GetMotorSpeed(&value) == kPodOk) reading.speed = value;
  uint16_t base = 0, random = 0;
  if (unit.GetReverseParams(&base, &random) == kPodOk) {
    reading.reverseBase = base;
    reading.reverseRandom = random;
  }
  if (unit.GetMotorState(&value) == kPodOk) reading.motorState = value;
  unit.GetFirmwareVersion(&reading.major, &reading.minor, &reading.build);
  return reading;
}

int ReadRotavexSchedule(Rotavex& unit, DaySchedule* schedule) {
  int day = 0;
  while (day < kScheduleDays && unit.GetDaySchedule(static_cast<uint8_t>(day), &(*schedule)[day]) == kPodOk) ++day;
  return day;
}

RotavexSettingsReading ReadRotavexSettings(Rotavex& unit, const std::function<void(const std::string&)>& progress) {
  using Direction = RotavexSettingsReading::Direction;
  RotavexSettingsReading reading;
  progress("Reading the motor direction");
  bool randomReverse = false;
  if (unit.GetRandomReverse(&randomReverse) == kPodOk) {
    uint16_t direction = 0;
    if (randomReverse)
      reading.direction = Direction::kAuto;
    else if (unit.GetMotorDirection(&direction) == kPodOk)
      reading.direction = direction == 1 ? Direction::kClockwise : Direction::kCounterClockwise;
  }
  progress("Reading the mode");
  uint8_t mode = 0;
  if (unit.GetMode(&mode) == kPodOk) reading.mode = mode;
  progress("Reading the stand-alone schedule");
  reading.scheduleDays = ReadRotavexSchedule(unit, &reading.schedule);
  progress("Reading the motor");
  reading.motor = ReadRotavexMotor(unit);
  return reading;
}

RotavexDirectionSent SetRotavexDirection(Rotavex& unit, RotavexSettingsReading::Direction wanted,
                                         RotavexSettingsReading::Direction before) {
  using Direction = RotavexSettingsReading::Direction;
  if (wanted == Direction::kAuto) {
    const bool taken = unit.SetRandomReverse(true) == kPodOk;
    return {taken, taken ? Direction::kAuto : before};
  }
  const PodResult randomOff = unit.SetRandomReverse(false);
  bool randomReverse = before == Direction::kAuto;
  const PodResult asked = unit.GetRandomReverse(&randomReverse);
  if (randomOff == kPodOk && asked != kPodOk) randomReverse = false;
  const PodResult set = unit.SetMotorDirection(wanted == Direction::kClockwise ? 1 : 0);
  // The unit keeps the direction it last took or told.
  const uint16_t direction = unit.GetDirection();
  Direction holds = Direction::kUnknown;
  if (randomReverse)
    holds = Direction::kAuto;
  else if (direction == 1)
    holds = Direction::kClockwise;
  else if (direction == 0)
    holds = Direction::kCounterClockwise;
  return {set == kPodOk && holds == wanted, holds};
}

std::vector<int> SendRotavexSchedule(Rotavex& unit, const DaySchedule& schedule, int pauseMs,
                                     const std::function<void(int day)>& progress) {
  std::vector<int> refused;
  for (int day = 0; day < kScheduleDays; ++day) {
    progress(day);
    if (unit.SetDaySchedule(static_cast<uint8_t>(day), schedule[day]) != kPodOk) refused.push_back(day);
    PodPause(pauseMs);
  }
  return refused;
}
