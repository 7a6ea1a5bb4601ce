// The packet engine of a pod device.
//
// It listens to the device's asynchronous connection, cuts the received bytes
// into packets and calls the callbacks registered for each packet's command
// id (then those registered for every id) on a thread of its own, in cycles
// at least pollInterval ms apart. Any thread may write packets through it and
// run send-and-wait transactions: send, wait for the reply id, resend on
// time-out, give up after `retries` resends.
//
// A cycle runs once its pause of pollInterval ms has passed and there is
// something to do: bytes or a reopened notice came, or a handler's deadline
// passed (a handler past its deadline gets its notice at every cycle, as
// before). An engine with nothing to do sleeps instead of cycling every
// pollInterval: bytes that come after the pause are handled at once, those
// that come during it at its end, and a deadline fires when it passes, never
// later than with a cycle every pollInterval.
//
// A deadline fires only in a cycle whose parse began after it, so every byte
// received before it has been dispatched first: an answer that came in time
// while a long dispatch held the thread is taken, not resent. A deadline
// that passed during a cycle fires in the next one.
//
// Callbacks run on the engine thread with the handler lock held. They may
// write packets and register or unregister handlers; they must not start a
// transaction on the same engine, whose reply only that thread can deliver.
// Nor may the connection's reader thread, which brings the reply's bytes: a
// transaction started on either thread is refused at once with
// kPodWrongThread and logged, instead of waiting for ever. A waiting thread
// with a cancel token (PodCancel.h) is let go at once when it is cancelled,
// also while it waits for another thread's transaction to end.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/io/AsyncIOConnection.h"
#include "core/pod/PodEvent.h"
#include "core/pod/PodPacket.h"
#include "core/pod/PodPacketReceiver.h"
#include "core/util/PlainMutex.h"
#include "core/util/ThreadAnnotations.h"
#include "core/util/cpMutex.h"
#include "core/util/cpThread.h"

// One registered packet callback.
struct pod_packet_callback_t {
  int id = kPodAnyId;  // command id, or -1 for every id
  PodPacketCallback fn = nullptr;
  void* context = nullptr;
  bool oneShot = false;  // removed after its first packet, or when its resends are used up
  PodPacket packet;      // a transaction's sent packet, for resends; id 0xFFFF when none
  int64_t registeredMs = 0;
  int64_t deadlineMs = 0;  // 0: no time-out
  int tries = 0;           // time-outs so far
  int extraMs = 0;         // the command's extra reply time, added at each resend

  // Kept by the engine.
  uint64_t generation = 0;     // registration order
  uint64_t receivedAfter = 0;  // packets whose frame began before this stream position pass it by
  bool removed = false;        // gone; freed once no walk over the lists is in progress
};

class AsyncPod : public cpThread, public AsyncIOListener {
 public:
  AsyncPod();
  ~AsyncPod();
  AsyncPod(const AsyncPod&) = delete;
  AsyncPod& operator=(const AsyncPod&) = delete;

  // Settings; any thread may change them at any time.
  std::atomic<int> pollInterval{10};    // ms between engine cycles
  std::atomic<int> retries{3};          // resends before a transaction fails
  std::atomic<int> replyTimeout{2000};  // ms allowed for a reply before a resend
  // ms an engine with nothing to do sleeps at most before it looks again
  // all the same (tests lengthen it to show what woke the engine).
  std::atomic<int> idleWakeBound{1000};

  // The header form of written and parsed frames: false for the four-digit
  // form of the current command set, true for the two-digit legacy form.
  void SetLegacyFraming(bool legacy);
  // How the log names the unit ("5730": "the 5730 did not answer "Stream"
  // within 8 s"); the device sets it; "pod" until then. Any thread.
  void SetUnitName(const std::string& name);
  std::string GetUnitName() const;
  bool IsLegacyFraming() const { return legacyFraming_.load(); }

  // Attaches the connection (null detaches it). The engine listens to its
  // events and writes through it; it never owns or closes it.
  void SetConnection(AsyncIOConnection* connection);

  // A handler for one command id, or with -1 for every id. With a time-out it
  // receives a time-out notice at every cycle after the deadline until it is
  // unregistered. False for a null function.
  bool RegisterCallback(int id, PodPacketCallback fn, void* context, unsigned timeoutMs = 0);
  // Removes the first handler of that id with this function and context.
  bool UnregisterCallback(int id, PodPacketCallback fn, void* context);

  // Writes the packet's frame in one write; true when all of it was written.
  // False without a connection, or for a packet that cannot be framed.
  bool WritePacket(const PodPacket& packet);
  // Whether WritePacket can frame the packet in the present framing.
  bool CanFrame(const PodPacket& packet) const;
  // Writes bytes unchanged; the count written (0 without a connection).
  int WriteRaw(const uint8_t* data, int count);

  // Sends the packet and waits for the first packet with the reply id (-1:
  // the sent id), resending when replyTimeout + extraMs have passed since
  // the last send, up to `retries` times. kPodOk with the reply copied, kPodNotConnected without a
  // connected connection, kPodTimeout (logged) when the resends are used up. With `ignoreEarlier` set, a
  // packet of the reply id that began to arrive before the send is not taken
  // as the reply; nothing received is dropped either way. `commandName`
  // names the command in the log (empty: its id).
  PodResult SendAndWait(const PodPacket& packet, PodPacket* reply, bool ignoreEarlier = true, int extraMs = 0,
                        int replyId = kPodAnyId, const std::string& commandName = std::string());
  // As SendAndWait (a reply that began to arrive before the send is not
  // taken), but the packet goes out once and is never resent: the wait ends
  // `waitMs` after the send. For a question whose repeat could be answered
  // in another's place, and for a unit given one short wait.
  PodResult SendOnceAndWait(const PodPacket& packet, PodPacket* reply, int waitMs, int replyId = kPodAnyId,
                            const std::string& commandName = std::string());
  // Writes bytes unframed and waits for the next packet of any id (the boot
  // loader's transaction): kPodOk with that packet, kPodTimeout when none came
  // within replyTimeout x retries, kPodReopened when the link was reopened.
  PodResult WriteRawAndWait(const uint8_t* data, int count, PodPacket* reply);

  // Drops every unparsed byte and every waiting packet.
  void Flush();

  // One whole engine cycle on the calling thread, which acts for the engine
  // thread: parse, dispatch, check time-outs. For tests and benchmarks that
  // set a long pollInterval.
  void RunCycle();

  // Stream positions (bytes received since construction): how far the
  // connection has delivered, and how far the engine has parsed and
  // dispatched. Once the second reaches a value the first had, the handlers
  // have seen every packet received until then. Any thread.
  uint64_t GetReceivedMark() { return receiver_.ReceivedMark(); }
  uint64_t GetHandledMark() const { return handledMark_.load(std::memory_order_acquire); }

  // Listener slot: received bytes are kept for the next pass; a reopened link
  // is told to the every-id handlers on the engine thread.
  void OnAsyncIOEvent(AsyncIOEvent* event) override;

  // For tests and diagnostics.
  uint64_t GetCycleCountForTesting() const { return cycles_.load(); }  // the engine thread's
  size_t GetUnparsedCountForTesting() { return receiver_.UnparsedCount(); }
  size_t GetQueuedCountForTesting() { return receiver_.QueuedCount(); }
  // Handlers registered now, those of transactions included.
  size_t GetHandlerCountForTesting();
  // Transactions waiting for another's to end.
  int GetWaitingTransactionCountForTesting();
  // How much longer the engine sleeps until work comes, on a plan made with
  // the deadlines as they are now (0: it is awake or already woken): from
  // the moment this is seen, only bytes, a notice, an earlier deadline or
  // the plan's end wake it.
  std::chrono::milliseconds GetIdleSleepForTesting();
  // Where a transaction meets its turn and a cancel; a test's hook may stop
  // the thread there. kWokenForTurn comes with the turn lock held.
  enum class TurnPoint {
    kTurnTaken,     // TakeTurn returned the turn
    kWokenForTurn,  // a queued transaction woke to find the turn taken, before it reads its cancelled flag
    kCancelMarked,  // the cancel marked the transaction, before it wakes the queue
    kCancelSeen,    // a transaction found it was cancelled while it took its turn
    kHandlerAdded,  // the reply handler is registered, before the send
  };
  // Set before any transaction runs.
  void SetTurnHookForTesting(std::function<void(TurnPoint)> hook);

 protected:
  int Run() override;

 private:
  struct Transaction;
  using HandlerList = std::list<pod_packet_callback_t>;

  static int64_t NowMs();
  static void ReplyCallback(PodEvent* event);
  void OnReply(Transaction* transaction, PodEvent* event);
  // The waiting thread's cancel token ends the transaction (kPodCancelled),
  // whether it waits for its turn or for its reply.
  void CancelWait(Transaction& transaction);
  // Waits until no other transaction runs; false (without the turn) once the
  // transaction was cancelled.
  bool TakeTurn(Transaction& transaction);
  void EndTurn();
  void AtTurnPoint(TurnPoint point);

  bool IsConnected();
  // True (and logged) when the calling thread is the one that would have to
  // deliver the reply: the engine's own, or the connection's reader.
  // `what` says what was asked ("a send-and-wait for the 5730's answer to ...").
  bool WaitWouldDeadlock(const std::string& what);
  // "the 5730's answer to "Stream"" (the command's id when it has no name).
  std::string DescribeAnswer(uint16_t id, const std::string& commandName) const;
  void LogTimeout(const std::string& asked, int64_t boundMs) const;
  // Adds a record under the handler lock; the record as stored.
  pod_packet_callback_t* AddHandler(const pod_packet_callback_t& record);
  bool RemoveHandler(int id, PodPacketCallback fn, void* context);
  // Registers the reply handler (its deadline timeoutMs from now), sends,
  // waits for the reply or the end of the resends, removes the handler.
  PodResult Transact(Transaction& transaction, const pod_packet_callback_t& handler, int64_t timeoutMs,
                     bool ignoreEarlier, const PodPacket* packet, const uint8_t* raw, int rawCount);
  // SendAndWait's body: with `resend` the packet is sent again at each time-out
  // of `timeoutMs` (plus the command's extra time) up to `retries` times;
  // `boundMs` is the longest it may wait.
  PodResult SendAndWaitFor(const PodPacket& packet, PodPacket* reply, bool ignoreEarlier, int extraMs, int replyId,
                           const std::string& commandName, bool resend, int64_t timeoutMs, int64_t boundMs);

  using SteadyTime = std::chrono::steady_clock::time_point;

  // The pause after a cycle that ended at `cycleEnd`, then the sleep until
  // the next cycle is due; false once the engine is being destroyed.
  bool WaitForNextCycle(SteadyTime cycleEnd) JEX_REQUIRES(engineThread_);
  // Something for the next cycle came (bytes, a notice): wakes a sleeping engine.
  void Signal();
  // A deadline at `deadlineMs` (of NowMs) now exists: the engine sleeps no later.
  void PlanDeadline(int64_t deadlineMs);

  void DispatchPackets() JEX_REQUIRES(engineThread_);
  void DeliverReopenNotices();
  // Checks the deadlines that passed before `parsedAtMs` (of NowMs), when
  // the cycle's parse began, and plans the wake-up for the next one.
  void CheckTimeouts(int64_t parsedAtMs);
  // Calls the handlers of the list for one packet (or notice).
  void CallHandlers(HandlerList& list, PodEvent& event, uint64_t frameStart, uint64_t generationLimit)
      JEX_REQUIRES(handlerLock_);
  // Frees removed records and empty lists once no walk is in progress.
  void Sweep() JEX_REQUIRES(handlerLock_);

  std::atomic<bool> legacyFraming_{false};
  mutable PlainMutex nameLock_;
  std::string unitName_ JEX_GUARDED_BY(nameLock_) = "pod";
  AsyncIOConnection* writeConnection_ JEX_GUARDED_BY(writeLock_) = nullptr;
  AsyncIOConnection* listenConnection_ JEX_GUARDED_BY(writeLock_) = nullptr;
  std::atomic<const AsyncIOConnection*> listening_{nullptr};  // the same, for the affinity check

  PodPacketReceiver receiver_;  // holds the buffer and queue locks

  // Nesting, outer before inner: a cancel token's lock before turnMutex_ and
  // replyLock_ (its Cancel calls CancelWait); turnMutex_ before replyLock_
  // (TakeTurn); handlerLock_ before writeLock_, the receiver's locks and
  // replyLock_ (a send, OnReply), never under them. Under replyLock_ a
  // transaction's flags are only read or set: the token's wake and the turn
  // are never given back while it is held.
  cpMutex writeLock_;
  cpMutex handlerLock_;
  cpMutex replyLock_;
  cpCondition replyCondition_{&replyLock_};

  // One transaction at a time. A lock would hold a cancelled thread until
  // the transaction before it ends: a turn taken under a condition lets it go.
  PlainMutex turnMutex_;
  std::condition_variable turnChanged_;  // waits on turnMutex_.native()
  bool turnTaken_ JEX_GUARDED_BY(turnMutex_) = false;
  int waitingForTurn_ JEX_GUARDED_BY(turnMutex_) = 0;
  std::function<void(TurnPoint)> turnHook_;  // set before any transaction

  std::unordered_map<int, HandlerList> handlers_ JEX_GUARDED_BY(handlerLock_);
  uint64_t nextGeneration_ JEX_GUARDED_BY(handlerLock_) = 1;
  int walkDepth_ JEX_GUARDED_BY(handlerLock_) = 0;
  bool sweepNeeded_ JEX_GUARDED_BY(handlerLock_) = false;
  // The engine thread's (or RunCycle's caller's) own.
  ThreadRole engineThread_;
  uint64_t dispatchPass_ JEX_GUARDED_BY(engineThread_) = 0;

  std::atomic<int> reopenNotices_{0};
  PodPacket reopenNotice_;

  std::atomic<bool> running_{true};
  std::atomic<uint64_t> cycles_{0};
  std::atomic<uint64_t> handledMark_{0};  // see GetHandledMark
  // The engine's sleep, cut short by destruction and, once the pause is over,
  // by bytes, notices and new deadlines.
  PlainMutex sleepMutex_;
  std::condition_variable wake_;  // waits on sleepMutex_.native()
  bool workPending_ JEX_GUARDED_BY(sleepMutex_) = false;     // bytes or a notice came since the last cycle began
  bool waitingForWork_ JEX_GUARDED_BY(sleepMutex_) = false;  // the engine sleeps until work comes: Signal wakes it
  SteadyTime sleepEnd_ JEX_GUARDED_BY(sleepMutex_);          // the end of that sleep
  // The earliest deadline of a handler (NowMs), or none.
  int64_t nextDeadlineMs_ JEX_GUARDED_BY(sleepMutex_) = INT64_MAX;
  int pauseArrivals_ JEX_GUARDED_BY(engineThread_) = 0;  // cycles in a row whose bytes came during their pause
};
