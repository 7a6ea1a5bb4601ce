// Our own small layer over FTDI USB serial converters: list the attached
// devices, open one by its place in the list, read, write, set its line and
// program its EEPROM. Real devices come from libftdi1, emulated ones from the
// emulated backend (EmulatedDevices.h); both appear in one list, real first.
//
// Every call returns a status (see the constants below; kOk is success and
// nothing is logged here); so do the emulated devices' own calls. Only the
// start-up choice of emulated kinds (EmulatedKinds.h), which reads what a
// user typed, answers true or false with the problem as text.
//
// Calls on one handle must not run at the same time on two threads; the
// connection that owns a handle serialises them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jex::ftdi {

using Status = int;
constexpr Status kOk = 0;
constexpr Status kInvalidHandle = 1;
constexpr Status kDeviceNotFound = 2;
constexpr Status kDeviceNotOpened = 3;
constexpr Status kIoError = 4;
constexpr Status kInsufficientResources = 5;
constexpr Status kInvalidParameter = 6;
constexpr Status kInvalidBaudRate = 7;
constexpr Status kDeviceNotOpenedForErase = 8;
constexpr Status kDeviceNotOpenedForWrite = 9;
constexpr Status kFailedToWriteDevice = 10;
constexpr Status kEepromReadFailed = 11;
constexpr Status kEepromWriteFailed = 12;
constexpr Status kEepromEraseFailed = 13;
constexpr Status kEepromNotPresent = 14;
constexpr Status kEepromNotProgrammed = 15;
constexpr Status kInvalidArgs = 16;
constexpr Status kNotSupported = 17;
constexpr Status kOtherError = 18;

constexpr uint16_t kFtdiVendorId = 0x0403;

// Bit 0 of DeviceInfo::flags: some connection has the device open.
constexpr uint32_t kFlagOpened = 0x1;

struct DeviceInfo {
  uint32_t flags = 0;
  uint32_t id = 0;        // vendor id << 16 | product id
  uint32_t location = 0;  // bus << 8 | address for real devices, 0 for emulated ones
  std::string serialNumber;
  std::string description;
  bool emulated = false;
};

// Line codes. Stop bits: 1 one, 2 two. Parity: 0 none, 1 odd, 2 even, 3 mark, 4 space.
constexpr uint8_t kStopBits1 = 1;
constexpr uint8_t kStopBits2 = 2;
constexpr uint8_t kParityNone = 0;
constexpr uint8_t kParityOdd = 1;
constexpr uint8_t kParityEven = 2;
constexpr uint8_t kParityMark = 3;
constexpr uint8_t kParitySpace = 4;

// Flow-control codes.
constexpr uint16_t kFlowNone = 0x0000;
constexpr uint16_t kFlowRtsCts = 0x0100;
constexpr uint16_t kFlowDtrDsr = 0x0200;
constexpr uint16_t kFlowXonXoff = 0x0400;

// The EEPROM settings a program or read-back carries.
struct ProgramData {
  uint32_t signature1 = 0x00000000;
  uint32_t signature2 = 0xFFFFFFFF;
  uint32_t version = 1;
  uint16_t vendorId = kFtdiVendorId;
  uint16_t productId = 0x6001;
  std::string manufacturer;
  std::string manufacturerId;
  std::string description;
  std::string serialNumber;
  uint16_t maxPower = 100;  // milliamperes
  uint16_t pnp = 1;
  uint16_t selfPowered = 0;
  uint16_t remoteWakeup = 0;
  uint8_t rev4 = 1;
  uint8_t isoIn = 0;
  uint8_t isoOut = 0;
  uint8_t pullDownEnable = 0;
  uint8_t serNumEnable = 1;
  uint8_t usbVersionEnable = 0;
  uint16_t usbVersion = 0x0200;
  bool operator==(const ProgramData&) const = default;
};

struct DeviceHandle;
using Handle = DeviceHandle*;

// Builds the list of attached devices and gives its length. The list stays
// until the next call and is what GetDeviceInfoList and Open(index) use.
Status CreateDeviceInfoList(uint32_t* count);
// The list made by the last CreateDeviceInfoList (made now if there is none).
Status GetDeviceInfoList(std::vector<DeviceInfo>* list);

// The older listing calls: the number of devices (a new list is made), and the
// description or serial number of the device at an index of that list.
Status ListDeviceCount(uint32_t* count);
Status ListDescription(uint32_t index, std::string* description);
Status ListSerialNumber(uint32_t index, std::string* serialNumber);

// Opens the device at an index of the current list.
Status Open(uint32_t index, Handle* handle);
// Closes and frees the handle; on failure the handle stays valid.
Status Close(Handle handle);

Status GetQueueStatus(Handle handle, uint32_t* bytesWaiting);
// Reads up to `count` bytes; waits at most the read time-out for them.
Status Read(Handle handle, uint8_t* buffer, uint32_t count, uint32_t* bytesRead);
Status Write(Handle handle, const uint8_t* buffer, uint32_t count, uint32_t* bytesWritten);
Status SetBaudRate(Handle handle, int baudRate);
Status SetDataCharacteristics(Handle handle, uint8_t wordLength, uint8_t stopBits, uint8_t parity);
Status SetFlowControl(Handle handle, uint16_t flowControl, uint8_t xon, uint8_t xoff);
Status SetTimeouts(Handle handle, uint32_t readMilliseconds, uint32_t writeMilliseconds);
Status ReadEEPROM(Handle handle, ProgramData* data);
Status ProgramEEPROM(Handle handle, const ProgramData& data);

// Waits up to `milliseconds` until bytes may be waiting, the device may have
// gone, or WakeInputWait; false at once when the device cannot tell (its user
// then polls GetQueueStatus). Unlike the other calls it may run while another
// thread uses the handle, but not while the handle is closed: end it with
// WakeInputWait and let it return first.
bool WaitForInput(Handle handle, uint32_t milliseconds);
// Ends a WaitForInput in progress on the handle, or else the next one.
void WakeInputWait(Handle handle);

// Real devices are listed unless switched off (tests that count devices do so).
void SetRealDevicesEnabled(bool enabled);
bool RealDevicesEnabled();

}  // namespace jex::ftdi
