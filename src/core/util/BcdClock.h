// The deprivation unit's clock takes the date and time as eight packed-BCD
// bytes: century, year, month, day, hour, minute, second, weekday (0 Sunday).
#pragma once

#include <cstdint>
#include <ctime>

// Fills `bcd` from `when` taken in the local time zone. False (bytes left
// alone) when the time cannot be converted to local calendar time.
bool DateTimeToBcd(std::time_t when, uint8_t bcd[8]);

// The same from calendar fields already in local time (tm_year counts from
// 1900, tm_mon from 0, tm_wday 0 = Sunday).
void CalendarToBcd(const std::tm& local, uint8_t bcd[8]);

// One field as packed BCD of its value modulo 100 (45 -> 0x45).
uint8_t ToPackedBcd(int value);
