/*
 * Builds the sensor prototype pod. Its constructor registers the command table with fixed ids 100
 * to 112, sets the type code and attaches no connection. Its destructor detaches whatever
 * connection is attached.
 */
#include "devices/preamp/ZENTH_POD.h"

#include <span>

namespace {

std::span<const PodCommand> CommandTable() {
  static const PodCommand table[] = {
      PodCommand("GetPortA", 100, "", "uint8 value"),
      PodCommand("GetPortB", 101, "", "uint8 value"),
      PodCommand("SetPortA", 102, "uint8 value", ""),
      PodCommand("SetPortB", 103, "uint8 value", ""),
      PodCommand("I2C_Write", 104, "uint8 port;uint8 value;uint8 flags", "uint8 ack"),
      PodCommand("I2C_Read", 105, "uint8 port;uint8 flags", "uint8 value"),
      PodCommand("SPI", 106, "uint8 write", "uint8 read"),
      PodCommand("SPI Write Reg", 107, "uint8 reg;uint8 value", ""),
      PodCommand("SPI Read Reg", 108, "uint8 reg", "uint8 value"),
      PodCommand("DISPLAY", 109, "uint8 pos;uint8 value;uint8 decimal", "uint8 value"),
      PodCommand("DISPLAY_RAW", 110, "uint8 inst;uint8 value", ""),
      PodCommand("TEMP", 111, "", "float temp"),
      PodCommand("HUMIDITY", 112, "", "float humidity"),
  };
  return table;
}

}  // namespace

ZENTH_POD::ZENTH_POD() : PodDevice("ZENTH 2", false) {
  AddCommands(CommandTable());
  SetDeviceType(kDeviceType);
  AttachConnection(nullptr);
}

// Detaching here runs before the base class's destructor, while the derived object is still
// intact.
ZENTH_POD::~ZENTH_POD() { DetachConnection(); }
