// A pod's USB serial number: written into the EEPROM of its FTDI chip, and
// read back from the settings its connection was opened with.
#pragma once

#include <cstdint>

#include "core/io/IOConnection.h"

// Reads the EEPROM of the FTDI device behind the connection, replaces the
// serial number with the number in decimal ("%d") and writes the record
// back, so that the chip's vendor and product ids, texts and power settings
// stay as they are. False without a connection, for a connection that is not
// an FTDI one (type code 1), or when the chip fails to read or write.
bool ProgramPodSerialNumber(IOConnection* connection, uint32_t serialNumber);

// The serial number the device was opened with, from the serial-number mask
// of its FTDI connection's settings (a device opened from the FTDI list
// carries its own there). False without a connection, for a connection that
// keeps no settings or is not an FTDI one, and for a mask that is not a whole
// decimal number of 32 bits (such as "*", "EMU0001", "12A" or "4294967296"):
// such a serial number is reported as unreadable rather than read as 0 or as
// its leading digits.
bool ReadPodSerialNumber(IOConnection* connection, uint32_t* serialNumber);
