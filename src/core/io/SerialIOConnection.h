// A connection over a serial port of the system (termios), with setters and
// getters for each line parameter and the RTS and DTR lines.
#pragma once

#include <functional>
#include <string>

#include "core/io/DescriptorWait.h"
#include "core/io/IOConnection.h"

class SerialPortSystem;
struct termios2;

class SerialIOConnection : public IOConnection {
 public:
  // Opens at once when given settings. `system` stands in for the system calls
  // (tests); null means the real ones.
  explicit SerialIOConnection(const IOConnectionSettings* settings = nullptr, SerialPortSystem* system = nullptr);
  ~SerialIOConnection() override;

  bool Open(const IOConnectionSettings* settings) override;
  bool IsConnected() override;
  uint32_t BytesAvailable() override;
  int Read(uint8_t* buffer, int count) override;
  bool IsOpen() override;
  int Write(const uint8_t* buffer, int count) override;
  bool Close() override;
  bool Reopen() override;
  // "Serial Port <port> has Error #<code>: <system text>" (also with no error).
  std::string GetErrorText() override;
  // poll() on the port (only with the real system calls: a stand-in's ports are polled).
  bool WaitForInput(std::chrono::milliseconds bound) override;
  void WakeInputWait() override { inputWait_.Wake(); }

  bool OpenWith(const std::string& portName, int32_t baudRate, uint8_t byteSize, uint8_t stopBits, uint8_t parity,
                uint8_t flowControl, int32_t readTimeout);
  // Each needs an open port; a failing system call closes the port. Stop bits,
  // parity, flow control and time-out are stored before the call (a Reopen
  // uses them even after a failure); baud rate and byte size only after success.
  bool SetBaudRate(int32_t baudRate);
  bool SetStopBits(uint8_t code);     // 1 one, 2 two
  bool SetByteSize(uint8_t size);     // 5 to 8
  bool SetParity(uint8_t code);       // 1 none, 2 odd, 3 even (both checked on input)
  bool SetFlowControl(uint8_t code);  // 1 none, 2 XON/XOFF, 3 RTS/CTS
  bool SetTimeout(int32_t milliseconds);
  bool SetRTS(bool on);
  bool SetDTR(bool on);
  // The stored values; 0 with the port closed.
  int32_t GetBaudRate();
  uint8_t GetStopBits();
  uint8_t GetByteSize();
  uint8_t GetParity();
  uint8_t GetFlowControl();

  SerialIOConnectionSettings GetCurrentSettings() const;

 private:
  bool PortClosed();   // true (error -1) when no port is open
  void PortFailure();  // records errno and closes the port
  bool OpenPort();
  // Reads the attributes, changes them and writes them back; a failure is a port failure.
  bool ChangeLine(const std::function<void(termios2&)>& change);
  // The same for a change that may refuse its value (false): that fails with EINVAL.
  bool ChangeCheckedLine(const std::function<bool(termios2&)>& change);
  // Sets or clears one modem line (TIOCM_RTS, TIOCM_DTR); a failure is a port failure.
  bool DriveModemLine(int line, bool on);
  bool PortReadable();  // open, and its attributes can be read

  SerialPortSystem* system_;
  int fd_ = -1;
  SerialIOConnectionSettings current_;
  DescriptorWait inputWait_;
};
