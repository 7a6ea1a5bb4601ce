// What each backend of the FTDI layer provides: its attached devices, each
// with a way to open it, and the open device's calls.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ftdi/EmulatedDevices.h"
#include "platform/ftdi/FtdiDevices.h"

namespace jex::ftdi {

class OpenDevice {
 public:
  virtual ~OpenDevice() = default;
  // After a successful Close the object is deleted.
  virtual Status Close() = 0;
  virtual Status GetQueueStatus(uint32_t* bytesWaiting) = 0;
  virtual Status Read(uint8_t* buffer, uint32_t count, uint32_t* bytesRead) = 0;
  virtual Status Write(const uint8_t* buffer, uint32_t count, uint32_t* bytesWritten) = 0;
  virtual Status SetBaudRate(int baudRate) = 0;
  virtual Status SetDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity) = 0;
  virtual Status SetFlowControl(uint16_t flowControl, uint8_t xon, uint8_t xoff) = 0;
  virtual Status SetTimeouts(uint32_t readMilliseconds, uint32_t writeMilliseconds) = 0;
  virtual Status ReadEEPROM(ProgramData* data) = 0;
  virtual Status ProgramEEPROM(const ProgramData& data) = 0;
  // See jex::ftdi::WaitForInput and WakeInputWait; a device that cannot tell
  // when bytes come returns false at once.
  virtual bool WaitForInput(uint32_t milliseconds) {
    (void)milliseconds;
    return false;
  }
  virtual void WakeInputWait() {}
};

struct ListedDevice {
  DeviceInfo info;
  std::function<Status(std::unique_ptr<OpenDevice>*)> open;
};

// Appends the attached devices of each backend. Never fails: a backend that
// cannot look (no USB access) simply has no devices.
void ListRealDevices(std::vector<ListedDevice>* devices);
void ListEmulatedDevices(std::vector<ListedDevice>* devices);

// Fault injection for the list calls (emulated backend): the status a list
// call must fail with now, or kOk.
Status TakeListFailure(emulation::ListCall call);

}  // namespace jex::ftdi
