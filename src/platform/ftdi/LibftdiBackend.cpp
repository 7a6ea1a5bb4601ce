// Real devices through libftdi1. libftdi has no queue-status call: the open
// device keeps a read-ahead buffer that GetQueueStatus tops up.
#include <libusb.h>

#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/ftdi/FtdiBackend.h"
#include "platform/ftdi/LibftdiMapping.h"

namespace jex::ftdi {

namespace {

constexpr int kStringLength = 128;
constexpr int kReadChunk = 4096;
constexpr unsigned char kLatencyMilliseconds = 2;
constexpr uint32_t kDefaultTimeout = 2000;

// One libftdi context for the whole process serves enumeration; its libusb
// context owns the device records handed to Open.
std::mutex g_usbLock;
ftdi_context* g_enumerator = nullptr;
bool g_enumeratorTried = false;

// Devices this process holds open, by location, with their strings (a device
// in use is not asked for its strings again).
struct HeldStrings {
  std::string description;
  std::string serialNumber;
};
std::map<uint32_t, HeldStrings> g_held;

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
  LibftdiDevice(ftdi_context* context, uint32_t location) : context_(context), location_(location) {
    ApplyTimeouts(MapTimeouts(kDefaultTimeout, kDefaultTimeout));
  }
  ~LibftdiDevice() override {
    if (context_) Release();
  }

  Status Close() override {
    Release();
    return kOk;  // a device that went away closes as well
  }

  Status GetQueueStatus(uint32_t* bytesWaiting) override {
    if (Status status = TopUp(); status != kOk) return status;
    *bytesWaiting = static_cast<uint32_t>(readAhead_.size() - readPos_);
    return kOk;
  }

  Status Read(uint8_t* buffer, uint32_t count, uint32_t* bytesRead) override {
    uint32_t done = TakeReadAhead(buffer, count);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(readWait_);
    while (done < count) {
      int got = ftdi_read_data(context_, buffer + done, static_cast<int>(count - done));
      if (got < 0) {
        *bytesRead = done;
        return kIoError;
      }
      done += static_cast<uint32_t>(got);
      if (done >= count || std::chrono::steady_clock::now() >= deadline) break;
      if (got == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    *bytesRead = done;
    return kOk;
  }

  Status Write(const uint8_t* buffer, uint32_t count, uint32_t* bytesWritten) override {
    if (count == 0) return kOk;
    int written = ftdi_write_data(context_, buffer, static_cast<int>(count));
    if (written < 0) return kIoError;
    *bytesWritten = static_cast<uint32_t>(written);
    return kOk;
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
    int result = flow.xonXoff ? ftdi_setflowctrl_xonxoff(context_, flow.xon, flow.xoff)
                              : ftdi_setflowctrl(context_, flow.mode);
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
  void ApplyTimeouts(const LibftdiTimeouts& timeouts) {
    readWait_ = timeouts.readWaitMilliseconds;
    context_->usb_read_timeout = timeouts.usbReadTimeout;
    context_->usb_write_timeout = timeouts.usbWriteTimeout;
  }

  Status TopUp() {
    if (readPos_ > 0 && readPos_ == readAhead_.size()) {
      readAhead_.clear();
      readPos_ = 0;
    }
    if (readAhead_.size() - readPos_ >= static_cast<size_t>(kReadChunk) * 16) return kOk;
    uint8_t chunk[kReadChunk];
    int got = ftdi_read_data(context_, chunk, kReadChunk);
    if (got < 0) return kIoError;
    readAhead_.insert(readAhead_.end(), chunk, chunk + got);
    return kOk;
  }

  uint32_t TakeReadAhead(uint8_t* buffer, uint32_t count) {
    uint32_t n = static_cast<uint32_t>(std::min<size_t>(count, readAhead_.size() - readPos_));
    if (n > 0) std::memcpy(buffer, readAhead_.data() + readPos_, n);
    readPos_ += n;
    return n;
  }

  void Release() {
    if (!context_) return;
    ftdi_usb_close(context_);
    ftdi_free(context_);
    context_ = nullptr;
    std::lock_guard<std::mutex> lock(g_usbLock);
    g_held.erase(location_);
  }

  ftdi_context* context_;
  uint32_t location_;
  int readWait_ = 0;
  std::vector<uint8_t> readAhead_;
  size_t readPos_ = 0;
};

Status OpenReal(const std::shared_ptr<libusb_device>& device, const HeldStrings& strings,
                std::unique_ptr<OpenDevice>* opened) {
  uint32_t location = LocationOf(device.get());
  {
    std::lock_guard<std::mutex> lock(g_usbLock);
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
    std::lock_guard<std::mutex> lock(g_usbLock);
    g_held[location] = strings;
  }
  *opened = std::make_unique<LibftdiDevice>(context, location);
  return kOk;
}

}  // namespace

void ListRealDevices(std::vector<ListedDevice>* devices) {
  std::lock_guard<std::mutex> lock(g_usbLock);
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
