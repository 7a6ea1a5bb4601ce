// Emulated FTDI devices, for tests and for trying the program without units.
// Each has a description, a serial number, an EEPROM image, an opened flag
// and a byte-stream peer behind it (a pod emulator, an echo, a test's own).
// A test can unplug and replug a device, make a call fail or make it slow,
// and read back the line settings the device was opened with.
//
// Emulated devices exist only when a program or test adds them; their
// description always ends in "(emulated)", so one never passes for a real unit.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/util/PlainMutex.h"
#include "platform/ftdi/FtdiDevices.h"

namespace jex::ftdi::emulation {

// What a peer uses to send bytes to the computer. Bytes sent while the device
// is not open at the peer's working rate are lost, as on a real line.
class PeerLink {
 public:
  virtual ~PeerLink() = default;
  virtual void SendToHost(const uint8_t* data, size_t size) = 0;
  // The device is plugged in and open at the peer's working rate.
  virtual bool IsListening() const = 0;
};

// The far end of an emulated device. Its calls arrive one at a time, never
// with the device's own lock held, so a peer may answer from inside them
// (SendToHost). From inside a call a peer must not open, close, reconfigure,
// unplug or write to its own device: the next call waits for this one.
class EmulatedPeer {
 public:
  virtual ~EmulatedPeer() = default;
  // The baud rate the peer works at; 0 hears every rate.
  virtual int GetWorkingBaudRate() const { return 0; }
  // The link stays usable until OnDetached (lock the weak pointer per use).
  virtual void OnAttached(std::weak_ptr<PeerLink> link) { (void)link; }
  virtual void OnDetached() {}
  // Bytes the computer wrote while the peer was listening.
  virtual void OnReceived(const uint8_t* data, size_t size) = 0;
  // The device was opened at the working rate (true), or closed, unplugged or
  // switched to another rate (false).
  virtual void OnListeningChanged(bool listening) { (void)listening; }
};

// The line settings the device was opened with, as the program set them.
struct LineSettings {
  int baudRate = 9600;
  uint8_t wordLength = 8;
  uint8_t stopBits = kStopBits1;
  uint8_t parity = kParityNone;
  uint16_t flowControl = kFlowNone;
  uint8_t xon = 0x11;
  uint8_t xoff = 0x13;
  uint32_t readTimeout = 0;
  uint32_t writeTimeout = 0;
  bool operator==(const LineSettings&) const = default;
};

// The calls of an open device that a test can make fail.
enum class Call {
  kOpen,
  kClose,
  kGetQueueStatus,
  kRead,
  kWrite,
  kSetBaudRate,
  kSetDataCharacteristics,
  kSetFlowControl,
  kSetTimeouts,
  kReadEEPROM,
  kProgramEEPROM,
};

class EmulatedDevice : public PeerLink, public std::enable_shared_from_this<EmulatedDevice> {
 public:
  EmulatedDevice(const std::string& description, const std::string& serialNumber, std::shared_ptr<EmulatedPeer> peer,
                 uint16_t productId);
  ~EmulatedDevice() override;
  EmulatedDevice(const EmulatedDevice&) = delete;
  EmulatedDevice& operator=(const EmulatedDevice&) = delete;

  // As listed: from the EEPROM image, with " (emulated)" added when missing.
  std::string GetDescription() const;
  std::string GetSerialNumber() const;
  ProgramData GetEeprom() const;
  void SetEeprom(const ProgramData& image);
  std::shared_ptr<EmulatedPeer> GetPeer() const { return peer_; }

  bool IsPlugged() const;
  bool IsOpen() const;
  // Pulling the cable: an open handle fails every call but Close from now on.
  void Unplug();
  void Replug();

  LineSettings GetLineSettings() const;

  // The call fails with `status` for the next `times` calls (-1: until cleared).
  void FailCall(Call call, Status status, int times = -1);
  void ClearFailures();
  // Every call of an open handle takes this long first.
  void SetCallDelay(int milliseconds);

  // PeerLink
  void SendToHost(const uint8_t* data, size_t size) override;
  bool IsListening() const override;

  // Bytes waiting for the computer (for tests).
  size_t HostQueueSizeForTesting() const;
  // The number of the wait now in WaitForHost past its checks (waits are
  // counted from 1), or 0 when none: from the moment it is seen, only a wake
  // (bytes, a change, WakeHostWait) or its bound ends that wait (for tests).
  uint64_t HostWaitForTesting() const;

  // Used by the backend: open, the handle's calls and close.
  Status OpenSession(uint64_t* session);
  Status SessionCall(uint64_t session, Call call);  // the failure (or slowness) of one call
  Status CloseSession(uint64_t session);
  Status QueueStatus(uint64_t session, uint32_t* bytesWaiting);
  Status ReadHost(uint64_t session, uint8_t* buffer, uint32_t count, uint32_t* bytesRead);
  Status WriteDevice(uint64_t session, const uint8_t* buffer, uint32_t count, uint32_t* bytesWritten);
  Status ChangeLine(uint64_t session, const std::function<void(LineSettings&)>& change);
  // Counts the changes of the device (unplugged, replugged, opened, closed,
  // a failure or delay set up).
  uint64_t Changes() const;
  // Waits until bytes wait for the session, the device has changed since
  // the count `seen`, WakeHostWait, or the time is up. False at once while
  // input notification is off.
  bool WaitForHost(uint64_t session, uint64_t seen, uint32_t milliseconds);
  void WakeHostWait();
  void Attach();
  void Detach();

 private:
  bool ListeningLocked() const JEX_REQUIRES(lock_);
  bool SessionLiveLocked(uint64_t session) const JEX_REQUIRES(lock_);
  // Tells the peer when listening changed since `before`.
  void NotifyListening(bool before);
  // Ends the waits for the host's bytes: the device changed (lock held).
  void ChangedLocked() JEX_REQUIRES(lock_);

  mutable PlainMutex lock_;
  PlainMutex peerCalls_;  // one peer call at a time, in order
  const std::shared_ptr<EmulatedPeer> peer_;
  ProgramData eeprom_ JEX_GUARDED_BY(lock_);
  LineSettings line_ JEX_GUARDED_BY(lock_);
  bool plugged_ JEX_GUARDED_BY(lock_) = true;
  bool open_ JEX_GUARDED_BY(lock_) = false;
  uint64_t session_ JEX_GUARDED_BY(lock_) = 0;  // the open session; 0 when closed
  uint64_t nextSession_ JEX_GUARDED_BY(lock_) = 1;
  std::vector<uint8_t> toHost_ JEX_GUARDED_BY(lock_);
  size_t toHostPos_ JEX_GUARDED_BY(lock_) = 0;
  struct Failure {
    Call call;
    Status status;
    int times;
  };
  std::vector<Failure> failures_ JEX_GUARDED_BY(lock_);
  int delayMilliseconds_ JEX_GUARDED_BY(lock_) = 0;
  std::condition_variable hostWait_;            // with lock_'s native mutex
  uint64_t changes_ JEX_GUARDED_BY(lock_) = 0;  // counts ChangedLocked
  bool wakeHostWait_ JEX_GUARDED_BY(lock_) = false;
  int hostWaiters_ JEX_GUARDED_BY(lock_) = 0;        // readers inside WaitForHost
  uint64_t hostWaitsBegun_ JEX_GUARDED_BY(lock_) = 0;
};

// Adds a plugged-in device at the end of the emulated list.
std::shared_ptr<EmulatedDevice> AddDevice(const std::string& description, const std::string& serialNumber,
                                          std::shared_ptr<EmulatedPeer> peer, uint16_t productId = 0x6001);
// Removing is unplugging for good: open handles fail from then on.
void RemoveDevice(const std::shared_ptr<EmulatedDevice>& device);
void RemoveAllDevices();
std::vector<std::shared_ptr<EmulatedDevice>> Devices();

// Makes the list calls fail: CreateDeviceInfoList, GetDeviceInfoList, or the
// older listing calls (count, description, serial number).
enum class ListCall { kCreateDeviceInfoList, kGetDeviceInfoList, kListDevices };
void FailListCall(ListCall call, Status status, int times = 1);
void ClearListFailures();

// Whether open emulated devices tell the reader that bytes came (on by
// default); off, their readers look every millisecond, as a device kind that
// cannot tell does (benchmarks compare the two).
void SetInputNotification(bool on);
bool InputNotification();

// Appends " (emulated)" unless the text already ends in "(emulated)".
std::string EmulatedDescription(const std::string& description);

}  // namespace jex::ftdi::emulation
