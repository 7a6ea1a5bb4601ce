#include "core/io/CreateConnection.h"

#include "core/io/FTDI_IOConnection.h"
#include "core/io/SerialIOConnection.h"
#include "core/io/UDPIOConnection.h"
#include "core/io/wxSocketIOConnection.h"

IOConnection* CreateConnection(const IOConnectionSettings* settings) {
  if (!settings) return nullptr;
  switch (settings->GetType()) {
    case kFtdiConnectionType: return new FTDI_IOConnection(settings);
    case kSerialConnectionType: return new SerialIOConnection(settings);
    case kSocketConnectionType: return new wxSocketIOConnection(settings);
    case kUdpConnectionType: return new UDPIOConnection(settings);
    default: return nullptr;
  }
}
