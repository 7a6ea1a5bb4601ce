// Writing a pod's USB serial number into the EEPROM of its FTDI chip.
#pragma once

#include "core/io/IOConnection.h"

// Reads the EEPROM of the FTDI device behind the connection, replaces the
// serial number with the number in decimal ("%d") and writes the record
// back, so that the chip's vendor and product ids, texts and power settings
// stay as they are. False without a connection, for a connection that is not
// an FTDI one (type code 1), or when the chip fails to read or write.
bool ProgramPodSerialNumber(IOConnection* connection, int serialNumber);
