/*
 * Opens the first FTDI device that is not already open and whose description and serial number
 * match the masks, then sets its rate, data format, flow control and timeouts; any failing step
 * releases the device. Each operation holds the connection mutex. Enumeration, open and close also
 * take the process-wide ListMutex after it. Every failure goes through Fail, which records the
 * code and wakes the reader's wait. WaitForInput waits inside the driver without the mutex;
 * waitingOn_ marks the handle it waits in, so CloseHandle can wake it and wait until it leaves.
 * With no device open, the wait is on waitChanged_ until LinkChanged, an error or the bound.
 */
#include "core/io/FTDI_IOConnection.h"

#include "core/io/MaskMatch.h"

namespace ftdi = jex::ftdi;

namespace {

// Indexed by status code: FtdiStatusText maps code n to row n.
const char* const kStatusTexts[] = {
    "OK",
    "Invalid Handle",
    "Device Not Found",
    "Device Not Opened",
    "IO Error",
    "Insufficient Resources",
    "Invalid Parameter",
    "Invalid Baud Rate",
    "Device Not Opened for Erase",
    "Device Not Opened for Write",
    "Fail to Write Device",
    "EEPROM Read Failed",
    "EEPROM Write Failed",
    "EEPROM Erase Failed",
    "EEPROM Not Present",
    "EEPROM Not Programmed",
    "Invalid Arguments",
    "Not Supported",
    "Unknown Error",
};

constexpr uint8_t kXon = 0x00;
constexpr uint8_t kXoff = 0xFF;

}  // namespace

std::string FtdiStatusText(int status) {
  constexpr int kRows = static_cast<int>(sizeof kStatusTexts / sizeof kStatusTexts[0]);
  // There are 19 rows, so -1, or 19 and above, give "Unknown Error", the same text as row 18.
  if (status < 0 || status >= kRows) return "Unknown Error";
  return kStatusTexts[status];
}

cpMutex& FTDI_IOConnection::ListMutex() {
  // Made on first use and never destroyed, so it outlives every connection.
  static cpMutex* mutex = new cpMutex;
  return *mutex;
}

FTDI_IOConnection::FTDI_IOConnection(const IOConnectionSettings* settings) {
  // Creates the shared list mutex now, before Open takes it.
  ListMutex();
  if (settings) Open(settings);
}

FTDI_IOConnection::~FTDI_IOConnection() {
  // Holds the mutex so that an operation running on another thread finishes first; Close takes the
  // mutex again, which the re-entrant mutex allows.
  cpMutexLocker lock(mutex_);
  if (handle_) Close();
}

// Returns the status unchanged, so that callers such as OnDevice can return Fail(status) directly.
int FTDI_IOConnection::Fail(int status) {
  SetError(status);
  // A reader that is about to wait sees the error under the mutex first; one
  // waiting, in the device or with none open, is woken to report it now.
  PlainLock wait(waitLock_);
  if (waitingOn_) ftdi::WakeInputWait(waitingOn_);
  waitChanged_.notify_all();
  return status;
}

bool FTDI_IOConnection::Open(const IOConnectionSettings* settings) {
  // Both the type code and the dynamic type must be FTDI; otherwise nothing is kept or changed.
  if (!settings || settings->GetType() != kFtdiConnectionType) return false;
  auto* ftdiSettings = dynamic_cast<const FTDI_ConnectionSettings*>(settings);
  if (!ftdiSettings) return false;
  // Copy before anything: the settings may be our own kept copy.
  FTDI_ConnectionSettings wanted(*ftdiSettings);

  cpMutexLocker lock(mutex_);
  // The lock order is the connection mutex first, then ListMutex.
  cpMutexLocker listLock(ListMutex());
  // If closing the current device fails, the open stops and that device stays open.
  if (handle_ && !Close()) return false;
  // The settings are kept before the search, so Reopen still has them after a failed open.
  KeepSettings(wanted);
  // The masks are kept only for GetErrorText's message.
  descriptionText_ = wanted.GetDescriptionMask();
  serialText_ = wanted.GetSerialMask();
  if (!OpenByMasks(wanted.GetDescriptionMask(), wanted.GetSerialMask())) {
    // A search that finds nothing reports Device Not Found, whatever the listing calls returned.
    Fail(ftdi::kDeviceNotFound);
    return false;
  }
  // Set as soon as a handle exists; if a setup step then fails, CloseHandle sets it back to false.
  connected_.store(true);
  // A device at the wrong rate or line settings would stream garbage: a
  // failing setting fails the open (its code stays) and releases the device.
  int status = SetBaudRate(wanted.GetBaudRate());
  // Each step runs only if the one before it succeeded, so status holds the first failing code.
  if (status == ftdi::kOk) status = SetDataCharacteristics();
  if (status == ftdi::kOk) status = SetFlowControl(wanted.GetFlowControl());
  if (status == ftdi::kOk) status = SetTimeouts();
  if (status != ftdi::kOk) {
    // CloseHandle rather than Close, so the kept settings survive for a later Reopen.
    CloseHandle();
    Fail(status);
    return false;
  }
  // A successful open clears any error left by an earlier failure.
  ClearError();
  // Wakes a reader that waits with no device open, so that it starts waiting in the new device.
  LinkChanged();
  return true;
}

bool FTDI_IOConnection::OpenByMasks(const std::string& descriptionMask, const std::string& serialMask) {
  uint32_t count = 0;
  int status = ftdi::CreateDeviceInfoList(&count);
  if (status == ftdi::kOk) return FindByInfoList(descriptionMask, serialMask);
  // When building the info list reports insufficient resources, the search falls back to listing
  // devices one index at a time; any other failure ends the search.
  if (status == ftdi::kInsufficientResources) return FindByOlderListing(descriptionMask, serialMask);
  return false;
}

bool FTDI_IOConnection::FindByInfoList(const std::string& descriptionMask, const std::string& serialMask) {
  std::vector<ftdi::DeviceInfo> list;
  if (ftdi::GetDeviceInfoList(&list) != ftdi::kOk) return false;
  for (uint32_t i = 0; i < list.size(); ++i) {
    const ftdi::DeviceInfo& info = list[i];
    // Devices flagged as open elsewhere are skipped. The first match that opens wins, and a match
    // that fails to open lets the search go on to the next index.
    if (info.flags & ftdi::kFlagOpened) continue;
    if (!MatchesMask(info.description, descriptionMask) || !MatchesMask(info.serialNumber, serialMask)) continue;
    ftdi::Handle handle = nullptr;
    if (ftdi::Open(i, &handle) == ftdi::kOk) {
      handle_ = handle;
      return true;
    }
  }
  return false;
}

// Has no open flags to check: each index's description and serial number are fetched in turn, and
// a device already in use is passed over only when its Open fails.
bool FTDI_IOConnection::FindByOlderListing(const std::string& descriptionMask, const std::string& serialMask) {
  uint32_t count = 0;
  if (ftdi::ListDeviceCount(&count) != ftdi::kOk) return false;
  for (uint32_t i = 0; i < count; ++i) {
    std::string description, serial;
    if (ftdi::ListDescription(i, &description) != ftdi::kOk || !MatchesMask(description, descriptionMask)) continue;
    if (ftdi::ListSerialNumber(i, &serial) != ftdi::kOk || !MatchesMask(serial, serialMask)) continue;
    ftdi::Handle handle = nullptr;
    if (ftdi::Open(i, &handle) == ftdi::kOk) {
      handle_ = handle;
      return true;
    }
  }
  return false;
}

bool FTDI_IOConnection::IsConnected() { return connected_.load(); }

uint32_t FTDI_IOConnection::BytesAvailable() {
  cpMutexLocker lock(mutex_);
  uint32_t waiting = 0;
  int status = handle_ ? ftdi::GetQueueStatus(handle_, &waiting) : ftdi::kInvalidHandle;
  if (status != ftdi::kOk) {
    Fail(status);
    // Unlike Read, a failed query here also marks the link as down, so IsConnected turns false.
    connected_.store(false);
    return 0;
  }
  return waiting;
}

int16_t FTDI_IOConnection::ReadByte() {
  uint8_t byte = 0;
  return Read(&byte, 1) == 1 ? byte : -1;
}

int FTDI_IOConnection::Read(uint8_t* buffer, int count) {
  cpMutexLocker lock(mutex_);
  if (!handle_) {
    Fail(ftdi::kInvalidHandle);
    return 0;
  }
  // No device is an error, but a null buffer or a count of zero or less simply returns 0.
  if (!buffer || count <= 0) return 0;
  uint32_t waiting = 0;
  int status = ftdi::GetQueueStatus(handle_, &waiting);
  if (status != ftdi::kOk) {
    Fail(status);
    return 0;
  }
  // Nothing is queued, so return 0 at once rather than let the driver wait out its 2,000 ms
  // timeout.
  if (waiting == 0) return 0;
  uint32_t got = 0;
  status = ftdi::Read(handle_, buffer, static_cast<uint32_t>(count), &got);
  if (status != ftdi::kOk) {
    Fail(status);
    return 0;
  }
  // The bytes the driver reported as read, which can be fewer than count.
  return static_cast<int>(got);
}

bool FTDI_IOConnection::IsOpen() {
  cpMutexLocker lock(mutex_);
  return handle_ != nullptr;
}

bool FTDI_IOConnection::WriteByte(uint8_t byte) { return Write(&byte, 1) == 1; }

int FTDI_IOConnection::Write(const uint8_t* buffer, int count) {
  cpMutexLocker lock(mutex_);
  if (!handle_) {
    Fail(ftdi::kInvalidHandle);
    return 0;
  }
  if (!buffer || count <= 0) return 0;
  uint32_t written = 0;
  int status = ftdi::Write(handle_, buffer, static_cast<uint32_t>(count), &written);
  if (status != ftdi::kOk) {
    Fail(status);
    return 0;
  }
  // The bytes the driver reported as written; every failure returns 0.
  return static_cast<int>(written);
}

// The analysis cannot follow the wait lock through the condition's wait.
int FTDI_IOConnection::CloseHandle() JEX_NO_THREAD_SAFETY_ANALYSIS {
  {
    // The reader may wait in the handle without the mutex: out with it first.
    std::unique_lock<PlainMutex> wait(waitLock_);
    // Each round wakes the device wait and gives the reader up to 10 ms to clear waitingOn_ and
    // notify; the loop ends once the reader has left this handle.
    while (handle_ && waitingOn_ == handle_) {
      ftdi::WakeInputWait(handle_);
      waitChanged_.wait_for(wait, std::chrono::milliseconds(10));
    }
  }
  // Taken only after the wait lock is released, so the wait lock is never held together with
  // ListMutex.
  cpMutexLocker listLock(ListMutex());
  int status = ftdi::Close(handle_);
  if (status == ftdi::kOk) {
    // On a failed close the handle and connected_ stay as they were; the caller reports the
    // status.
    handle_ = nullptr;
    connected_.store(false);
    LinkChanged();
  }
  return status;
}

void FTDI_IOConnection::LinkChanged() {
  PlainLock wait(waitLock_);
  // The flag makes the next wait return at once when no wait is in progress, so a change between
  // two waits is not lost.
  wakePending_ = true;
  waitChanged_.notify_all();
}

// The analysis cannot follow the wait lock through the condition's wait.
bool FTDI_IOConnection::WaitForInput(std::chrono::milliseconds bound) JEX_NO_THREAD_SAFETY_ANALYSIS {
  // Deferred because the wait lock must be taken inside the mutex section, after the error check,
  // which keeps the mutex-before-wait-lock order.
  std::unique_lock<PlainMutex> wait(waitLock_, std::defer_lock);
  ftdi::Handle handle = nullptr;
  {
    // The handle is taken under the mutex, so that closing it waits for us.
    cpMutexLocker lock(mutex_);
    // An error set since the reader last looked (Fail holds the mutex): no wait.
    if (HasError()) return true;
    wait.lock();
    handle = handle_;
    // waitingOn_ is set only when the reader will really enter this handle's wait, which is what
    // CloseHandle's loop checks for.
    if (handle && !wakePending_) waitingOn_ = handle;
  }
  // Still under the wait lock, so no wake can slip in between this check and the wait on the
  // condition.
  if (wakePending_ || !handle) {
    // Closed: the watchdog's reopen ends the wait, and so does an error (a
    // write that failed on another thread), which Fail sets before it wakes us.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    waitingClosed_ = true;
    // Ends on a pending wake, an error or the deadline; a spurious wakeup just loops. For example,
    // with a bound of 500 ms and no open or error, it returns at the deadline.
    while (!wakePending_ && !HasError() && waitChanged_.wait_until(wait, deadline) != std::cv_status::timeout) {
    }
    waitingClosed_ = false;
    // Uses up the wake, so the next call really waits.
    wakePending_ = false;
    // True even at the deadline, as the interface requires of any wait that ran.
    return true;
  }
  // Released during the device wait, so that Fail, WakeInputWait and CloseHandle can read
  // waitingOn_ and wake it.
  wait.unlock();
  const bool waited = ftdi::WaitForInput(handle, static_cast<uint32_t>(bound.count()));
  wait.lock();
  waitingOn_ = nullptr;
  // A wake that came during the device wait already ended it, so it is dropped rather than carried
  // to the next wait.
  wakePending_ = false;
  // Lets CloseHandle's loop see that the reader has left the handle.
  waitChanged_.notify_all();
  return waited;
}

void FTDI_IOConnection::WakeInputWait() {
  PlainLock wait(waitLock_);
  // Also sets the pending flag, so a wake that comes before the reader waits ends its next wait.
  wakePending_ = true;
  if (waitingOn_) ftdi::WakeInputWait(waitingOn_);
  waitChanged_.notify_all();
}

bool FTDI_IOConnection::IsWaitingClosedForTesting() {
  PlainLock wait(waitLock_);
  return waitingClosed_;
}

bool FTDI_IOConnection::Close() {
  cpMutexLocker lock(mutex_);
  // Closing with no device open is an error (Invalid Handle).
  if (!handle_) {
    Fail(ftdi::kInvalidHandle);
    return false;
  }
  int status = CloseHandle();
  if (status != ftdi::kOk) {
    Fail(status);
    return false;
  }
  // Only a successful close drops the kept settings; GetSettings then returns null.
  DropSettings();
  return true;
}

bool FTDI_IOConnection::Reopen() {
  // Fetched before Close, which drops the kept settings; Close's result is not checked, so Open is
  // tried either way.
  std::unique_ptr<IOConnectionSettings> settings = GetSettings();
  if (!settings) return false;
  Close();
  // Opens from this separate copy, so Open replacing the kept copy does not affect the settings it
  // reads.
  return Open(settings.get());
}

std::string FTDI_IOConnection::GetErrorText() {
  cpMutexLocker lock(mutex_);
  if (!HasError()) return "No Error";
  int code = GetLastError();
  // For example, masks "Dev*" and "A1*" with code 2 give "FTDI [Dev*:A1*] Error #2: Device Not
  // Found".
  return "FTDI [" + descriptionText_ + ":" + serialText_ + "] Error #" + std::to_string(code) + ": " +
         FtdiStatusText(code);
}

int FTDI_IOConnection::SetBaudRate(int baudRate) {
  // Held across the rate change and the settings update, so no other thread sees the new rate with
  // the old kept settings.
  cpMutexLocker lock(mutex_);
  int status = OnDevice([baudRate](ftdi::Handle handle) { return ftdi::SetBaudRate(handle, baudRate); });
  if (status != ftdi::kOk) return status;
  // A later Reopen (the watchdog's) must come back at the rate now in use,
  // e.g. a boot loader's or a bias setter's, not at the rate first opened with.
  if (const auto* kept = dynamic_cast<const FTDI_ConnectionSettings*>(KeptSettings());
      kept && kept->GetBaudRate() != baudRate) {
    FTDI_ConnectionSettings updated(*kept);
    updated.SetBaudRate(baudRate);
    KeepSettings(updated);
  }
  return status;
}

int FTDI_IOConnection::SetDataCharacteristics() {
  return OnDevice(
      [](ftdi::Handle handle) { return ftdi::SetDataCharacteristics(handle, 8, ftdi::kStopBits1, ftdi::kParityNone); });
}

int FTDI_IOConnection::SetFlowControl(uint16_t flowControl) {
  return OnDevice(
      [flowControl](ftdi::Handle handle) { return ftdi::SetFlowControl(handle, flowControl, kXon, kXoff); });
}

int FTDI_IOConnection::SetTimeouts() {
  return OnDevice(
      [](ftdi::Handle handle) { return ftdi::SetTimeouts(handle, kTimeoutMilliseconds, kTimeoutMilliseconds); });
}

int FTDI_IOConnection::ReadEEPROM(ftdi::ProgramData* data) {
  // EEPROM access goes through OnDevice, so having no device or a failing call sets the error and
  // returns its code.
  return OnDevice([data](ftdi::Handle handle) { return ftdi::ReadEEPROM(handle, data); });
}

int FTDI_IOConnection::ProgramEEPROM(const ftdi::ProgramData& data) {
  return OnDevice([&data](ftdi::Handle handle) { return ftdi::ProgramEEPROM(handle, data); });
}

int FTDI_IOConnection::ListDevices(std::vector<std::unique_ptr<FTDI_ConnectionSettings>>* devices,
                                   const std::string& descriptionMask) {
  // Null output gives -1 without reading the device list.
  if (!devices) return -1;
  // Takes only the process-wide lock and no connection mutex, so it can run while connections are
  // in use.
  cpMutexLocker listLock(ListMutex());
  uint32_t count = 0;
  std::vector<ftdi::DeviceInfo> list;
  // The info list is rebuilt and then read; if either call fails, the result is -1 and nothing is
  // appended.
  if (ftdi::CreateDeviceInfoList(&count) != ftdi::kOk || ftdi::GetDeviceInfoList(&list) != ftdi::kOk) return -1;
  int appended = 0;
  for (const ftdi::DeviceInfo& info : list) {
    if (info.flags & ftdi::kFlagOpened) continue;
    if (!MatchesMask(info.description, descriptionMask)) continue;
    // The serial number becomes the serial mask, so opening these settings selects that device
    // unless the number contains "*" or "?".
    devices->push_back(std::make_unique<FTDI_ConnectionSettings>(info.description, info.serialNumber, 9600, 0));
    ++appended;
  }
  // Counts only the entries this call appended; entries already in devices are kept.
  return appended;
}
