// An open real device through libftdi. libftdi has no queue-status call and
// its reads are USB transfers that wait up to the chip's latency time: a
// reader thread of the device's own does every read and fills a read-ahead
// buffer, so that the queue status, the reads from the buffer and every
// write go on at once, never behind a USB read, and the asynchronous reader
// can wait for the buffer to fill instead of asking every millisecond.
#pragma once

#include <ftdi.h>

#include <functional>
#include <memory>

#include "platform/ftdi/FtdiBackend.h"

namespace jex::ftdi {

// The libftdi calls of the read-ahead and the writes; a test gives its own
// to stand in for the USB device.
struct LibftdiCalls {
  std::function<int(ftdi_context*, unsigned char*, int)> readData;
  std::function<int(ftdi_context*, const unsigned char*, int)> writeData;
  std::function<void(ftdi_context*)> release;  // closes the device and frees the context
};
LibftdiCalls RealLibftdiCalls();

// Takes the context (opened on a device at `location`) and starts reading.
std::unique_ptr<OpenDevice> MakeLibftdiDevice(ftdi_context* context, uint32_t location, LibftdiCalls calls);

// The most the read-ahead holds; the reader thread waits for room beyond it.
constexpr size_t kReadAheadLimit = 64 * 1024;

}  // namespace jex::ftdi
