// A connection over an FTDI USB serial converter, found by wildcard masks
// over the devices' descriptions and serial numbers.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/io/IOConnection.h"
#include "core/util/PlainMutex.h"
#include "platform/ftdi/FtdiDevices.h"

class FTDI_IOConnection : public IOConnection {
 public:
  // Opens at once when given settings (of any kind: others fail).
  explicit FTDI_IOConnection(const IOConnectionSettings* settings = nullptr);
  ~FTDI_IOConnection() override;

  bool Open(const IOConnectionSettings* settings) override;
  bool IsConnected() override;
  uint32_t BytesAvailable() override;
  int16_t ReadByte() override;
  int Read(uint8_t* buffer, int count) override;
  bool IsOpen() override;
  bool WriteByte(uint8_t byte) override;
  int Write(const uint8_t* buffer, int count) override;
  bool Close() override;
  bool Reopen() override;
  // "FTDI [<description>:<serial>] Error #<code>: <text>", or "No Error".
  std::string GetErrorText() override;
  // The open device's wait for bytes (false when it cannot tell); with no
  // device open, until one is opened, a call fails or the bound passes.
  bool WaitForInput(std::chrono::milliseconds bound) override;
  void WakeInputWait() override;
  // The device's wait ends when it is unplugged, replugged or fails, opening
  // and closing end it, and so does an error of any call (a write on another
  // thread, say).
  bool TellsLinkChanges() const override { return true; }

  // Line settings of the open device; each returns the device status
  // (0 done; 1 with no open device).
  int SetBaudRate(int baudRate);
  int SetDataCharacteristics();              // 8 data bits, one stop bit, no parity
  int SetFlowControl(uint16_t flowControl);  // XON 0, XOFF 0xFF
  int SetTimeouts();                         // 2,000 ms read and write
  // The device's EEPROM: read it, or write a whole record (to change one
  // field, read, change and write back).
  int ReadEEPROM(jex::ftdi::ProgramData* data);
  int ProgramEEPROM(const jex::ftdi::ProgramData& data);

  // Appends settings (baud rate 9,600, flow control 0) for every attached
  // device that is not open and whose description matches the mask; returns
  // the number appended, or -1 when the device list cannot be read.
  static int ListDevices(std::vector<std::unique_ptr<FTDI_ConnectionSettings>>* devices,
                         const std::string& descriptionMask);

  // The process-wide lock around enumeration, open and close of FTDI devices;
  // always taken after a connection's own mutex.
  static cpMutex& ListMutex();

  static constexpr uint32_t kTimeoutMilliseconds = 2000;

  // For tests: a reader waits with no device open.
  bool IsWaitingClosedForTesting();

 private:
  // Runs the search; on success the handle is set.
  bool OpenByMasks(const std::string& descriptionMask, const std::string& serialMask);
  bool FindByInfoList(const std::string& descriptionMask, const std::string& serialMask);
  bool FindByOlderListing(const std::string& descriptionMask, const std::string& serialMask);
  // Closes the device without touching the kept settings; the status.
  int CloseHandle();
  // Sets the error (the caller holds the mutex) and ends the reader's wait
  // in progress, so that the reader reports it at once.
  int Fail(int status);
  // Wakes the reader's wait: the device was opened or closed.
  void LinkChanged();
  // Runs one call on the open device under the mutex; a failing call, or no
  // device, sets the error. The device status.
  template <typename Call>
  int OnDevice(Call call) {
    cpMutexLocker lock(mutex_);
    if (!handle_) return Fail(jex::ftdi::kInvalidHandle);
    int status = call(handle_);
    return status == jex::ftdi::kOk ? status : Fail(status);
  }

  jex::ftdi::Handle handle_ = nullptr;
  std::string descriptionText_;
  std::string serialText_;

  // The reader's wait: the handle it waits in (closing waits until it is
  // out), and a wake that has not yet ended a wait. Taken after the mutex.
  PlainMutex waitLock_;
  std::condition_variable_any waitChanged_;
  jex::ftdi::Handle waitingOn_ JEX_GUARDED_BY(waitLock_) = nullptr;
  bool wakePending_ JEX_GUARDED_BY(waitLock_) = false;
  bool waitingClosed_ JEX_GUARDED_BY(waitLock_) = false;  // the wait with no device open
};

// The text of a device status ("OK", "Invalid Handle", ...).
std::string FtdiStatusText(int status);
