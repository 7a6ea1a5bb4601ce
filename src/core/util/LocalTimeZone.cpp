/*
 * Reads the local time zone with localtime_r after tzset, so a changed TZ is seen on every call. A
 * failed conversion gives offset 0 and no daylight saving.
 */
#include "core/util/LocalTimeZone.h"

namespace {

bool LocalAt(std::time_t when, std::tm* local) {
  tzset();
  return localtime_r(&when, local) != nullptr;
}

}  // namespace

int GetLocalUtcOffsetHoursAt(std::time_t when) {
  std::tm local{};
  if (!LocalAt(when, &local)) return 0;
  // The offset includes the daylight-saving shift; whole hours truncate toward zero.
  int hours = static_cast<int>(local.tm_gmtoff / 3600);
  // tm_gmtoff includes the daylight hour: Central European summer gives 2, and the hour taken off
  // leaves 1.
  if (local.tm_isdst > 0) hours -= 1;
  return hours;
}

int GetLocalUtcOffsetHours() { return GetLocalUtcOffsetHoursAt(std::time(nullptr)); }

bool IsDaylightSavingAt(std::time_t when) {
  std::tm local{};
  return LocalAt(when, &local) && local.tm_isdst == 1;
}

bool IsDaylightSavingNow() { return IsDaylightSavingAt(std::time(nullptr)); }
