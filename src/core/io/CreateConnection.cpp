/*
 * Turns a settings type code into a new connection of that kind, passing the same settings pointer
 * on to its constructor.
 */
#include "core/io/CreateConnection.h"

#include "core/io/FTDI_IOConnection.h"
#include "core/io/SerialIOConnection.h"
#include "core/io/UDPIOConnection.h"
#include "core/io/wxSocketIOConnection.h"

std::unique_ptr<IOConnection> CreateConnection(const IOConnectionSettings* settings) {
  if (!settings) return nullptr;
  switch (settings->GetType()) {
    case kFtdiConnectionType: return std::make_unique<FTDI_IOConnection>(settings);
    case kSerialConnectionType: return std::make_unique<SerialIOConnection>(settings);
    case kSocketConnectionType: return std::make_unique<wxSocketIOConnection>(settings);
    case kUdpConnectionType: return std::make_unique<UDPIOConnection>(settings);
    // Any other code gives null, just as null settings do.
    default: return nullptr;
  }
}
