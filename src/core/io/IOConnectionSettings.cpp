/*
 * Each constructor passes its type code and a fixed name to the base and stores the other fields
 * as given, with no checks. GetDescription builds its text from those fields.
 */
#include "core/io/IOConnectionSettings.h"

FTDI_ConnectionSettings::FTDI_ConnectionSettings(const std::string& descriptionMask, const std::string& serialMask,
                                                 int32_t baudRate, uint16_t flowControl)
    : IOConnectionSettings(kFtdiConnectionType, "FTDI USB Device"),
      descriptionMask_(descriptionMask),
      serialMask_(serialMask),
      baudRate_(baudRate),
      flowControl_(flowControl) {}

// For example, masks "Dev*" and "A1?" give "Dev* - A1?".
std::string FTDI_ConnectionSettings::GetDescription() const { return descriptionMask_ + " - " + serialMask_; }

// The initializers follow the field order, stopBits before byteSize, while the parameters list
// byteSize first; each value still goes to the field of the same name.
SerialIOConnectionSettings::SerialIOConnectionSettings(const std::string& portName_, int32_t baudRate_,
                                                       uint8_t byteSize_, uint8_t stopBits_, uint8_t parity_,
                                                       uint8_t flowControl_, int32_t readTimeout_)
    : IOConnectionSettings(kSerialConnectionType, "Serial Port"),
      portName(portName_),
      baudRate(baudRate_),
      stopBits(stopBits_),
      byteSize(byteSize_),
      parity(parity_),
      flowControl(flowControl_),
      readTimeout(readTimeout_) {}

wxSocketIOConnectionSettings::wxSocketIOConnectionSettings(const std::string& host_, uint16_t port_)
    : IOConnectionSettings(kSocketConnectionType, "wxSocket"), host(host_), port(port_) {}

std::string wxSocketIOConnectionSettings::GetDescription() const {
  return "TCP/IP " + host + " " + std::to_string(port);
}

// A castType outside 0 to 2 is stored as given; only UdpCastTypeName shows it as invalid.
UDPIOConnectionSettings::UDPIOConnectionSettings(const std::string& address_, uint16_t port_, int32_t castType_,
                                                 uint32_t secondAddress_, bool bind_)
    : IOConnectionSettings(kUdpConnectionType, "UDP Connection"),
      address(address_),
      port(port_),
      castType(castType_),
      secondAddress(secondAddress_),
      bind(bind_) {}

std::string UDPIOConnectionSettings::GetDescription() const { return "UDP/IP " + address + " " + std::to_string(port); }

std::string UdpCastTypeName(int32_t castType) {
  switch (castType) {
    case kUdpUnicast: return "Unicast";
    case kUdpBroadcast: return "Broadcast";
    case kUdpMulticast: return "Multicast";
    // For example, code 7 gives "Invalid Type #7" and code -1 gives "Invalid Type #-1".
    default: return "Invalid Type #" + std::to_string(castType);
  }
}
