/*
 * Builds one device list from the real backend (when enabled) and then the emulated one, keeps it
 * in a global guarded by g_listLock, and turns Open(index) into a heap DeviceHandle that owns the
 * backend's OpenDevice. CreateDeviceInfoList and ListDeviceCount rebuild the list. The other
 * listing calls and Open reuse it, building it only when none exists yet, so an index refers to
 * the last rebuild. Per-handle calls check their pointers and forward to the device.
 */
#include "platform/ftdi/FtdiDevices.h"

#include <atomic>
#include <mutex>

#include "core/util/PlainMutex.h"
#include "platform/ftdi/FtdiBackend.h"

namespace jex::ftdi {

struct DeviceHandle {
  std::unique_ptr<OpenDevice> device;
};

namespace {

PlainMutex g_listLock;
std::vector<ListedDevice> g_list JEX_GUARDED_BY(g_listLock);  // the list of the last enumeration
// Tells a list never built apart from one built empty.
bool g_listMade JEX_GUARDED_BY(g_listLock) = false;
std::atomic<bool> g_realEnabled{true};

// Real devices come first, so an emulated device's index moves when a real one appears. The new
// list replaces the old one whole.
void MakeList() JEX_REQUIRES(g_listLock) {
  std::vector<ListedDevice> devices;
  if (g_realEnabled.load()) ListRealDevices(&devices);
  ListEmulatedDevices(&devices);
  g_list = std::move(devices);
  g_listMade = true;
}

}  // namespace

void SetRealDevicesEnabled(bool enabled) { g_realEnabled.store(enabled); }
bool RealDevicesEnabled() { return g_realEnabled.load(); }

Status CreateDeviceInfoList(uint32_t* count) {
  if (!count) return kInvalidParameter;
  // An injected failure is taken before the lock and leaves the previous list as it was.
  if (Status failure = TakeListFailure(emulation::ListCall::kCreateDeviceInfoList)) return failure;
  PlainLock lock(g_listLock);
  MakeList();
  *count = static_cast<uint32_t>(g_list.size());
  return kOk;
}

Status GetDeviceInfoList(std::vector<DeviceInfo>* list) {
  if (!list) return kInvalidParameter;
  if (Status failure = TakeListFailure(emulation::ListCall::kGetDeviceInfoList)) return failure;
  PlainLock lock(g_listLock);
  // Unlike CreateDeviceInfoList, this does not rebuild, so it reports the same list that Open's
  // indexes use.
  if (!g_listMade) MakeList();
  list->clear();
  for (const ListedDevice& device : g_list) list->push_back(device.info);
  return kOk;
}

Status ListDeviceCount(uint32_t* count) {
  if (!count) return kInvalidParameter;
  if (Status failure = TakeListFailure(emulation::ListCall::kListDevices)) return failure;
  PlainLock lock(g_listLock);
  MakeList();
  *count = static_cast<uint32_t>(g_list.size());
  return kOk;
}

Status ListDescription(uint32_t index, std::string* description) {
  if (!description) return kInvalidParameter;
  if (Status failure = TakeListFailure(emulation::ListCall::kListDevices)) return failure;
  PlainLock lock(g_listLock);
  if (!g_listMade) MakeList();
  // With two devices listed, index 2 gives kDeviceNotFound.
  if (index >= g_list.size()) return kDeviceNotFound;
  *description = g_list[index].info.description;
  return kOk;
}

Status ListSerialNumber(uint32_t index, std::string* serialNumber) {
  if (!serialNumber) return kInvalidParameter;
  if (Status failure = TakeListFailure(emulation::ListCall::kListDevices)) return failure;
  PlainLock lock(g_listLock);
  if (!g_listMade) MakeList();
  if (index >= g_list.size()) return kDeviceNotFound;
  *serialNumber = g_list[index].info.serialNumber;
  return kOk;
}

Status Open(uint32_t index, Handle* handle) {
  if (!handle) return kInvalidParameter;
  *handle = nullptr;
  // The open function is copied so that the lock is released before opening; a rebuild meanwhile
  // does not touch this open.
  std::function<Status(std::unique_ptr<OpenDevice>*)> open;
  {
    PlainLock lock(g_listLock);
    if (!g_listMade) MakeList();
    if (index >= g_list.size()) return kDeviceNotFound;
    open = g_list[index].open;
  }
  std::unique_ptr<OpenDevice> device;
  Status status = open ? open(&device) : kDeviceNotFound;
  if (status != kOk) return status;
  // A backend that reports kOk without a device yields kOtherError instead of an empty handle.
  if (!device) return kOtherError;
  *handle = new DeviceHandle{std::move(device)};
  return kOk;
}

Status Close(Handle handle) {
  if (!handle) return kInvalidHandle;
  Status status = handle->device->Close();
  // On failure the handle is kept, so the caller may call Close again.
  if (status == kOk) delete handle;
  return status;
}

Status GetQueueStatus(Handle handle, uint32_t* bytesWaiting) {
  if (!handle) return kInvalidHandle;
  if (!bytesWaiting) return kInvalidParameter;
  return handle->device->GetQueueStatus(bytesWaiting);
}

Status Read(Handle handle, uint8_t* buffer, uint32_t count, uint32_t* bytesRead) {
  if (!handle) return kInvalidHandle;
  // A null buffer is allowed only with a count of 0.
  if (!bytesRead || (!buffer && count > 0)) return kInvalidParameter;
  *bytesRead = 0;
  return handle->device->Read(buffer, count, bytesRead);
}

Status Write(Handle handle, const uint8_t* buffer, uint32_t count, uint32_t* bytesWritten) {
  if (!handle) return kInvalidHandle;
  if (!bytesWritten || (!buffer && count > 0)) return kInvalidParameter;
  *bytesWritten = 0;
  return handle->device->Write(buffer, count, bytesWritten);
}

Status SetBaudRate(Handle handle, int baudRate) {
  if (!handle) return kInvalidHandle;
  return handle->device->SetBaudRate(baudRate);
}

Status SetDataCharacteristics(Handle handle, uint8_t wordLength, uint8_t stopBits, uint8_t parity) {
  if (!handle) return kInvalidHandle;
  return handle->device->SetDataCharacteristics(wordLength, stopBits, parity);
}

Status SetFlowControl(Handle handle, uint16_t flowControl, uint8_t xon, uint8_t xoff) {
  if (!handle) return kInvalidHandle;
  return handle->device->SetFlowControl(flowControl, xon, xoff);
}

Status SetTimeouts(Handle handle, uint32_t readMilliseconds, uint32_t writeMilliseconds) {
  if (!handle) return kInvalidHandle;
  return handle->device->SetTimeouts(readMilliseconds, writeMilliseconds);
}

Status ReadEEPROM(Handle handle, ProgramData* data) {
  if (!handle) return kInvalidHandle;
  if (!data) return kInvalidParameter;
  return handle->device->ReadEEPROM(data);
}

// A null handle answers false at once, just as a device that cannot tell when bytes come does.
bool WaitForInput(Handle handle, uint32_t milliseconds) { return handle && handle->device->WaitForInput(milliseconds); }

void WakeInputWait(Handle handle) {
  if (handle) handle->device->WakeInputWait();
}

Status ProgramEEPROM(Handle handle, const ProgramData& data) {
  if (!handle) return kInvalidHandle;
  return handle->device->ProgramEEPROM(data);
}

}  // namespace jex::ftdi
