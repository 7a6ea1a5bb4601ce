// Reading a unit's USB serial number back from its FTDI connection.
#pragma once

#include "core/pod/PodDevice.h"

// The serial number the device was opened with, from the serial-number mask
// of its FTDI connection's settings (a device opened from the FTDI list
// carries its own there). False without a connection, for a connection that
// keeps no settings or is not an FTDI one, and for a mask that is not a whole
// decimal number (such as "*", "EMU0001" or "12A"): such a serial number is
// reported as unreadable rather than read as 0 or as its leading digits.
bool ReadUnitSerialNumber(const PodDevice& device, long* serialNumber);
