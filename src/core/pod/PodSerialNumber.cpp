/*
 * Writes a pod's serial number into its FTDI chip's EEPROM by reading the stored record, replacing
 * only the serial text and programming the record back. It reads the number from the serial mask
 * of the connection's settings.
 */
#include "core/pod/PodSerialNumber.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/io/FTDI_IOConnection.h"

bool ProgramPodSerialNumber(IOConnection* connection, uint32_t serialNumber) {
  if (!connection) return false;
  std::unique_ptr<IOConnectionSettings> settings = connection->GetSettings();
  if (!settings || settings->GetType() != kFtdiConnectionType) return false;
  // The settings type is checked first; the cast then confirms that the connection object itself
  // is an FTDI one.
  auto* ftdi = dynamic_cast<FTDI_IOConnection*>(connection);
  if (!ftdi) return false;
  jex::ftdi::ProgramData image;
  if (ftdi->ReadEEPROM(&image) != jex::ftdi::kOk) return false;
  image.serialNumber = std::to_string(serialNumber);
  return ftdi->ProgramEEPROM(image) == jex::ftdi::kOk;
}

bool ReadPodSerialNumber(IOConnection* connection, uint32_t* serialNumber) {
  if (!connection || !serialNumber) return false;
  std::unique_ptr<IOConnectionSettings> settings = connection->GetSettings();
  if (!settings || settings->GetType() != kFtdiConnectionType) return false;
  const auto* ftdi = dynamic_cast<const FTDI_ConnectionSettings*>(settings.get());
  if (!ftdi) return false;
  const std::string mask = ftdi->GetSerialMask();
  // Allowing at most ten digits keeps strtoull in range: ten digits can reach 9999999999, which
  // the UINT32_MAX check rejects.
  if (mask.empty() || mask.size() > 10 || mask.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(mask.c_str(), &end, 10);
  if (errno == ERANGE || *end != '\0' || value > UINT32_MAX) return false;
  *serialNumber = static_cast<uint32_t>(value);
  return true;
}
