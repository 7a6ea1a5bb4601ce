// What a connection is opened with: one settings class per kind of link,
// each with its numeric type code. CreateConnection turns settings into a
// connection of the matching kind.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class IOConnectionSettings {
 public:
  IOConnectionSettings(int type, const std::string& name) : type_(type), name_(name) {}
  virtual ~IOConnectionSettings() = default;

  virtual int GetType() const { return type_; }
  virtual std::string GetName() const { return name_; }
  // A new object of the same class, equal in every field; owned by the caller.
  virtual IOConnectionSettings* Clone() const = 0;
  // One line naming the target.
  virtual std::string GetDescription() const = 0;

  std::unique_ptr<IOConnectionSettings> CloneUnique() const { return std::unique_ptr<IOConnectionSettings>(Clone()); }

 protected:
  IOConnectionSettings(const IOConnectionSettings&) = default;
  IOConnectionSettings& operator=(const IOConnectionSettings&) = default;

 private:
  int type_;
  std::string name_;
};

// Type codes.
constexpr int kFtdiConnectionType = 1;
constexpr int kSerialConnectionType = 2;
constexpr int kSocketConnectionType = 3;
constexpr int kUdpConnectionType = 4;

// An FTDI USB device found by wildcard masks over its description and serial
// number ("*" any run of characters, "?" any one character, whole text).
class FTDI_ConnectionSettings : public IOConnectionSettings {
 public:
  FTDI_ConnectionSettings(const std::string& descriptionMask = "", const std::string& serialMask = "",
                          int32_t baudRate = 9600, uint16_t flowControl = 0);
  FTDI_ConnectionSettings(const FTDI_ConnectionSettings&) = default;
  FTDI_ConnectionSettings& operator=(const FTDI_ConnectionSettings&) = default;

  FTDI_ConnectionSettings* Clone() const override { return new FTDI_ConnectionSettings(*this); }
  std::string GetDescription() const override;  // "<description mask> - <serial mask>"

  std::string GetDescriptionMask() const { return descriptionMask_; }
  std::string GetSerialMask() const { return serialMask_; }
  int32_t GetBaudRate() const { return baudRate_; }
  uint16_t GetFlowControl() const { return flowControl_; }
  void SetDescriptionMask(const std::string& mask) { descriptionMask_ = mask; }
  void SetSerialMask(const std::string& mask) { serialMask_ = mask; }
  void SetBaudRate(int32_t baudRate) { baudRate_ = baudRate; }
  void SetFlowControl(uint16_t flowControl) { flowControl_ = flowControl; }

 private:
  std::string descriptionMask_;
  std::string serialMask_;
  int32_t baudRate_;
  uint16_t flowControl_;
};

// A serial port. Codes: stop bits 1 one, 2 two; parity 1 none, 2 odd, 3 even;
// flow control 1 none, 2 XON/XOFF, 3 RTS/CTS.
class SerialIOConnectionSettings : public IOConnectionSettings {
 public:
  // Note the order: byte size comes before stop bits here.
  SerialIOConnectionSettings(const std::string& portName = "", int32_t baudRate = 9600, uint8_t byteSize = 8,
                             uint8_t stopBits = 1, uint8_t parity = 1, uint8_t flowControl = 1,
                             int32_t readTimeout = 0);
  SerialIOConnectionSettings(const SerialIOConnectionSettings&) = default;
  SerialIOConnectionSettings& operator=(const SerialIOConnectionSettings&) = default;

  SerialIOConnectionSettings* Clone() const override { return new SerialIOConnectionSettings(*this); }
  std::string GetDescription() const override { return portName; }

  std::string portName;
  int32_t baudRate;
  uint8_t stopBits;
  uint8_t byteSize;
  uint8_t parity;
  uint8_t flowControl;
  int32_t readTimeout;  // milliseconds
};

// A TCP peer.
class wxSocketIOConnectionSettings : public IOConnectionSettings {
 public:
  wxSocketIOConnectionSettings(const std::string& host = "", uint16_t port = 0);
  wxSocketIOConnectionSettings(const wxSocketIOConnectionSettings&) = default;
  wxSocketIOConnectionSettings& operator=(const wxSocketIOConnectionSettings&) = default;

  wxSocketIOConnectionSettings* Clone() const override { return new wxSocketIOConnectionSettings(*this); }
  std::string GetDescription() const override;  // "TCP/IP <host> <port>"

  std::string host;
  uint16_t port;
};

// A UDP peer, broadcast or multicast group. Cast types: 0 unicast,
// 1 broadcast, 2 multicast. The second address (IPv4, host byte order) is the
// broadcast address, or the local interface of a multicast group.
class UDPIOConnectionSettings : public IOConnectionSettings {
 public:
  UDPIOConnectionSettings(const std::string& address = "", uint16_t port = 0, int32_t castType = 0,
                          uint32_t secondAddress = 0, bool bind = true);
  UDPIOConnectionSettings(const UDPIOConnectionSettings&) = default;
  UDPIOConnectionSettings& operator=(const UDPIOConnectionSettings&) = default;

  UDPIOConnectionSettings* Clone() const override { return new UDPIOConnectionSettings(*this); }
  std::string GetDescription() const override;  // "UDP/IP <address> <port>"

  std::string address;
  uint16_t port;
  int32_t castType;
  uint32_t secondAddress;
  bool bind;
};

constexpr int32_t kUdpUnicast = 0;
constexpr int32_t kUdpBroadcast = 1;
constexpr int32_t kUdpMulticast = 2;

// "Unicast", "Broadcast", "Multicast", or "Invalid Type #<n>".
std::string UdpCastTypeName(int32_t castType);
