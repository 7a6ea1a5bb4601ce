/*
 * Reads the serial number back from the device's FTDI connection settings, accepting only a mask
 * made wholly of decimal digits that fits in a long.
 */
#include "units/UnitSerialNumber.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/io/IOConnectionSettings.h"

bool ReadUnitSerialNumber(const PodDevice& device, long* serialNumber) {
  IOConnection* connection = device.GetConnection();
  if (!connection || !serialNumber) return false;
  std::unique_ptr<IOConnectionSettings> settings = connection->GetSettings();
  if (!settings || settings->GetType() != kFtdiConnectionType) return false;
  const auto* ftdi = dynamic_cast<const FTDI_ConnectionSettings*>(settings.get());
  if (!ftdi) return false;
  const std::string mask = ftdi->GetSerialMask();
  // Only digits pass, so strtol sees no sign, space or letter, and "12A" fails here instead of
  // giving 12.
  if (mask.empty() || mask.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(mask.c_str(), &end, 10);
  // ERANGE catches a digit string too long for a long. errno was cleared first so that an earlier
  // error is not taken for this one.
  if (errno == ERANGE || *end != '\0') return false;
  *serialNumber = value;
  return true;
}
