/*
 * Drives a system serial port through a replaceable system-call layer. Open copies the settings
 * into current_, closes any old port and calls OpenPort, which opens the device in raw mode and
 * applies size, baud, stop bits, parity, flow control and modem lines. The line setters rewrite
 * the attributes through ChangeLine, and the line getters return the stored values after a probe.
 * Failing attribute, read, write and line-driving calls go to PortFailure, which records errno and
 * closes the port. mutex_ guards fd_ and current_, and public methods take it again when they call
 * each other.
 */
#include "core/io/SerialIOConnection.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/ioctl.h>

#include "core/io/SerialPortSystem.h"

namespace {

// Write waits up to this plus one millisecond per byte, e.g. 1500 ms for 500 bytes.
constexpr int kWriteTimeoutConstant = 1000;  // plus 1 ms per byte
constexpr cc_t kXon = 17;
constexpr cc_t kXoff = 19;

// CSIZE is cleared first because the sizes share that field; a size outside 5 to 8 returns false
// with t unchanged.
bool SetByteSizeFlags(termios2& t, uint8_t size) {
  tcflag_t flag;
  switch (size) {
    case 5: flag = CS5; break;
    case 6: flag = CS6; break;
    case 7: flag = CS7; break;
    case 8: flag = CS8; break;
    default: return false;
  }
  t.c_cflag = (t.c_cflag & ~CSIZE) | flag;
  return true;
}

// BOTHER in the output and input speed fields makes the kernel take c_ospeed and c_ispeed as plain
// numbers, so any rate can be set; zero or negative returns false with t unchanged.
bool SetBaudFlags(termios2& t, int32_t baud) {
  if (baud <= 0) return false;
  t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = static_cast<speed_t>(baud);
  t.c_ospeed = static_cast<speed_t>(baud);
  return true;
}

void SetStopBitFlags(termios2& t, uint8_t code) {
  if (code == 1) t.c_cflag &= ~CSTOPB;
  if (code == 2) t.c_cflag |= CSTOPB;
}

// Odd and even parity are checked on input (bytes that fail are dropped).
void SetParityFlags(termios2& t, uint8_t code) {
  // IGNPAR drops bytes that fail the INPCK check; an unknown code only turns checking off and
  // leaves PARENB and PARODD as they were.
  switch (code) {
    case 1:
      t.c_cflag &= ~(PARENB | PARODD);
      t.c_iflag &= ~(INPCK | IGNPAR);
      break;
    case 2:
      t.c_cflag |= PARENB | PARODD;
      t.c_iflag |= INPCK | IGNPAR;
      break;
    case 3:
      t.c_cflag = (t.c_cflag | PARENB) & ~PARODD;
      t.c_iflag |= INPCK | IGNPAR;
      break;
    default: t.c_iflag &= ~(INPCK | IGNPAR); break;
  }
}

// Returns whether RTS is to be held on (codes 1 and 2).
bool SetFlowFlags(termios2& t, uint8_t code) {
  // Under RTS/CTS the hardware drives RTS, so it is not forced; an unknown code changes nothing.
  switch (code) {
    case 1:
      t.c_cflag &= ~CRTSCTS;
      t.c_iflag &= ~(IXON | IXOFF | IXANY);
      return true;
    case 2:
      t.c_cflag &= ~CRTSCTS;
      t.c_iflag = (t.c_iflag | IXON | IXOFF) & ~IXANY;
      return true;
    case 3:
      t.c_cflag |= CRTSCTS;
      t.c_iflag &= ~(IXON | IXOFF | IXANY);
      return false;
    default: return false;
  }
}

void SetRawFlags(termios2& t) {
  // No translation, echo, line editing or signal characters; CLOCAL makes the port ignore the
  // modem status lines.
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag |= CREAD | CLOCAL;
  t.c_cc[VSTART] = kXon;
  t.c_cc[VSTOP] = kXoff;
}

void SetTimeoutFlags(termios2& t, int32_t milliseconds) {
  // VTIME counts tenths of a second: 1234 ms gives 12, negatives give 0, and 25600 ms or more is
  // capped at 255.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = static_cast<cc_t>(std::clamp(milliseconds / 100, 0, 255));
}

}  // namespace

SerialIOConnection::SerialIOConnection(const IOConnectionSettings* settings, SerialPortSystem* system)
    : system_(system ? system : &SerialPortSystem::Real()), current_("", 9600, 8, 1, 1, 1, 0) {
  if (settings) Open(settings);
}

SerialIOConnection::~SerialIOConnection() { Close(); }

bool SerialIOConnection::PortClosed() {
  if (fd_ >= 0) return false;
  SetError(-1);
  return true;
}

void SerialIOConnection::PortFailure() {
  // errno is recorded before Close could change it; the wake lets a WaitForInput caller see the
  // closed port. Callers hold mutex_.
  SetError(errno);
  if (fd_ >= 0) system_->Close(fd_);
  fd_ = -1;
  connected_.store(false);
  inputWait_.Wake();
}

bool SerialIOConnection::Open(const IOConnectionSettings* settings) {
  if (!settings || settings->GetType() != kSerialConnectionType) return false;
  auto* serial = dynamic_cast<const SerialIOConnectionSettings*>(settings);
  if (!serial) return false;
  SerialIOConnectionSettings wanted(*serial);
  // Close and SetTimeout lock mutex_ again while it is held, so this relies on mutex_ letting one
  // thread lock it repeatedly.
  cpMutexLocker lock(mutex_);
  DescriptorWait::WakeOnExit wake(inputWait_);
  Close();
  ClearError();
  KeepSettings(wanted);
  current_ = wanted;
  // If writing the time-out fails, the port is closed and connected_ makes Open return false.
  if (OpenPort()) SetTimeout(current_.readTimeout);
  return connected_.load();
}

bool SerialIOConnection::OpenPort() {
  fd_ = system_->Open(current_.portName.c_str());
  if (fd_ < 0) {
    PortFailure();
    return false;
  }
  termios2 t{};
  if (system_->GetAttributes(fd_, &t) < 0) {
    PortFailure();
    return false;
  }
  SetRawFlags(t);
  // E.g. byte size 9 or baud 0 sets errno to EINVAL before PortFailure records it and closes the
  // port.
  if (!SetByteSizeFlags(t, current_.byteSize) || !SetBaudFlags(t, current_.baudRate)) {
    errno = EINVAL;
    PortFailure();
    return false;
  }
  SetStopBitFlags(t, current_.stopBits);
  SetParityFlags(t, current_.parity);
  bool rtsOn = SetFlowFlags(t, current_.flowControl);
  if (system_->SetAttributes(fd_, &t) < 0) {
    PortFailure();
    return false;
  }
  // DTR is not used; RTS is held on unless it does handshaking. Lines a port
  // cannot drive (a pseudo-terminal has none) do not fail the open.
  system_->SetModemLines(fd_, TIOCM_DTR, false);
  if (rtsOn) system_->SetModemLines(fd_, TIOCM_RTS, true);
  connected_.store(true);
  return true;
}

bool SerialIOConnection::OpenWith(const std::string& portName, int32_t baudRate, uint8_t byteSize, uint8_t stopBits,
                                  uint8_t parity, uint8_t flowControl, int32_t readTimeout) {
  SerialIOConnectionSettings settings(portName, baudRate, byteSize, stopBits, parity, flowControl, readTimeout);
  return Open(&settings);
}

bool SerialIOConnection::IsConnected() { return connected_.load(); }

uint32_t SerialIOConnection::BytesAvailable() {
  cpMutexLocker lock(mutex_);
  if (PortClosed()) return 0;
  int count = 0;
  if (system_->BytesWaiting(fd_, &count) < 0) {
    PortFailure();
    return 0;
  }
  return static_cast<uint32_t>(std::max(count, 0));
}

int SerialIOConnection::Read(uint8_t* buffer, int count) {
  cpMutexLocker lock(mutex_);
  if (PortClosed()) return 0;
  // Reading only when bytes are waiting keeps Read from waiting on the device; BytesAvailable also
  // catches a hang-up first.
  if (!buffer || count <= 0 || BytesAvailable() == 0) return 0;
  ssize_t got = system_->Read(fd_, buffer, static_cast<size_t>(count));
  if (got < 0) {
    PortFailure();
    return 0;
  }
  return static_cast<int>(got);
}

bool SerialIOConnection::IsOpen() {
  cpMutexLocker lock(mutex_);
  return !PortClosed();
}

int SerialIOConnection::Write(const uint8_t* buffer, int count) {
  cpMutexLocker lock(mutex_);
  if (PortClosed()) return 0;
  if (!buffer || count <= 0) return 0;
  // A time-out returns the partial count and keeps the port open.
  ssize_t written = system_->Write(fd_, buffer, static_cast<size_t>(count), kWriteTimeoutConstant + count);
  if (written < 0) {
    PortFailure();
    return 0;
  }
  return static_cast<int>(written);
}

bool SerialIOConnection::Close() {
  cpMutexLocker lock(mutex_);
  if (fd_ >= 0) system_->Close(fd_);
  fd_ = -1;
  connected_.store(false);
  inputWait_.Wake();
  return true;
}

bool SerialIOConnection::WaitForInput(std::chrono::milliseconds bound) {
  if (system_ != &SerialPortSystem::Real() || !inputWait_.IsUsable()) return false;
  int copy = -1;
  {
    cpMutexLocker lock(mutex_);
    // The copy is waited on after the lock is released, so Close and Write are not held up; with
    // no connection the wait gets -1.
    if (connected_.load()) copy = DescriptorWait::Copy(fd_);
  }
  inputWait_.Wait(copy, bound);
  return true;
}

bool SerialIOConnection::Reopen() {
  cpMutexLocker lock(mutex_);
  // Copied because Open replaces current_ with what it is given.
  SerialIOConnectionSettings settings = current_;
  Close();
  return Open(&settings);
}

std::string SerialIOConnection::GetErrorText() {
  cpMutexLocker lock(mutex_);
  int code = GetLastError();
  std::string prefix = "Serial Port " + current_.portName;
  if (code == -1) return prefix + " has Error #-1: Invalid Handle";
  // Null for numbers it does not know, reported as unknown below.
  const char* text = strerrordesc_np(code);
  if (!text) return prefix + " has Unknown Error #" + std::to_string(code) + ".";
  return prefix + " has Error #" + std::to_string(code) + ": " + text;
}

// Callers hold mutex_ and have checked the port. Reading first keeps each attribute the change
// leaves alone.
bool SerialIOConnection::ChangeLine(const std::function<void(termios2&)>& change) {
  termios2 t{};
  if (system_->GetAttributes(fd_, &t) < 0) {
    PortFailure();
    return false;
  }
  change(t);
  if (system_->SetAttributes(fd_, &t) < 0) {
    PortFailure();
    return false;
  }
  return true;
}

bool SerialIOConnection::ChangeCheckedLine(const std::function<bool(termios2&)>& change) {
  bool valid = true;
  // A refused value leaves t unchanged, so the write-back changes nothing, but the port is still
  // closed with EINVAL; e.g. SetBaudRate(0) closes it.
  bool changed = ChangeLine([&](termios2& t) { valid = change(t); });
  if (changed && !valid) {
    errno = EINVAL;
    PortFailure();
    return false;
  }
  return changed;
}

bool SerialIOConnection::SetBaudRate(int32_t baudRate) {
  cpMutexLocker lock(mutex_);
  if (PortClosed()) return false;
  if (!ChangeCheckedLine([baudRate](termios2& t) { return SetBaudFlags(t, baudRate); })) return false;
  current_.baudRate = baudRate;
  return true;
}

bool SerialIOConnection::SetByteSize(uint8_t size) {
  cpMutexLocker lock(mutex_);
  if (PortClosed()) return false;
  if (!ChangeCheckedLine([size](termios2& t) { return SetByteSizeFlags(t, size); })) return false;
  current_.byteSize = size;
  return true;
}

bool SerialIOConnection::SetStopBits(uint8_t code) {
  cpMutexLocker lock(mutex_);
  if (PortClosed()) return false;
  current_.stopBits = code;
  return ChangeLine([code](termios2& t) { SetStopBitFlags(t, code); });
}

bool SerialIOConnection::SetParity(uint8_t code) {
  cpMutexLocker lock(mutex_);
  if (PortClosed()) return false;
  current_.parity = code;
  return ChangeLine([code](termios2& t) { SetParityFlags(t, code); });
}

bool SerialIOConnection::SetFlowControl(uint8_t code) {
  cpMutexLocker lock(mutex_);
  if (PortClosed()) return false;
  current_.flowControl = code;
  bool rtsOn = false;
  bool changed = ChangeLine([&](termios2& t) { rtsOn = SetFlowFlags(t, code); });
  // A failure to raise RTS is ignored here, unlike in SetRTS.
  if (changed && rtsOn) system_->SetModemLines(fd_, TIOCM_RTS, true);
  return changed;
}

bool SerialIOConnection::SetTimeout(int32_t milliseconds) {
  cpMutexLocker lock(mutex_);
  if (PortClosed()) return false;
  current_.readTimeout = milliseconds;
  return ChangeLine([milliseconds](termios2& t) { SetTimeoutFlags(t, milliseconds); });
}

bool SerialIOConnection::SetRTS(bool on) { return DriveModemLine(TIOCM_RTS, on); }

bool SerialIOConnection::SetDTR(bool on) { return DriveModemLine(TIOCM_DTR, on); }

bool SerialIOConnection::DriveModemLine(int line, bool on) {
  cpMutexLocker lock(mutex_);
  if (PortClosed()) return false;
  if (system_->SetModemLines(fd_, line, on) < 0) {
    PortFailure();
    return false;
  }
  return true;
}

// Probes the port so the getters notice one that has gone away; a failure closes it and they
// return 0.
bool SerialIOConnection::PortReadable() {
  if (PortClosed()) return false;
  termios2 t{};
  if (system_->GetAttributes(fd_, &t) < 0) {
    PortFailure();
    return false;
  }
  return true;
}

int32_t SerialIOConnection::GetBaudRate() {
  cpMutexLocker lock(mutex_);
  return PortReadable() ? current_.baudRate : 0;
}

uint8_t SerialIOConnection::GetStopBits() {
  cpMutexLocker lock(mutex_);
  return PortReadable() ? current_.stopBits : 0;
}

uint8_t SerialIOConnection::GetByteSize() {
  cpMutexLocker lock(mutex_);
  return PortReadable() ? current_.byteSize : 0;
}

uint8_t SerialIOConnection::GetParity() {
  cpMutexLocker lock(mutex_);
  return PortReadable() ? current_.parity : 0;
}

uint8_t SerialIOConnection::GetFlowControl() {
  cpMutexLocker lock(mutex_);
  return PortReadable() ? current_.flowControl : 0;
}

SerialIOConnectionSettings SerialIOConnection::GetCurrentSettings() const {
  cpMutexLocker lock(mutex_);
  return current_;
}
