// The sequences of waiting calls the deprivation unit's settings panel makes,
// as procedures for a worker thread: the window never waits for the unit.
// Each reads into a plain value that the window shows once it is done.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/pod/PodResult.h"
#include "units/DaySchedule.h"
#include "units/Rotavex.h"

// What the panel shows of the motor: speed, reverse times, motor state and
// firmware (0.0.0 when it cannot be read). Unset: the unit did not answer.
struct RotavexMotorReading {
  std::optional<uint16_t> speed;
  std::optional<uint16_t> reverseBase;
  std::optional<uint16_t> reverseRandom;
  std::optional<uint16_t> motorState;
  uint8_t major = 0;
  uint8_t minor = 0;
  uint16_t build = 0;
};

// "GetMotorSpeed" (the unit keeps it), "GetReverseParams", "GetMotorState"
// and the firmware version.
RotavexMotorReading ReadRotavexMotor(Rotavex& unit);

// Everything the panel reads when a unit is attached.
struct RotavexSettingsReading {
  enum class Direction { kUnknown, kAuto, kClockwise, kCounterClockwise };
  Direction direction = Direction::kUnknown;
  std::optional<uint8_t> mode;  // also kept in the unit
  DaySchedule schedule;         // the first scheduleDays days read
  int scheduleDays = 0;
  RotavexMotorReading motor;
};

// "GetRandomReverse", the direction when random reverse is off, "GetMode",
// the seven days of the schedule (stopping at the first one not delivered)
// and ReadRotavexMotor. `progress` hears what is being read.
RotavexSettingsReading ReadRotavexSettings(Rotavex& unit, const std::function<void(const std::string&)>& progress);

// The days of the schedule in order, stopping at the first not delivered;
// how many came (7: all).
int ReadRotavexSchedule(Rotavex& unit, DaySchedule* schedule);

// The direction the unit holds as the panel names it: "Auto" while random
// reverse is on, else the motor direction (1 clockwise, 0 counter-clockwise).
RotavexSettingsReading::Direction HeldDirection(const Rotavex::Held& held);

// "Auto": random reverse on. "Clockwise" or "Counter Clockwise": random
// reverse off, asked back, then the direction. Whether the unit holds the
// direction sent afterwards (as its record tells, Rotavex::GetHeld).
bool SetRotavexDirection(Rotavex& unit, RotavexSettingsReading::Direction wanted);

// What the unit can report of its settings, read back once it answers again
// after a silence: speed, mode, reverse times, direction (random reverse,
// then the motor direction while that is off) and, when asked, the motor
// state; only readings, in that order, each kept in the unit's record as it
// comes (Rotavex::GetHeld). It stops at the first reading not answered, and
// tells how far it came.
struct RotavexReadBack {
  enum Reading { kSpeed, kMode, kReverseTime, kDirection, kMotorState, kReadings };
  // How many readings were answered, in order, of how many were asked.
  int read = 0;
  int asked = 0;
  bool Complete() const { return read == asked; }
  bool Read(Reading reading) const { return reading < read; }
};
RotavexReadBack ReadBackRotavex(Rotavex& unit, bool motorState);

// The days of a plan sent that the unit did not answer, each in order.
struct RotavexScheduleSent {
  // Its answer did not come in time (or the wait was cut short): the unit
  // may take it still, or may have taken it.
  std::vector<int> notAnswered;
  // Refused, or never carried by the link: the unit did not take it.
  std::vector<int> notTaken;
};

// Sends the seven days with a pause after each (the unit stores each day
// before it takes the next); `progress` hears each day before it goes.
RotavexScheduleSent SendRotavexSchedule(Rotavex& unit, const DaySchedule& schedule, int pauseMs,
                                        const std::function<void(int day)>& progress);

// Reads each of `days` back ("GetDaySchedule"), in order, and tells which
// the unit holds as `schedule` has them; it stops at the first reading not
// answered (`complete` false then: the days after it stay unread).
struct RotavexScheduleReadBack {
  std::vector<int> held;
  std::vector<int> notHeld;
  bool complete = true;
};
RotavexScheduleReadBack ReadBackRotavexSchedule(Rotavex& unit, const std::vector<int>& days,
                                                const DaySchedule& schedule);
