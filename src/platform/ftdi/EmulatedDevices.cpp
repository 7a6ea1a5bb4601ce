/*
 * Emulates FTDI devices in process. A global registry holds EmulatedDevice objects, each with an
 * EEPROM image, plug and open state, line settings, a byte queue towards the host and an optional
 * EmulatedPeer playing the far end. ListEmulatedDevices reports the plugged devices and gives each
 * one an open callback that starts a session. The resulting EmulatedOpenDevice forwards each
 * backend call to the device, first through SessionCall, which applies the set delay, rejects
 * stale sessions and takes injected failures. Listening changes (plugged, open, peer present, baud
 * rate accepted by the peer) are reported outside lock_; peerCalls_ serialises the OnAttached,
 * OnDetached, OnReceived and OnListeningChanged calls.
 */
#include "platform/ftdi/EmulatedDevices.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/ftdi/FtdiBackend.h"
#include "platform/ftdi/LibftdiMapping.h"

namespace jex::ftdi::emulation {

namespace {

// EmulatedDescription adds this suffix at most once.
constexpr const char* kEmulatedSuffix = "(emulated)";

PlainMutex g_lock;
std::vector<std::shared_ptr<EmulatedDevice>> g_devices JEX_GUARDED_BY(g_lock);
struct ListFailure {
  ListCall call;
  Status status;
  int times;
};
std::vector<ListFailure> g_listFailures JEX_GUARDED_BY(g_lock);
// Input notification is on by default; while it is off, WaitForInput returns false at once.
std::atomic<bool> g_inputNotification{true};

// Takes one use of the first failure set up for the call: its status, or kOk.
template <typename Failures, typename CallKind>
Status TakeInjectedFailure(Failures& failures, CallKind call) {
  for (auto it = failures.begin(); it != failures.end(); ++it) {
    if (it->call != call) continue;
    Status status = it->status;
    // Only the first matching entry is used. A positive count runs down and the entry is removed
    // at zero, while a count of zero or less never runs out. For example, times 2 fails two calls
    // and then the entry is gone.
    if (it->times > 0 && --it->times == 0) failures.erase(it);
    return status;
  }
  return kOk;
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// An open handle of an emulated device.
class EmulatedOpenDevice : public OpenDevice {
 public:
  EmulatedOpenDevice(std::shared_ptr<EmulatedDevice> device, uint64_t session)
      : device_(std::move(device)), session_(session) {}

  Status Close() override {
    // Close passes session 0, since kClose skips the live check; the delay and any injected close
    // failure still apply, and CloseSession returns kOk for a handle that is already stale.
    if (Status status = device_->SessionCall(0, Call::kClose)) return status;
    return device_->CloseSession(session_);
  }
  Status GetQueueStatus(uint32_t* bytesWaiting) override {
    // Counted before looking: a change from now on ends the next wait.
    seen_.store(device_->Changes());
    if (Status status = device_->SessionCall(session_, Call::kGetQueueStatus)) return status;
    return device_->QueueStatus(session_, bytesWaiting);
  }
  Status Read(uint8_t* buffer, uint32_t count, uint32_t* bytesRead) override {
    if (Status status = device_->SessionCall(session_, Call::kRead)) return status;
    return device_->ReadHost(session_, buffer, count, bytesRead);
  }
  Status Write(const uint8_t* buffer, uint32_t count, uint32_t* bytesWritten) override {
    if (Status status = device_->SessionCall(session_, Call::kWrite)) return status;
    return device_->WriteDevice(session_, buffer, count, bytesWritten);
  }
  Status SetBaudRate(int baudRate) override {
    if (Status status = device_->SessionCall(session_, Call::kSetBaudRate)) return status;
    // An unsupported value fails with MapBaudRate's status before the line settings change.
    if (Status status = MapBaudRate(baudRate).status) return status;
    return device_->ChangeLine(session_, [baudRate](LineSettings& line) { line.baudRate = baudRate; });
  }
  Status SetDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity) override {
    if (Status status = device_->SessionCall(session_, Call::kSetDataCharacteristics)) return status;
    if (Status status = MapDataCharacteristics(wordLength, stopBits, parity).status) return status;
    return device_->ChangeLine(session_, [=](LineSettings& line) {
      line.wordLength = wordLength;
      line.stopBits = stopBits;
      line.parity = parity;
    });
  }
  Status SetFlowControl(uint16_t flowControl, uint8_t xon, uint8_t xoff) override {
    if (Status status = device_->SessionCall(session_, Call::kSetFlowControl)) return status;
    if (Status status = MapFlowControl(flowControl, xon, xoff).status) return status;
    return device_->ChangeLine(session_, [=](LineSettings& line) {
      line.flowControl = flowControl;
      line.xon = xon;
      line.xoff = xoff;
    });
  }
  Status SetTimeouts(uint32_t readMilliseconds, uint32_t writeMilliseconds) override {
    if (Status status = device_->SessionCall(session_, Call::kSetTimeouts)) return status;
    return device_->ChangeLine(session_, [=](LineSettings& line) {
      line.readTimeout = readMilliseconds;
      line.writeTimeout = writeMilliseconds;
    });
  }
  Status ReadEEPROM(ProgramData* data) override {
    if (Status status = device_->SessionCall(session_, Call::kReadEEPROM)) return status;
    *data = device_->GetEeprom();
    return kOk;
  }
  Status ProgramEEPROM(const ProgramData& data) override {
    if (Status status = device_->SessionCall(session_, Call::kProgramEEPROM)) return status;
    device_->SetEeprom(data);
    return kOk;
  }
  bool WaitForInput(uint32_t milliseconds) override {
    // The wait returns at once if anything has changed since the last GetQueueStatus.
    return device_->WaitForHost(session_, seen_.load(), milliseconds);
  }
  void WakeInputWait() override { device_->WakeHostWait(); }

 private:
  std::shared_ptr<EmulatedDevice> device_;
  uint64_t session_;
  std::atomic<uint64_t> seen_{0};  // the device's changes when the queue was last looked at
};

}  // namespace

std::string EmulatedDescription(const std::string& description) {
  if (EndsWith(description, kEmulatedSuffix)) return description;
  return description + " " + kEmulatedSuffix;
}

EmulatedDevice::EmulatedDevice(const std::string& description, const std::string& serialNumber,
                               std::shared_ptr<EmulatedPeer> peer, uint16_t productId)
    : peer_(std::move(peer)) {
  // Only these identity fields are preset; vendorId keeps ProgramData's default.
  eeprom_.manufacturer = "FTDI";
  eeprom_.manufacturerId = "FT";
  eeprom_.description = EmulatedDescription(description);
  eeprom_.serialNumber = serialNumber;
  eeprom_.productId = productId;
}

EmulatedDevice::~EmulatedDevice() = default;

std::string EmulatedDevice::GetDescription() const {
  PlainLock lock(lock_);
  // The suffix is applied again because SetEeprom may store a description without it.
  return EmulatedDescription(eeprom_.description);
}

std::string EmulatedDevice::GetSerialNumber() const {
  PlainLock lock(lock_);
  return eeprom_.serialNumber;
}

ProgramData EmulatedDevice::GetEeprom() const {
  PlainLock lock(lock_);
  return eeprom_;
}

void EmulatedDevice::SetEeprom(const ProgramData& image) {
  PlainLock lock(lock_);
  eeprom_ = image;
}

bool EmulatedDevice::IsPlugged() const {
  PlainLock lock(lock_);
  return plugged_;
}

bool EmulatedDevice::IsOpen() const {
  PlainLock lock(lock_);
  return open_;
}

void EmulatedDevice::Unplug() {
  bool before;
  {
    PlainLock lock(lock_);
    // The listening state is taken before the change, so NotifyListening can compare it with the
    // state after.
    before = ListeningLocked();
    plugged_ = false;
    open_ = false;
    session_ = 0;
    toHost_.clear();
    toHostPos_ = 0;
    // Bumping the change count and waking the waiters makes an unplug end any WaitForInput in
    // progress.
    ChangedLocked();
  }
  // The peer is notified only after lock_ is released.
  NotifyListening(before);
}

// After Unplug the device is closed, so replugging cannot change listening and nothing is
// reported.
void EmulatedDevice::Replug() {
  PlainLock lock(lock_);
  plugged_ = true;
  ChangedLocked();
}

void EmulatedDevice::ChangedLocked() {
  ++changes_;
  hostWait_.notify_all();
}

uint64_t EmulatedDevice::Changes() const {
  PlainLock lock(lock_);
  return changes_;
}

// The analysis cannot follow the lock through the condition's wait.
bool EmulatedDevice::WaitForHost(uint64_t session, uint64_t seen, uint32_t milliseconds) JEX_NO_THREAD_SAFETY_ANALYSIS {
  // A false result tells the caller nothing was waited for, so it must poll.
  if (!g_inputNotification.load()) return false;
  // The deadline is fixed once, so spurious wake-ups do not stretch the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  std::unique_lock<std::mutex> lock(lock_.native());
  ++hostWaiters_;
  ++hostWaitsBegun_;
  // The wait ends on a WakeHostWait, on any change since seen, on unread data for a live session,
  // or at the deadline.
  while (!wakeHostWait_ && changes_ == seen && !(SessionLiveLocked(session) && toHost_.size() > toHostPos_)) {
    if (hostWait_.wait_until(lock, deadline) == std::cv_status::timeout) break;
  }
  --hostWaiters_;
  // Every ending wait clears the flag; a WakeHostWait made while nobody waits makes the next wait
  // return at once.
  wakeHostWait_ = false;
  // True even on a time-out: only the disabled case returns false.
  return true;
}

void EmulatedDevice::WakeHostWait() {
  PlainLock lock(lock_);
  wakeHostWait_ = true;
  hostWait_.notify_all();
}

LineSettings EmulatedDevice::GetLineSettings() const {
  PlainLock lock(lock_);
  return line_;
}

void EmulatedDevice::FailCall(Call call, Status status, int times) {
  PlainLock lock(lock_);
  failures_.push_back({call, status, times});
  ChangedLocked();
}

void EmulatedDevice::ClearFailures() {
  PlainLock lock(lock_);
  failures_.clear();
  ChangedLocked();
}

void EmulatedDevice::SetCallDelay(int milliseconds) {
  PlainLock lock(lock_);
  // A negative delay counts as none.
  delayMilliseconds_ = std::max(0, milliseconds);
  ChangedLocked();
}

void EmulatedDevice::SendToHost(const uint8_t* data, size_t size) {
  {
    PlainLock lock(lock_);
    // Data sent while nobody is listening, or with a size of zero, are dropped.
    if (!ListeningLocked() || size == 0) return;  // nobody hears it: lost
    // Once everything is read, the buffer is emptied, so it does not grow without bound.
    if (toHostPos_ > 0 && toHostPos_ == toHost_.size()) {
      toHost_.clear();
      toHostPos_ = 0;
    }
    toHost_.insert(toHost_.end(), data, data + size);
  }
  // Outside the lock, which the woken reader takes first thing.
  hostWait_.notify_all();
}

bool EmulatedDevice::IsListening() const {
  PlainLock lock(lock_);
  return ListeningLocked();
}

size_t EmulatedDevice::HostQueueSizeForTesting() const {
  PlainLock lock(lock_);
  return toHost_.size() - toHostPos_;
}

// Counted under the lock that the waiter gives up only inside the wait.
uint64_t EmulatedDevice::HostWaitForTesting() const {
  PlainLock lock(lock_);
  // While a wait is in progress, this returns the count of waits begun, so a test can see that a
  // new wait has started; otherwise it returns 0.
  return hostWaiters_ > 0 ? hostWaitsBegun_ : 0;
}

bool EmulatedDevice::ListeningLocked() const {
  if (!plugged_ || !open_ || !peer_) return false;
  int rate = peer_->GetWorkingBaudRate();
  // A peer rate of 0 accepts any host rate; otherwise the rates must match. For example, a peer at
  // 9600 with the host at 115200 hears nothing, and SendToHost drops its data.
  return rate == 0 || rate == line_.baudRate;
}

bool EmulatedDevice::SessionLiveLocked(uint64_t session) const {
  // Session 0 never counts as live.
  return plugged_ && open_ && session != 0 && session == session_;
}

void EmulatedDevice::NotifyListening(bool before) {
  // The state is read again under a fresh lock, and the peer hears only of a change.
  bool after = IsListening();
  if (after == before || !peer_) return;
  PlainLock calls(peerCalls_);
  peer_->OnListeningChanged(after);
}

Status EmulatedDevice::OpenSession(uint64_t* session) {
  bool before;
  {
    PlainLock lock(lock_);
    if (!plugged_) return kDeviceNotFound;
    // The plug check comes first, so an unplugged device does not use up an injected open failure;
    // a device that is already open then refuses with kDeviceNotOpened.
    if (Status failure = TakeInjectedFailure(failures_, Call::kOpen)) return failure;
    if (open_) return kDeviceNotOpened;
    before = ListeningLocked();
    open_ = true;
    session_ = nextSession_++;
    // Each open starts with default line settings and an empty queue.
    line_ = LineSettings();
    toHost_.clear();
    toHostPos_ = 0;
    *session = session_;
    ChangedLocked();
  }
  NotifyListening(before);
  return kOk;
}

Status EmulatedDevice::SessionCall(uint64_t session, Call call) {
  int delay;
  {
    PlainLock lock(lock_);
    // The delay is read under the lock but slept outside it, so other threads and the peer are not
    // held up.
    delay = delayMilliseconds_;
  }
  if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  PlainLock lock(lock_);
  // Every call except close needs the session to be live.
  if (call != Call::kClose && !SessionLiveLocked(session)) return kIoError;
  return TakeInjectedFailure(failures_, call);
}

Status EmulatedDevice::CloseSession(uint64_t session) {
  bool before;
  {
    PlainLock lock(lock_);
    if (!SessionLiveLocked(session)) return kOk;  // unplugged meanwhile: nothing left to close
    before = ListeningLocked();
    open_ = false;
    session_ = 0;
    ChangedLocked();
  }
  NotifyListening(before);
  return kOk;
}

Status EmulatedDevice::QueueStatus(uint64_t session, uint32_t* bytesWaiting) {
  PlainLock lock(lock_);
  if (!SessionLiveLocked(session)) return kIoError;
  *bytesWaiting = static_cast<uint32_t>(toHost_.size() - toHostPos_);
  return kOk;
}

Status EmulatedDevice::ReadHost(uint64_t session, uint8_t* buffer, uint32_t count, uint32_t* bytesRead) {
  PlainLock lock(lock_);
  if (!SessionLiveLocked(session)) return kIoError;
  // The data that are there now; a real device would wait up to its read
  // time-out for the rest, which no emulated peer needs.
  uint32_t n = static_cast<uint32_t>(std::min<size_t>(count, toHost_.size() - toHostPos_));
  if (n > 0) std::memcpy(buffer, toHost_.data() + toHostPos_, n);
  // Reading consumes bytes only from the front of the queue.
  toHostPos_ += n;
  *bytesRead = n;
  return kOk;
}

Status EmulatedDevice::WriteDevice(uint64_t session, const uint8_t* buffer, uint32_t count, uint32_t* bytesWritten) {
  bool heard;
  {
    PlainLock lock(lock_);
    if (!SessionLiveLocked(session)) return kIoError;
    heard = ListeningLocked();
  }
  *bytesWritten = count;  // sent on the wire, whether or not anyone hears it
  // The peer is called without lock_, one call at a time under peerCalls_.
  if (heard && count > 0) {
    PlainLock calls(peerCalls_);
    peer_->OnReceived(buffer, count);
  }
  return kOk;
}

Status EmulatedDevice::ChangeLine(uint64_t session, const std::function<void(LineSettings&)>& change) {
  bool before;
  {
    PlainLock lock(lock_);
    if (!SessionLiveLocked(session)) return kIoError;
    before = ListeningLocked();
    // The change runs while lock_ is held.
    change(line_);
  }
  NotifyListening(before);
  return kOk;
}

void EmulatedDevice::Attach() {
  if (!peer_) return;
  PlainLock calls(peerCalls_);
  // weak_from_this needs the device to be owned by a shared_ptr, as AddDevice does; the peer gets
  // only a weak reference.
  peer_->OnAttached(weak_from_this());
}

void EmulatedDevice::Detach() {
  Unplug();
  if (!peer_) return;
  PlainLock calls(peerCalls_);
  peer_->OnDetached();
}

std::shared_ptr<EmulatedDevice> AddDevice(const std::string& description, const std::string& serialNumber,
                                          std::shared_ptr<EmulatedPeer> peer, uint16_t productId) {
  auto device = std::make_shared<EmulatedDevice>(description, serialNumber, std::move(peer), productId);
  // The peer is attached before the device appears in the registry.
  device->Attach();
  PlainLock lock(g_lock);
  g_devices.push_back(device);
  return device;
}

void RemoveDevice(const std::shared_ptr<EmulatedDevice>& device) {
  if (!device) return;
  {
    PlainLock lock(g_lock);
    // Once removed, the device no longer appears in lists; open handles keep their own shared_ptr
    // to it.
    g_devices.erase(std::remove(g_devices.begin(), g_devices.end(), device), g_devices.end());
  }
  device->Detach();
}

void RemoveAllDevices() {
  std::vector<std::shared_ptr<EmulatedDevice>> devices;
  {
    PlainLock lock(g_lock);
    // The list is taken out under g_lock, and Detach runs on each device after the lock is
    // released.
    devices.swap(g_devices);
  }
  for (auto& device : devices) device->Detach();
}

std::vector<std::shared_ptr<EmulatedDevice>> Devices() {
  PlainLock lock(g_lock);
  // A copy is returned, so callers can iterate without holding g_lock.
  return g_devices;
}

void SetInputNotification(bool on) { g_inputNotification.store(on); }
bool InputNotification() { return g_inputNotification.load(); }

void FailListCall(ListCall call, Status status, int times) {
  PlainLock lock(g_lock);
  g_listFailures.push_back({call, status, times});
}

void ClearListFailures() {
  PlainLock lock(g_lock);
  g_listFailures.clear();
}

}  // namespace jex::ftdi::emulation

namespace jex::ftdi {

Status TakeListFailure(emulation::ListCall call) {
  PlainLock lock(emulation::g_lock);
  // List failures share g_lock with the device registry.
  return emulation::TakeInjectedFailure(emulation::g_listFailures, call);
}

void ListEmulatedDevices(std::vector<ListedDevice>* devices) {
  for (const auto& device : emulation::Devices()) {
    if (!device->IsPlugged()) continue;
    ListedDevice listed;
    ProgramData eeprom = device->GetEeprom();
    listed.info.flags = device->IsOpen() ? kFlagOpened : 0;
    // The vendor id fills the high 16 bits and the product id the low 16; for example, 0x1234 and
    // 0x5678 give 0x12345678.
    listed.info.id = static_cast<uint32_t>(eeprom.vendorId) << 16 | eeprom.productId;
    listed.info.description = emulation::EmulatedDescription(eeprom.description);
    listed.info.serialNumber = eeprom.serialNumber;
    listed.info.emulated = true;
    // A weak reference keeps the listing from holding a removed device alive; opening it then
    // fails with kDeviceNotFound.
    std::weak_ptr<emulation::EmulatedDevice> weak = device;
    listed.open = [weak](std::unique_ptr<OpenDevice>* opened) -> Status {
      auto target = weak.lock();
      if (!target) return kDeviceNotFound;
      uint64_t session = 0;
      if (Status status = target->OpenSession(&session)) return status;
      *opened = std::make_unique<emulation::EmulatedOpenDevice>(target, session);
      return kOk;
    };
    devices->push_back(std::move(listed));
  }
}

}  // namespace jex::ftdi
