// The one byte-stream interface every device talks through, whatever
// carries the bytes (FTDI USB, serial port, TCP, UDP, or the asynchronous
// reader that wraps any of them).
//
// Conventions of every kind: each operation holds the connection's own
// (re-entrant) mutex; a failing operation sets the error flag and the last
// error code and returns its failure value; nothing throws and nothing is
// logged here; reads never wait for bytes that are not there.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "core/io/IOConnectionSettings.h"
#include "core/util/cpMutex.h"

class IOConnection {
 public:
  IOConnection() = default;
  virtual ~IOConnection();
  IOConnection(const IOConnection&) = delete;
  IOConnection& operator=(const IOConnection&) = delete;

  // Opens with settings of the connection's own kind; other kinds fail and
  // change nothing. Keeps a copy of the settings even when opening fails.
  virtual bool Open(const IOConnectionSettings* settings) = 0;
  virtual bool IsConnected() = 0;
  // Bytes that can be read now.
  virtual uint32_t BytesAvailable() = 0;
  // The byte (0-255), or -1 when none was read. By default one Read.
  virtual int16_t ReadByte() {
    uint8_t byte = 0;
    return Read(&byte, 1) == 1 ? byte : -1;
  }
  virtual int Read(uint8_t* buffer, int count) = 0;
  virtual bool IsOpen() = 0;
  // By default one Write.
  virtual bool WriteByte(uint8_t byte) { return Write(&byte, 1) == 1; }
  virtual int Write(const uint8_t* buffer, int count) = 0;
  virtual bool Close() = 0;
  // Closes and opens again with the settings of the last Open.
  virtual bool Reopen() = 0;
  // One line naming the kind, its target, the last error code and its text.
  virtual std::string GetErrorText() = 0;

  // For the asynchronous reader: waits until bytes may have arrived, the link
  // may have changed, WakeInputWait was called, or `bound` has passed, and
  // returns true; returns false at once when this kind cannot tell, and its
  // reader polls. Takes no lock that the other operations hold while it waits.
  virtual bool WaitForInput(std::chrono::milliseconds bound) {
    (void)bound;
    return false;
  }
  // Ends a WaitForInput in progress at once, or else the next one.
  virtual void WakeInputWait() {}
  // True when WaitForInput also ends whenever IsConnected or HasError may
  // have changed, whichever thread changed them: its reader then needs no
  // short bound to see a link change or an error.
  virtual bool TellsLinkChanges() const { return false; }

  bool HasError() const { return errorFlag_.load(); }
  // The asynchronous reader clears the flag once it has reported the error.
  void ClearError() { errorFlag_.store(false); }
  int32_t GetLastError() const { return lastError_.load(); }

  // A copy of the settings of the last Open (null before the first, and for
  // the FTDI kind after a Close), taken under the connection's mutex.
  std::unique_ptr<IOConnectionSettings> GetSettings() const;

 protected:
  void SetError(int32_t code) {
    lastError_.store(code);
    errorFlag_.store(true);
  }
  // Replaces the kept copy (caller holds the mutex).
  void KeepSettings(const IOConnectionSettings& settings) { keptSettings_ = settings.CloneUnique(); }
  void DropSettings() { keptSettings_.reset(); }
  const IOConnectionSettings* KeptSettings() const { return keptSettings_.get(); }

  mutable cpMutex mutex_;
  std::atomic<bool> errorFlag_{false};
  std::atomic<bool> connected_{false};
  std::atomic<int32_t> lastError_{0};

 private:
  std::unique_ptr<IOConnectionSettings> keptSettings_;
};
