// Turns any connection into a source of events: a reader thread of its own
// polls the wrapped connection every millisecond and tells its listeners
// what happened (bytes, an error, the link up or down). Writes, state
// queries, Reopen and the error text pass through to the wrapped connection;
// reads arrive only as events.
//
// Locks: the inner lock (wrapped connection, running flag) before the
// listener lock, never the other way. Listeners run on the reader thread
// under the listener lock, without the inner lock.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "core/io/AsyncIOEvent.h"
#include "core/io/IOConnection.h"
#include "core/util/cpThread.h"

class AsyncIOConnection : public cpThread, public IOConnection {
 public:
  AsyncIOConnection();
  ~AsyncIOConnection() override;

  int Run() override;

  // Wraps a connection (not owned); raises no event for its present state.
  void Attach(IOConnection* connection);
  // Forgets the wrapped connection without closing it (one it owns, from
  // Open, is deleted).
  void Detach();
  void AddListener(AsyncIOListener* listener);
  // Removes one entry (a listener added twice stays once).
  void RemoveListener(AsyncIOListener* listener);

  // Builds and wraps (and owns) a connection from the settings; null settings
  // only give up the wrapped one. True when the new connection is open.
  bool Open(const IOConnectionSettings* settings) override;
  // The pass-through operations; with nothing wrapped they fail (false, 0, -1).
  bool IsConnected() override;
  uint32_t BytesAvailable() override { return 0; }  // bytes come as events
  int16_t ReadByte() override { return -1; }
  int Read(uint8_t*, int) override { return 0; }
  bool IsOpen() override;
  bool WriteByte(uint8_t byte) override;
  int Write(const uint8_t* buffer, int count) override;
  // Closes and forgets the wrapped connection (deleting it when owned).
  bool Close() override;
  bool Reopen() override;
  std::string GetErrorText() override;

  // The poll interval (1 ms) and the most read per pass (65,535 bytes).
  static constexpr int kPollMilliseconds = 1;
  static constexpr int kBufferSize = 65535;

 private:
  void Notify() JEX_REQUIRES(innerLock_);  // releases the inner lock meanwhile
  // Forgets the wrapped connection; the owned one (if it was) is handed back.
  std::unique_ptr<IOConnection> TakeWrapped(IOConnection** wrapped);
  void GiveUpWrapped();

  cpMutex innerLock_;
  cpMutex listenerLock_;
  IOConnection* wrapped_ JEX_GUARDED_BY(innerLock_) = nullptr;
  std::vector<uint8_t> buffer_;
  AsyncIOEvent event_;
  std::vector<AsyncIOListener*> listeners_ JEX_GUARDED_BY(listenerLock_);
  bool lastConnected_ JEX_GUARDED_BY(innerLock_) = false;
  std::atomic<bool> running_{true};
  std::unique_ptr<IOConnection> owned_ JEX_GUARDED_BY(innerLock_);  // the wrapped one, when it came from Open
};
