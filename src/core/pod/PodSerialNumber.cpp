#include "core/pod/PodSerialNumber.h"

#include <memory>
#include <string>

#include "core/io/FTDI_IOConnection.h"

bool ProgramPodSerialNumber(IOConnection* connection, int serialNumber) {
  if (!connection) return false;
  std::unique_ptr<IOConnectionSettings> settings = connection->GetSettings();
  if (!settings || settings->GetType() != kFtdiConnectionType) return false;
  auto* ftdi = dynamic_cast<FTDI_IOConnection*>(connection);
  if (!ftdi) return false;
  jex::ftdi::ProgramData image;
  if (ftdi->ReadEEPROM(&image) != jex::ftdi::kOk) return false;
  image.serialNumber = std::to_string(serialNumber);
  return ftdi->ProgramEEPROM(image) == jex::ftdi::kOk;
}
