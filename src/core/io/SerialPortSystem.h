// The system calls a serial connection makes, behind one class so that tests
// can stand in for what a pseudo-terminal cannot show (parity, stop bits,
// modem lines). Each returns what the system call returns and leaves errno.
#pragma once

#include <asm/termbits.h>  // termios2: any baud rate through BOTHER
#include <sys/types.h>

class SerialPortSystem {
 public:
  virtual ~SerialPortSystem() = default;
  virtual int Open(const char* path);  // for reading and writing, not as controlling terminal
  virtual int Close(int fd);
  virtual int GetAttributes(int fd, termios2* attributes);
  virtual int SetAttributes(int fd, const termios2* attributes);
  // Sets (on) or clears (off) the modem lines in `bits` (TIOCM_RTS, TIOCM_DTR).
  virtual int SetModemLines(int fd, int bits, bool on);
  // Bytes waiting to be read; fails once the line has hung up.
  virtual int BytesWaiting(int fd, int* count);
  virtual ssize_t Read(int fd, void* buffer, size_t count);
  // Writes everything, waiting up to `milliseconds` for room; the count written or -1.
  virtual ssize_t Write(int fd, const void* buffer, size_t count, int milliseconds);

  // The process-wide real one.
  static SerialPortSystem& Real();
};
