// A byte stream over TCP (BSD sockets), as a client, or as a listening server
// that takes the first peer that connects.
#pragma once

#include <string>

#include "core/io/DescriptorWait.h"
#include "core/io/IOConnection.h"

class wxSocketIOConnection : public IOConnection {
 public:
  explicit wxSocketIOConnection(const IOConnectionSettings* settings = nullptr);
  ~wxSocketIOConnection() override;

  // Connects (client) or listens (server flag set); true only when the client
  // is connected or the server listens.
  bool Open(const IOConnectionSettings* settings) override;
  // A client: its link is up. A server: a peer has connected (it is taken now
  // when one is waiting) and is still there.
  bool IsConnected() override;
  uint32_t BytesAvailable() override;  // up to 1,024 bytes peeked
  int Read(uint8_t* buffer, int count) override;
  bool IsOpen() override;
  int Write(const uint8_t* buffer, int count) override;
  bool Close() override;
  bool Reopen() override;
  // "wxSocket <host> <port>: Error #<code>: <text>", or "No Error".
  std::string GetErrorText() override;
  // poll() on the data socket, or on a server's listening one until a peer comes.
  bool WaitForInput(std::chrono::milliseconds bound) override;
  void WakeInputWait() override { inputWait_.Wake(); }

  // Takes over a connected socket made elsewhere (for example one accepted from
  // a listening server); the peer's address becomes the current host and port.
  bool AttachSocket(int socket, bool server);

  // How long Open waits for a client's connection (default 10 s) and Write for
  // room to send (default 2 s).
  void SetConnectTimeout(int milliseconds) { connectTimeout_ = milliseconds; }
  void SetWriteTimeout(int milliseconds) { writeTimeout_ = milliseconds; }

  wxSocketIOConnectionSettings GetCurrentSettings() const;
  uint16_t GetLocalPort() const;  // of the listening or connected socket

 private:
  bool HasSocket();  // false and "no socket" recorded when there is none
  void RecordErrno(int error);
  void CloseSockets();
  bool TakeWaitingPeer();  // server: accepts a waiting peer
  int DataSocket() const { return server_ ? peer_ : socket_; }
  bool PeerGone(int fd);

  wxSocketIOConnectionSettings current_;
  int socket_ = -1;  // the client's socket, or the server's listening one
  int peer_ = -1;    // the server's accepted peer
  bool server_ = false;
  bool linkDown_ = false;  // the peer closed or reset the link
  uint8_t peek_[1024];
  int connectTimeout_ = 10000;
  int writeTimeout_ = 2000;
  DescriptorWait inputWait_;
};
