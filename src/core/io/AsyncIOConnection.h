// Turns any connection into a source of events: a reader thread of its own
// looks at the wrapped connection and tells its listeners what happened
// (bytes, an error, the link up or down). Writes, state queries, Reopen and
// the error text pass through to the wrapped connection; reads arrive only as
// events.
//
// Between two looks the reader waits until the wrapped connection says bytes
// may have come (a descriptor's poll(), an emulated device's signal, the
// libftdi reader's), at most kWaitBoundMilliseconds, so that a link change
// is seen within that bound even when nothing says so; a kind whose wait
// also ends at every link change and error (FTDI) waits up to
// kToldWaitBoundMilliseconds; a kind that cannot tell is looked at every
// millisecond. Each look is the same as before:
// events, their order and their content do not depend on the wait.
//
// Locks: the inner lock (wrapped connection, running flag) before the
// listener lock, never the other way, and before the wait lock. Listeners
// run on the reader thread under the listener lock, without the inner lock;
// the reader waits without either.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "core/io/AsyncIOEvent.h"
#include "core/io/IOConnection.h"
#include "core/util/PlainMutex.h"
#include "core/util/cpThread.h"

class AsyncIOConnection : public cpThread, public IOConnection {
 public:
  AsyncIOConnection();
  ~AsyncIOConnection() override;

  int Run() override;

  // Wraps a connection (not owned); raises no event for its present state.
  void Attach(IOConnection* connection);
  // Forgets the wrapped connection without closing it (one it owns, from
  // Open, is deleted); returns once the reader no longer waits in it.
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

  // The poll interval of a connection that cannot wait (1 ms), the longest
  // wait of one that can (50 ms), or of one whose wait also ends at every
  // link change and error (1 s), and the most read per pass (65,535 bytes).
  static constexpr int kPollMilliseconds = 1;
  static constexpr int kWaitBoundMilliseconds = 50;
  static constexpr int kToldWaitBoundMilliseconds = 1000;
  static constexpr int kBufferSize = 65535;
  // Another bound for every wait (tests lengthen it to show that a signal,
  // not the bound, ended a wait, or shorten it).
  void SetWaitBound(std::chrono::milliseconds bound) {
    waitBound_.store(static_cast<int>(bound.count()));
    toldWaitBound_.store(static_cast<int>(bound.count()));
  }
  // The reader waits with nothing wrapped: from the moment this is seen, only
  // a connection wrapped (Attach, Open) or the bound ends that wait (for tests).
  bool IsWaitingForAConnectionForTesting();

 private:
  void Notify() JEX_REQUIRES(innerLock_);  // releases the inner lock meanwhile
  // Forgets the wrapped connection once the reader no longer waits in it;
  // the owned one (if it was) is handed back.
  std::unique_ptr<IOConnection> TakeWrapped(IOConnection** wrapped);
  void GiveUpWrapped();
  // One look at the wrapped connection; true when it reported something or
  // read bytes.
  bool Pass() JEX_REQUIRES(innerLock_);
  // Waits before the next pass; false when the wait ended before its bound.
  bool WaitForWork();
  // Returns once the reader no longer waits in `old` (no longer wrapped).
  void StopWaitingOn(IOConnection* old);
  // Ends the reader's wait for a connection to be wrapped, or the
  // connection's own wait.
  void Kick();

  cpMutex innerLock_;
  cpMutex listenerLock_;
  IOConnection* wrapped_ JEX_GUARDED_BY(innerLock_) = nullptr;
  std::vector<uint8_t> buffer_;
  AsyncIOEvent event_;
  std::vector<AsyncIOListener*> listeners_ JEX_GUARDED_BY(listenerLock_);
  bool lastConnected_ JEX_GUARDED_BY(innerLock_) = false;
  std::atomic<bool> running_{true};
  std::unique_ptr<IOConnection> owned_ JEX_GUARDED_BY(innerLock_);  // the wrapped one, when it came from Open
  std::atomic<int> waitBound_{kWaitBoundMilliseconds};
  std::atomic<int> toldWaitBound_{kToldWaitBoundMilliseconds};

  // The connection the reader waits in (null: none, or no connection
  // wrapped), and a kick for a reader that waits with nothing wrapped.
  PlainMutex waitLock_;
  std::condition_variable_any waitChanged_;
  IOConnection* waitingOn_ JEX_GUARDED_BY(waitLock_) = nullptr;
  bool waiting_ JEX_GUARDED_BY(waitLock_) = false;
  bool kicked_ JEX_GUARDED_BY(waitLock_) = false;
};
