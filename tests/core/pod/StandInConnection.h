// A link that is always up, has nothing to read and takes every write: for
// tests of what a device does around its connection rather than over it.
// Derive to watch or answer the writes.
#pragma once

#include <cstdint>
#include <string>

#include "core/io/IOConnection.h"

namespace podtest {

class StandInConnection : public IOConnection {
 public:
  bool Open(const IOConnectionSettings*) override { return true; }
  bool IsConnected() override { return true; }
  uint32_t BytesAvailable() override { return 0; }
  int Read(uint8_t*, int) override { return 0; }
  bool IsOpen() override { return true; }
  int Write(const uint8_t*, int count) override { return count; }
  bool Close() override { return true; }
  bool Reopen() override { return true; }
  std::string GetErrorText() override { return "No Error"; }
};

}  // namespace podtest
