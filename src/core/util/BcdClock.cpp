/*
 * Turns calendar fields into packed BCD, two decimal digits per byte, each field reduced modulo
 * 100.
 */
#include "core/util/BcdClock.h"

uint8_t ToPackedBcd(int value) {
  int v = value % 100;
  // In C++ % keeps the dividend's sign: -3 becomes 97, packed 0x97.
  if (v < 0) v += 100;
  return static_cast<uint8_t>(((v / 10) << 4) | (v % 10));
}

void CalendarToBcd(const std::tm& local, uint8_t bcd[8]) {
  const int year = local.tm_year + 1900;
  bcd[0] = ToPackedBcd(year / 100);
  bcd[1] = ToPackedBcd(year);
  bcd[2] = ToPackedBcd(local.tm_mon + 1);
  bcd[3] = ToPackedBcd(local.tm_mday);
  bcd[4] = ToPackedBcd(local.tm_hour);
  bcd[5] = ToPackedBcd(local.tm_min);
  bcd[6] = ToPackedBcd(local.tm_sec);
  bcd[7] = ToPackedBcd(local.tm_wday);
}

bool DateTimeToBcd(std::time_t when, uint8_t bcd[8]) {
  std::tm local{};
  // A null buffer fails before any conversion.
  if (!bcd || !localtime_r(&when, &local)) return false;
  CalendarToBcd(local, bcd);
  return true;
}
