// Datagrams over UDP (BSD sockets): to one peer (unicast; only that peer's
// datagrams are taken), to a broadcast address, or to a multicast group.
// Reads take whole datagrams; the socket never blocks.
#pragma once

#include <netinet/in.h>

#include <string>

#include "core/io/DescriptorWait.h"
#include "core/io/IOConnection.h"

class UDPIOConnection : public IOConnection {
 public:
  explicit UDPIOConnection(const IOConnectionSettings* settings = nullptr);
  ~UDPIOConnection() override;

  bool Open(const IOConnectionSettings* settings) override;
  bool IsConnected() override;
  // The size of the next datagram (up to 65,535 bytes), 0 when none waits.
  uint32_t BytesAvailable() override;
  // One datagram, cut to `count` bytes.
  int Read(uint8_t* buffer, int count) override;
  bool IsOpen() override;
  // The bytes as one datagram to the destination.
  int Write(const uint8_t* buffer, int count) override;
  bool Close() override;
  bool Reopen() override;
  // "Socket: Address = <a>, port = <p>, type = <cast>: Error #<code>: <text>" (always).
  std::string GetErrorText() override;
  // poll() on the socket.
  bool WaitForInput(std::chrono::milliseconds bound) override;
  void WakeInputWait() override { inputWait_.Wake(); }

  sockaddr_in GetDestination() const;
  sockaddr_in GetSource() const;  // the sender of the last datagram received
  int GetSocket() const;
  UDPIOConnectionSettings GetCurrentSettings() const;

 private:
  bool HasSocket();
  void RecordError();  // from errno (or "no socket")
  // The same for a send or receive, where nothing to take or no room to send
  // yet (code 11) is no failure: the code stays, the error flag does not.
  void RecordTransferError();
  bool SetUpUnicast();
  bool SetUpBroadcast();
  bool SetUpMulticast();
  bool BindAnyLocal();

  int socket_ = -1;
  DescriptorWait inputWait_;
  sockaddr_in destination_{};
  sockaddr_in source_{};
  uint8_t peek_[1024];
  UDPIOConnectionSettings current_;
};
