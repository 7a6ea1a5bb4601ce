// Real devices through libftdi1 (the open device: LibftdiDevice.h).
#include <libusb.h>

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/util/PlainMutex.h"
#include "platform/ftdi/FtdiBackend.h"
#include "platform/ftdi/LibftdiDevice.h"
#include "platform/ftdi/LibftdiMapping.h"

namespace jex::ftdi {

namespace {

constexpr int kStringLength = 128;
constexpr int kReadChunk = 4096;
constexpr unsigned char kLatencyMilliseconds = 2;
constexpr uint32_t kDefaultTimeout = 2000;

// One libftdi context for the whole process serves enumeration; its libusb
// context owns the device records handed to Open.
PlainMutex g_usbLock;
ftdi_context* g_enumerator = nullptr;
bool g_enumeratorTried = false;

// Devices this process holds open, by location, with their strings (a device
// in use is not asked for its strings again).
struct HeldStrings {
  std::string description;
  std::string serialNumber;
};
std::map<uint32_t, HeldStrings> g_held JEX_GUARDED_BY(g_usbLock);

ftdi_context* Enumerator() {
  if (!g_enumeratorTried) {
    g_enumeratorTried = true;
    ftdi_context* context = ftdi_new();
    if (context && context->usb_ctx) {
      g_enumerator = context;
    } else if (context) {
      ftdi_free(context);
    }
  }
  return g_enumerator;
}

uint32_t LocationOf(libusb_device* device) {
  return static_cast<uint32_t>(libusb_get_bus_number(device)) << 8 | libusb_get_device_address(device);
}

class LibftdiDevice : public OpenDevice {
 public:
  LibftdiDevice(ftdi_context* context, uint32_t location, LibftdiCalls calls)
      : context_(context), location_(location), calls_(std::move(calls)) {
    ApplyTimeouts(MapTimeouts(kDefaultTimeout, kDefaultTimeout));
    reader_ = std::thread([this] { ReadAhead(); });
    pthread_setname_np(reader_.native_handle(), "ftdi-readahead");
  }
  ~LibftdiDevice() override { Release(); }

  Status Close() override {
    Release();
    return kOk;  // a device that went away closes as well
  }

  Status GetQueueStatus(uint32_t* bytesWaiting) override {
    PlainLock lock(bufferLock_);
    if (Status failure = std::exchange(readFailure_, kOk)) return failure;
    *bytesWaiting = static_cast<uint32_t>(BufferedLocked());
    return kOk;
  }

  // The waits below hold the buffer lock through std::unique_lock and the
  // condition's wait, which the analysis cannot follow.
  Status Read(uint8_t* buffer, uint32_t count, uint32_t* bytesRead) override JEX_NO_THREAD_SAFETY_ANALYSIS {
    std::unique_lock<PlainMutex> lock(bufferLock_);
    uint32_t done = TakeLocked(buffer, count);
    // The rest may come within the read time-out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(readWait_);
    while (done < count && readFailure_ == kOk && !stop_) {
      if (!bufferChanged_.wait_until(lock, deadline, [&]() JEX_NO_THREAD_SAFETY_ANALYSIS {
            return BufferedLocked() > 0 || readFailure_ || stop_;
          }))
        break;
      done += TakeLocked(buffer + done, count - done);
    }
    *bytesRead = done;
    if (done < count && readFailure_ != kOk) return std::exchange(readFailure_, kOk);
    return kOk;
  }

  Status Write(const uint8_t* buffer, uint32_t count, uint32_t* bytesWritten) override {
    if (count == 0) return kOk;
    int written = calls_.writeData(context_, buffer, static_cast<int>(count));
    if (written < 0) return kIoError;
    *bytesWritten = static_cast<uint32_t>(written);
    return kOk;
  }

  bool WaitForInput(uint32_t milliseconds) override JEX_NO_THREAD_SAFETY_ANALYSIS {
    std::unique_lock<PlainMutex> lock(bufferLock_);
    bufferChanged_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this]() JEX_NO_THREAD_SAFETY_ANALYSIS {
      return BufferedLocked() > 0 || readFailure_ != kOk || wake_ || stop_;
    });
    wake_ = false;
    return true;
  }

  void WakeInputWait() override {
    PlainLock lock(bufferLock_);
    wake_ = true;
    bufferChanged_.notify_all();
  }

  Status SetBaudRate(int baudRate) override {
    LibftdiBaud baud = MapBaudRate(baudRate);
    if (baud.status != kOk) return baud.status;
    int result = ftdi_set_baudrate(context_, baud.baudRate);
    if (result == -1) return kInvalidBaudRate;
    return FromLibftdi(result, kIoError);
  }
  Status SetDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity) override {
    LibftdiLine line = MapDataCharacteristics(wordLength, stopBits, parity);
    if (line.status != kOk) return line.status;
    return FromLibftdi(ftdi_set_line_property(context_, line.bits, line.stopBits, line.parity), kIoError);
  }

  Status SetFlowControl(uint16_t flowControl, uint8_t xon, uint8_t xoff) override {
    LibftdiFlow flow = MapFlowControl(flowControl, xon, xoff);
    if (flow.status != kOk) return flow.status;
    int result =
        flow.xonXoff ? ftdi_setflowctrl_xonxoff(context_, flow.xon, flow.xoff) : ftdi_setflowctrl(context_, flow.mode);
    return FromLibftdi(result, kIoError);
  }

  Status SetTimeouts(uint32_t readMilliseconds, uint32_t writeMilliseconds) override {
    LibftdiTimeouts timeouts = MapTimeouts(readMilliseconds, writeMilliseconds);
    if (timeouts.status != kOk) return timeouts.status;
    ApplyTimeouts(timeouts);
    return kOk;
  }

  Status ReadEEPROM(ProgramData* data) override {
    if (ftdi_read_eeprom(context_) < 0) return kEepromReadFailed;
    if (ftdi_eeprom_decode(context_, 0) < 0) return kEepromNotProgrammed;
    auto value = [this](ftdi_eeprom_value name) {
      int v = 0;
      ftdi_get_eeprom_value(context_, name, &v);
      return v;
    };
    char manufacturer[kStringLength] = {};
    char product[kStringLength] = {};
    char serial[kStringLength] = {};
    ftdi_eeprom_get_strings(context_, manufacturer, kStringLength, product, kStringLength, serial, kStringLength);
    *data = ProgramData();
    data->vendorId = static_cast<uint16_t>(value(VENDOR_ID));
    data->productId = static_cast<uint16_t>(value(PRODUCT_ID));
    data->manufacturer = manufacturer;
    data->description = product;
    data->serialNumber = serial;
    data->maxPower = static_cast<uint16_t>(value(MAX_POWER));
    data->pnp = value(IS_NOT_PNP) ? 0 : 1;
    data->selfPowered = static_cast<uint16_t>(value(SELF_POWERED));
    data->remoteWakeup = static_cast<uint16_t>(value(REMOTE_WAKEUP));
    data->isoIn = static_cast<uint8_t>(value(IN_IS_ISOCHRONOUS));
    data->isoOut = static_cast<uint8_t>(value(OUT_IS_ISOCHRONOUS));
    data->pullDownEnable = static_cast<uint8_t>(value(SUSPEND_PULL_DOWNS));
    data->serNumEnable = static_cast<uint8_t>(value(USE_SERIAL));
    data->usbVersionEnable = static_cast<uint8_t>(value(USE_USB_VERSION));
    data->usbVersion = static_cast<uint16_t>(value(USB_VERSION));
    return kOk;
  }

  Status ProgramEEPROM(const ProgramData& data) override {
    // Start from what the chip holds, so that settings this record does not
    // name (chip options, CBUS functions) are kept.
    if (ftdi_read_eeprom(context_) < 0 || ftdi_eeprom_decode(context_, 0) < 0) {
      if (ftdi_eeprom_initdefaults(context_, nullptr, nullptr, nullptr) < 0) return kEepromReadFailed;
    }
    if (ftdi_eeprom_set_strings(context_, data.manufacturer.c_str(), data.description.c_str(),
                                data.serialNumber.c_str()) < 0)
      return kInvalidParameter;
    const std::pair<ftdi_eeprom_value, int> values[] = {
        {VENDOR_ID, data.vendorId},
        {PRODUCT_ID, data.productId},
        {MAX_POWER, data.maxPower},
        {IS_NOT_PNP, data.pnp ? 0 : 1},
        {SELF_POWERED, data.selfPowered},
        {REMOTE_WAKEUP, data.remoteWakeup},
        {IN_IS_ISOCHRONOUS, data.isoIn},
        {OUT_IS_ISOCHRONOUS, data.isoOut},
        {SUSPEND_PULL_DOWNS, data.pullDownEnable},
        {USE_SERIAL, data.serNumEnable},
        {USE_USB_VERSION, data.usbVersionEnable},
        {USB_VERSION, data.usbVersion},
    };
    for (const auto& [name, value] : values) ftdi_set_eeprom_value(context_, name, value);
    if (ftdi_eeprom_build(context_) < 0) return kEepromWriteFailed;
    if (ftdi_write_eeprom(context_) < 0) return kEepromWriteFailed;
    return kOk;
  }

 private:
  // The reader thread reads the read time-out's USB part before each read;
  // the write part serves the writers, whom the connection's lock orders.
  void ApplyTimeouts(const LibftdiTimeouts& timeouts) {
    PlainLock lock(bufferLock_);
    readWait_ = timeouts.readWaitMilliseconds;
    usbReadTimeout_ = timeouts.usbReadTimeout;
    context_->usb_write_timeout = timeouts.usbWriteTimeout;
  }

  // The reader thread: one USB read at a time, without the buffer's lock,
  // while there is room. A read that fails starts an outage, reported once by
  // the next queue status or read; its reads are tried again after a pause
  // that doubles up to kRetryLimitMilliseconds, and the first that works ends it.
  void ReadAhead() JEX_NO_THREAD_SAFETY_ANALYSIS {
    std::vector<unsigned char> chunk(kReadChunk);
    std::unique_lock<PlainMutex> lock(bufferLock_);
    int retry = 0;  // the pause before the next read; 0 while reads work
    while (!stop_) {
      bufferRoom_.wait(lock,
                       [this]() JEX_NO_THREAD_SAFETY_ANALYSIS { return stop_ || BufferedLocked() < kReadAheadLimit; });
      if (stop_) break;
      context_->usb_read_timeout = usbReadTimeout_;
      lock.unlock();
      const int got = calls_.readData(context_, chunk.data(), kReadChunk);
      lock.lock();
      if (got < 0) {
        if (retry == 0) {
          readFailure_ = kIoError;
          bufferChanged_.notify_all();
        }
        retry = std::clamp(retry * 2, kRetryMilliseconds, kRetryLimitMilliseconds);
        bufferRoom_.wait_for(lock, std::chrono::milliseconds(retry),
                             [this]() JEX_NO_THREAD_SAFETY_ANALYSIS { return stop_; });
        continue;
      }
      retry = 0;
      if (got == 0) continue;
      if (readPos_ > 0 && readPos_ == readAhead_.size()) {
        readAhead_.clear();
        readPos_ = 0;
      }
      readAhead_.insert(readAhead_.end(), chunk.data(), chunk.data() + got);
      bufferChanged_.notify_all();
    }
  }

  size_t BufferedLocked() const JEX_REQUIRES(bufferLock_) { return readAhead_.size() - readPos_; }

  uint32_t TakeLocked(uint8_t* buffer, uint32_t count) JEX_REQUIRES(bufferLock_) {
    uint32_t n = static_cast<uint32_t>(std::min<size_t>(count, BufferedLocked()));
    if (n > 0) std::memcpy(buffer, readAhead_.data() + readPos_, n);
    readPos_ += n;
    if (n > 0) bufferRoom_.notify_all();
    return n;
  }

  void Release() {
    {
      PlainLock lock(bufferLock_);
      if (stop_) return;
      stop_ = true;
      bufferChanged_.notify_all();
      bufferRoom_.notify_all();
    }
    if (reader_.joinable()) reader_.join();  // its USB read ends within the latency time
    calls_.release(context_);
    context_ = nullptr;
    PlainLock lock(g_usbLock);
    g_held.erase(location_);
  }

  static constexpr int kRetryMilliseconds = 10;
  // A pod's watchdog ticks every 100 ms: an unplugged unit is closed no
  // sooner for being read more often.
  static constexpr int kRetryLimitMilliseconds = 100;

  ftdi_context* context_;
  uint32_t location_;
  LibftdiCalls calls_;
  std::thread reader_;
  // The read-ahead, its read position, the failure not yet reported and the
  // time-outs: under the buffer lock.
  PlainMutex bufferLock_;
  std::condition_variable_any bufferChanged_;  // bytes came, a read failed, a wake, the end
  std::condition_variable_any bufferRoom_;     // bytes were taken, the end
  std::vector<uint8_t> readAhead_ JEX_GUARDED_BY(bufferLock_);
  size_t readPos_ JEX_GUARDED_BY(bufferLock_) = 0;
  Status readFailure_ JEX_GUARDED_BY(bufferLock_) = kOk;
  int readWait_ JEX_GUARDED_BY(bufferLock_) = 0;
  int usbReadTimeout_ JEX_GUARDED_BY(bufferLock_) = 0;
  bool wake_ JEX_GUARDED_BY(bufferLock_) = false;
  bool stop_ JEX_GUARDED_BY(bufferLock_) = false;
};

Status OpenReal(const std::shared_ptr<libusb_device>& device, const HeldStrings& strings,
                std::unique_ptr<OpenDevice>* opened) {
  uint32_t location = LocationOf(device.get());
  {
    PlainLock lock(g_usbLock);
    if (g_held.count(location)) return kDeviceNotOpened;
  }
  ftdi_context* context = ftdi_new();
  if (!context) return kInsufficientResources;
  if (ftdi_usb_open_dev(context, device.get()) < 0) {
    ftdi_free(context);
    return kDeviceNotOpened;
  }
  ftdi_set_latency_timer(context, kLatencyMilliseconds);
  {
    PlainLock lock(g_usbLock);
    g_held[location] = strings;
  }
  *opened = MakeLibftdiDevice(context, location, RealLibftdiCalls());
  return kOk;
}

}  // namespace

LibftdiCalls RealLibftdiCalls() {
  LibftdiCalls calls;
  calls.readData = [](ftdi_context* context, unsigned char* buffer, int size) {
    return ftdi_read_data(context, buffer, size);
  };
  calls.writeData = [](ftdi_context* context, const unsigned char* buffer, int size) {
    return ftdi_write_data(context, buffer, size);
  };
  calls.release = [](ftdi_context* context) {
    ftdi_usb_close(context);
    ftdi_free(context);
  };
  return calls;
}

std::unique_ptr<OpenDevice> MakeLibftdiDevice(ftdi_context* context, uint32_t location, LibftdiCalls calls) {
  return std::make_unique<LibftdiDevice>(context, location, std::move(calls));
}

void ListRealDevices(std::vector<ListedDevice>* devices) {
  PlainLock lock(g_usbLock);
  ftdi_context* enumerator = Enumerator();
  if (!enumerator) return;
  libusb_device** list = nullptr;
  ssize_t count = libusb_get_device_list(enumerator->usb_ctx, &list);
  if (count < 0) return;
  for (ssize_t i = 0; i < count; ++i) {
    libusb_device* device = list[i];
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(device, &descriptor) < 0) continue;
    // Any product id: programmed units carry their own.
    if (descriptor.idVendor != kFtdiVendorId) continue;
    ListedDevice listed;
    uint32_t location = LocationOf(device);
    listed.info.id = static_cast<uint32_t>(descriptor.idVendor) << 16 | descriptor.idProduct;
    listed.info.location = location;
    HeldStrings strings;
    auto held = g_held.find(location);
    if (held != g_held.end()) {
      strings = held->second;
      listed.info.flags |= kFlagOpened;
    } else {
      char description[kStringLength] = {};
      char serial[kStringLength] = {};
      if (ftdi_usb_get_strings(enumerator, device, nullptr, 0, description, kStringLength, serial, kStringLength) < 0) {
        // Held by another program, or no permission: listed, but not to be opened.
        listed.info.flags |= kFlagOpened;
      }
      strings = {description, serial};
    }
    listed.info.description = strings.description;
    listed.info.serialNumber = strings.serialNumber;
    std::shared_ptr<libusb_device> reference(libusb_ref_device(device), libusb_unref_device);
    listed.open = [reference, strings](std::unique_ptr<OpenDevice>* opened) {
      return OpenReal(reference, strings, opened);
    };
    devices->push_back(std::move(listed));
  }
  libusb_free_device_list(list, 1);
}

}  // namespace jex::ftdi
