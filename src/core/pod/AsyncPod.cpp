#include "core/pod/AsyncPod.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <utility>
#include <string>

#include "core/pod/PodCancel.h"
#include "core/pod/PodFrame.h"
#include "core/pod/PodWaitWatch.h"
#include "core/util/LogWriter.h"

// The state of one transaction, on its caller's stack. The reply handler's
// context points here, so a report can only ever reach the transaction that
// registered it.
struct AsyncPod::Transaction {
  AsyncPod* engine = nullptr;
  PodPacket* reply = nullptr;
  PodResult status = kPodTimeout;
  bool done = false;
  bool cancelled = false;  // ended by the waiting thread's cancel token; no report reaches it after
  uint64_t donePass = 0;   // the dispatch pass that completed it
};

AsyncPod::AsyncPod() {
  reopenNotice_.Reset(kPodReopenNoticeId);
  handlers_.reserve(100);
  CreateThread("pod-packets");
}

AsyncPod::~AsyncPod() {
  {
    PlainLock lock(sleepMutex_);
    running_.store(false);
  }
  wake_.notify_all();
  WaitForThread();
  // The engine thread has ended and no transaction may run now. The listener
  // list is left first, with no lock of ours held but the write lock (the
  // reader thread appends under the buffer lock while it holds the
  // connection's listener lock); the handler lock then keeps out a late
  // (un)registration from another thread.
  SetConnection(nullptr);
  cpMutexLocker handlers(handlerLock_);
  handlers_.clear();
}

namespace {

// Cycles in a row whose bytes came during their pause that make a stream
// dense: its pauses are then slept through (a lone early reply is not).
constexpr int kDenseAfter = 2;

}  // namespace

int64_t AsyncPod::NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void AsyncPod::SetLegacyFraming(bool legacy) {
  cpMutexLocker buffer(receiver_.BufferLock());
  legacyFraming_.store(legacy);
  receiver_.SetLegacyFraming(legacy);
}

void AsyncPod::SetConnection(AsyncIOConnection* connection) {
  cpMutexLocker lock(writeLock_);
  if (listenConnection_) listenConnection_->RemoveListener(this);
  listenConnection_ = connection;
  if (connection) connection->AddListener(this);
  writeConnection_ = connection;
  listening_.store(connection);
}

bool AsyncPod::IsConnected() {
  cpMutexLocker lock(writeLock_);
  return writeConnection_ && listenConnection_ && writeConnection_->IsConnected() && listenConnection_->IsConnected();
}

void AsyncPod::SetUnitName(const std::string& name) {
  PlainLock lock(nameLock_);
  unitName_ = name;
}

std::string AsyncPod::GetUnitName() const {
  PlainLock lock(nameLock_);
  return unitName_;
}

namespace {

// The command as the log names it: its name in quotes, or "command 6" without one.
std::string CommandText(uint16_t id, const std::string& name) {
  return name.empty() ? "command " + std::to_string(id) : "\"" + name + "\"";
}

}  // namespace

std::string AsyncPod::DescribeAnswer(uint16_t id, const std::string& commandName) const {
  return "the " + GetUnitName() + "'s answer to " + CommandText(id, commandName);
}

void AsyncPod::LogTimeout(const std::string& asked, int64_t boundMs) const {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%g s", static_cast<double>(boundMs) / 1000.0);
  LogWriter::Instance().WriteLogLineString("Packet engine: the " + GetUnitName() + " did not answer " + asked +
                                           " within " + seconds);
}

bool AsyncPod::WaitWouldDeadlock(const std::string& what) {
  // No lock here: the reader thread calls in holding its listener lock,
  // which SetConnection takes after the write lock.
  const AsyncIOConnection* listening = listening_.load();
  const bool readerThread = listening && listening->IsCallingThread();
  if (!readerThread && !IsCallingThread()) return false;
  LogWriter::Instance().WriteLogLineString("Packet engine: " + what + " refused on the " +
                                           (readerThread ? "connection's reader" : "packet engine's") +
                                           " thread, which delivers the reply");
  return true;
}

// ---- writing

bool AsyncPod::WritePacket(const PodPacket& packet) {
  char frame[kPodFrameBufferSize];
  cpMutexLocker lock(writeLock_);
  const int length = FormatPodFrame(packet, legacyFraming_.load(), frame);
  if (length < 0 || !writeConnection_) return false;
  return writeConnection_->Write(reinterpret_cast<const uint8_t*>(frame), length) == length;
}

bool AsyncPod::CanFrame(const PodPacket& packet) const {
  char frame[kPodFrameBufferSize];
  return FormatPodFrame(packet, legacyFraming_.load(), frame) >= 0;
}

int AsyncPod::WriteRaw(const uint8_t* data, int count) {
  if (!data || count <= 0) return 0;
  cpMutexLocker lock(writeLock_);
  if (!writeConnection_) return 0;
  int written = writeConnection_->Write(data, count);
  return written > 0 ? written : 0;
}

// ---- receiving

void AsyncPod::OnAsyncIOEvent(AsyncIOEvent* event) {
  if (!event) return;
  if (event->GetKind() == AsyncIOEvent::kData) {
    if (event->GetData() && event->GetLength() > 0) {
      receiver_.Append(event->GetData(), static_cast<size_t>(event->GetLength()));
      Signal();
    }
  } else if (event->GetKind() == AsyncIOEvent::kReopened) {
    // Told on the engine thread, under the handler lock, like every packet.
    reopenNotices_.fetch_add(1);
    Signal();
  }
}


void AsyncPod::Flush() { receiver_.Flush(); }

int AsyncPod::Run() {
  engineThread_.Enter();
  auto cycleEnd = std::chrono::steady_clock::now();
  while (WaitForNextCycle(cycleEnd)) {
    cycles_.fetch_add(1, std::memory_order_relaxed);
    RunCycle();
    cycleEnd = std::chrono::steady_clock::now();
  }
  return 0;
}

bool AsyncPod::WaitForNextCycle(SteadyTime cycleEnd) {
  using std::chrono::milliseconds;
  PlainWaitLock lock(sleepMutex_);
  const auto pauseEnd = [&] { return cycleEnd + milliseconds(std::max(1, pollInterval.load())); };
  // The pause is slept through without being woken in a dense stream, whose
  // bytes came during the pauses of the last cycles and will come during this
  // one as well.
  if (pauseArrivals_ >= kDenseAfter) {
    const SteadyTime end = pauseEnd();
    wake_.wait_until(lock.native(), end, [this] { return !running_.load(); });
    if (!running_.load()) return false;
    if (workPending_) {
      workPending_ = false;
      return true;
    }
    pauseArrivals_ = 0;
  }
  // Then sleep until bytes or a notice come or the next deadline passes.
  bool arrivedInPause = false;
  for (;;) {
    if (!running_.load()) return false;
    const SteadyTime now = std::chrono::steady_clock::now();
    const SteadyTime end = pauseEnd();
    // A deadline fires at the first cycle after it (NowMs past it).
    const SteadyTime deadline =
        nextDeadlineMs_ == INT64_MAX ? SteadyTime::max() : SteadyTime(milliseconds(nextDeadlineMs_ + 1));
    if (now >= end && (workPending_ || now >= deadline)) break;
    SteadyTime until;
    if (workPending_) {
      // Bytes came during the pause: they wait for its end.
      arrivedInPause = true;
      until = end;
    } else {
      waitingForWork_ = true;
      until = std::min(std::max(end, deadline), now + milliseconds(idleWakeBound.load()));
      sleepEnd_ = until;
    }
    wake_.wait_until(lock.native(), until);
    waitingForWork_ = false;
  }
  pauseArrivals_ = arrivedInPause ? pauseArrivals_ + 1 : 0;
  workPending_ = false;
  return true;
}

// Both wake the engine after letting go of the lock, which it takes first
// thing on waking.
void AsyncPod::Signal() {
  {
    PlainLock lock(sleepMutex_);
    workPending_ = true;
    if (!waitingForWork_) return;
    waitingForWork_ = false;
  }
  wake_.notify_one();
}

void AsyncPod::PlanDeadline(int64_t deadlineMs) {
  {
    PlainLock lock(sleepMutex_);
    if (deadlineMs >= nextDeadlineMs_) return;
    nextDeadlineMs_ = deadlineMs;
    if (!waitingForWork_) return;
    waitingForWork_ = false;
  }
  wake_.notify_one();
}

void AsyncPod::RunCycle() {
  engineThread_.Enter();
  // Read before the parse: whatever came before this time is dispatched
  // before the deadlines are checked against it.
  const int64_t parsedAt = NowMs();
  const uint64_t parsed = receiver_.Parse();
  DeliverReopenNotices();
  DispatchPackets();
  handledMark_.store(parsed, std::memory_order_release);
  CheckTimeouts(parsedAt);
}

// ---- handlers

pod_packet_callback_t* AsyncPod::AddHandler(const pod_packet_callback_t& record) {
  cpMutexLocker lock(handlerLock_);
  HandlerList& list = handlers_[record.id];
  list.push_back(record);
  list.back().generation = nextGeneration_++;
  if (record.deadlineMs != 0) PlanDeadline(record.deadlineMs);
  return &list.back();
}

bool AsyncPod::RegisterCallback(int id, PodPacketCallback fn, void* context, unsigned timeoutMs) {
  if (!fn) return false;
  pod_packet_callback_t record;
  record.id = id;
  record.fn = fn;
  record.context = context;
  record.packet.Reset(kPodNoPacketId);
  record.registeredMs = NowMs();
  record.deadlineMs = timeoutMs ? record.registeredMs + timeoutMs : 0;
  AddHandler(record);
  return true;
}

bool AsyncPod::RemoveHandler(int id, PodPacketCallback fn, void* context) {
  cpMutexLocker lock(handlerLock_);
  auto found = handlers_.find(id);
  if (found == handlers_.end()) return false;
  HandlerList& list = found->second;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->removed || it->fn != fn || it->context != context) continue;
    if (walkDepth_ > 0) {
      // A walk over this list may be in progress: free it afterwards.
      it->removed = true;
      sweepNeeded_ = true;
    } else {
      list.erase(it);
      if (list.empty()) handlers_.erase(found);
    }
    return true;
  }
  return false;
}

bool AsyncPod::UnregisterCallback(int id, PodPacketCallback fn, void* context) {
  return fn ? RemoveHandler(id, fn, context) : false;
}

// The engine holds the sleep lock from planning its sleep until the wait lets
// go of it; whatever wakes it clears the flag under the same lock.
std::chrono::milliseconds AsyncPod::GetIdleSleepForTesting() {
  PlainLock lock(sleepMutex_);
  if (!waitingForWork_) return std::chrono::milliseconds(0);
  return std::chrono::duration_cast<std::chrono::milliseconds>(sleepEnd_ - std::chrono::steady_clock::now());
}

size_t AsyncPod::GetHandlerCountForTesting() {
  cpMutexLocker lock(handlerLock_);
  size_t count = 0;
  for (const auto& entry : handlers_)
    for (const auto& record : entry.second) count += record.removed ? 0 : 1;
  return count;
}

void AsyncPod::Sweep() {
  if (walkDepth_ > 0 || !sweepNeeded_) return;
  sweepNeeded_ = false;
  for (auto entry = handlers_.begin(); entry != handlers_.end();) {
    entry->second.remove_if([](const pod_packet_callback_t& r) { return r.removed; });
    entry = entry->second.empty() ? handlers_.erase(entry) : std::next(entry);
  }
}

void AsyncPod::CallHandlers(HandlerList& list, PodEvent& event, uint64_t frameStart, uint64_t generationLimit) {
  if (event.GetCommandId() == kPodNoPacketId) return;
  for (auto& record : list) {
    if (record.removed || record.generation >= generationLimit) continue;
    if (event.packet && frameStart < record.receivedAfter) continue;
    event.SetContext(record.context);
    record.fn(&event);
    if (record.oneShot) {
      record.removed = true;
      sweepNeeded_ = true;
    }
  }
}

void AsyncPod::DispatchPackets() {
  PodPacket packet;
  uint64_t frameStart = 0;
  cpMutexLocker lock(handlerLock_);
  ++dispatchPass_;
  ++walkDepth_;
  while (receiver_.Pop(&packet, &frameStart)) {
    PodEvent event(packet.id, &packet, kPodOk, nullptr);
    // Handlers registered by these callbacks wait for the next packet.
    const uint64_t limit = nextGeneration_;
    auto own = handlers_.find(packet.id);
    if (own != handlers_.end()) CallHandlers(own->second, event, frameStart, limit);
    auto every = handlers_.find(kPodAnyId);
    if (every != handlers_.end()) CallHandlers(every->second, event, frameStart, limit);
  }
  --walkDepth_;
  Sweep();
}

void AsyncPod::DeliverReopenNotices() {
  int notices = reopenNotices_.exchange(0);
  if (notices == 0) return;
  cpMutexLocker lock(handlerLock_);
  ++walkDepth_;
  for (int n = 0; n < notices; ++n) {
    PodPacket notice = reopenNotice_;
    PodEvent event(kPodReopenNoticeId, &notice, kPodReopened, nullptr);
    auto every = handlers_.find(kPodAnyId);
    if (every != handlers_.end()) CallHandlers(every->second, event, UINT64_MAX, nextGeneration_);
  }
  --walkDepth_;
  Sweep();
}

void AsyncPod::CheckTimeouts(int64_t parsedAtMs) {
  cpMutexLocker lock(handlerLock_);
  ++walkDepth_;
  // Callbacks may add lists: walk the ones there are now.
  std::vector<HandlerList*> lists;
  lists.reserve(handlers_.size());
  for (auto& entry : handlers_) lists.push_back(&entry.second);
  const uint64_t limit = nextGeneration_;
  for (HandlerList* list : lists) {
    for (auto& record : *list) {
      if (record.removed || record.generation >= limit || record.deadlineMs == 0 || record.deadlineMs >= parsedAtMs)
        continue;
      ++record.tries;
      const auto id = static_cast<uint16_t>(record.id);
      PodEvent event(id, nullptr, kPodTimeout, record.context);
      if (record.packet.id == kPodNoPacketId) {
        record.fn(&event);
      } else if (record.tries > retries.load()) {
        record.fn(&event);
        if (record.oneShot) {
          record.removed = true;
          sweepNeeded_ = true;
        }
      } else {
        event.status = kPodResent;
        record.fn(&event);
        WritePacket(record.packet);
        // The unit has its whole time from the resend on, however late it
        // went out: counted from the deadline missed, the resends of an
        // engine that was held would follow each other at once and a unit
        // that answers would be given up.
        record.deadlineMs = NowMs() + record.extraMs + replyTimeout.load();
      }
    }
  }
  --walkDepth_;
  Sweep();
  // The next deadline, those that callbacks just registered included; one
  // already past (also one that passed during this cycle) is due at the next.
  int64_t next = INT64_MAX;
  for (const auto& entry : handlers_)
    for (const auto& record : entry.second)
      if (!record.removed && record.deadlineMs != 0) next = std::min(next, record.deadlineMs);
  PlainLock sleep(sleepMutex_);
  nextDeadlineMs_ = next;
}

// ---- transactions

void AsyncPod::ReplyCallback(PodEvent* event) {
  auto* transaction = static_cast<Transaction*>(event ? event->GetContext() : nullptr);
  if (transaction) transaction->engine->OnReply(transaction, event);
}

void AsyncPod::OnReply(Transaction* transaction, PodEvent* event) {
  engineThread_.Enter();  // a handler: the engine calls it as it dispatches or checks deadlines
  cpMutexLocker lock(replyLock_);
  if (transaction->cancelled) return;
  // Once woken, a transaction hears only the rest of the pass that woke it,
  // and a packet already taken is not turned into a failure.
  if (transaction->done && (transaction->donePass != dispatchPass_ || event->status != kPodOk)) return;
  transaction->status = event->status;
  if (event->status == kPodOk) {
    if (event->packet && transaction->reply) *transaction->reply = *event->packet;
  } else if (event->status == kPodResent) {
    return;
  }
  transaction->done = true;
  transaction->donePass = dispatchPass_;
  replyCondition_.Set();
}

namespace {

// Undoes a step of a transaction on every way out of it, an exception's
// included.
template <typename Undo>
class OnExit {
 public:
  explicit OnExit(Undo undo) : undo_(std::move(undo)) {}
  ~OnExit() { undo_(); }
  OnExit(const OnExit&) = delete;
  OnExit& operator=(const OnExit&) = delete;

 private:
  Undo undo_;
};

}  // namespace

void AsyncPod::SetTurnHookForTesting(std::function<void(TurnPoint)> hook) { turnHook_ = std::move(hook); }

void AsyncPod::AtTurnPoint(TurnPoint point) {
  if (turnHook_) turnHook_(point);
}

// The token's wake, the turn and the reply handler are each given back by an
// object that owns them: none is left taken, nor points at this frame, when
// the transaction ends by any way. None is given back under the reply lock
// (see the lock order at its declaration).
PodResult AsyncPod::Transact(Transaction& transaction, const pod_packet_callback_t& handler, int64_t timeoutMs,
                             bool ignoreEarlier, const PodPacket* packet, const uint8_t* raw, int rawCount) {
  PodCancelToken* cancel = PodCancelToken::Current();
  // The cancel ends the waits below, for the turn and for the reply, as a
  // reply would; one that came first means nothing is sent.
  if (cancel && !cancel->BeginWait([this, &transaction]() { CancelWait(transaction); })) return kPodCancelled;
  OnExit endWait([cancel] {
    if (cancel) cancel->EndWait();
  });
  if (!TakeTurn(transaction)) return kPodCancelled;
  OnExit endTurn([this] { EndTurn(); });
  AtTurnPoint(TurnPoint::kTurnTaken);
  bool cancelled = false;
  {
    cpMutexLocker lock(replyLock_);
    replyCondition_.Reset();
    cancelled = transaction.cancelled;
  }
  if (cancelled) {  // while it took its turn: nothing sent
    AtTurnPoint(TurnPoint::kCancelSeen);
    return kPodCancelled;
  }
  pod_packet_callback_t record = handler;
  record.context = &transaction;
  OnExit removeHandler([this, &record, &transaction] {
    RemoveHandler(record.id, &AsyncPod::ReplyCallback, &transaction);
  });
  {
    // The reply lock is not held here: the engine thread takes it under the
    // handler lock. A reply that comes before the wait below sets the
    // transaction's flag and the event, which stays set, so it is not lost.
    cpMutexLocker handlers(handlerLock_);
    // The time-out counts from the send, after any wait for an earlier
    // transaction and for this lock, which a dispatch holds throughout.
    record.registeredMs = NowMs();
    record.deadlineMs = record.registeredMs + timeoutMs;
    // Whatever has been received so far cannot answer what is sent now.
    record.receivedAfter = ignoreEarlier ? receiver_.ReceivedMark() : 0;
    AddHandler(record);
    AtTurnPoint(TurnPoint::kHandlerAdded);
    if (packet) WritePacket(*packet);
  }
  if (raw) WriteRaw(raw, rawCount);
  replyLock_.Lock();
  while (!transaction.done) {
    replyCondition_.Wait(replyLock_);  // releases replyLock_ while it waits; returns without it
    replyLock_.Lock();
  }
  const PodResult status = transaction.status;
  replyLock_.Unlock();
  return status;
}

// The wait goes without the lock analysis, as the waits elsewhere.
bool AsyncPod::TakeTurn(Transaction& transaction) JEX_NO_THREAD_SAFETY_ANALYSIS {
  std::unique_lock<std::mutex> lock(turnMutex_.native());
  ++waitingForTurn_;
  for (bool woken = false;; woken = true) {
    if (woken && turnTaken_) AtTurnPoint(TurnPoint::kWokenForTurn);
    bool cancelled = false;
    {
      cpMutexLocker reply(replyLock_);
      cancelled = transaction.cancelled;
    }
    if (cancelled || !turnTaken_) {
      --waitingForTurn_;
      if (cancelled) return false;
      turnTaken_ = true;
      return true;
    }
    turnChanged_.wait(lock);
  }
}

void AsyncPod::EndTurn() {
  {
    PlainLock lock(turnMutex_);
    turnTaken_ = false;
  }
  turnChanged_.notify_all();
}

int AsyncPod::GetWaitingTransactionCountForTesting() {
  PlainLock lock(turnMutex_);
  return waitingForTurn_;
}

void AsyncPod::CancelWait(Transaction& transaction) {
  {
    cpMutexLocker lock(replyLock_);
    if (transaction.done) return;
    transaction.cancelled = true;
    transaction.status = kPodCancelled;
    transaction.done = true;
    replyCondition_.Set();
  }
  AtTurnPoint(TurnPoint::kCancelMarked);
  // A transaction still waiting for its turn leaves the queue.
  PlainLock lock(turnMutex_);
  turnChanged_.notify_all();
}

PodResult AsyncPod::SendAndWait(const PodPacket& packet, PodPacket* reply, bool ignoreEarlier, int extraMs,
                                int replyId, const std::string& commandName) {
  const int timeoutMs = replyTimeout.load() + extraMs;
  return SendAndWaitFor(packet, reply, ignoreEarlier, extraMs, replyId, commandName, true, timeoutMs,
                        static_cast<int64_t>(timeoutMs) * (retries.load() + 1));
}

PodResult AsyncPod::SendOnceAndWait(const PodPacket& packet, PodPacket* reply, int waitMs, int replyId,
                                    const std::string& commandName) {
  const int64_t timeoutMs = std::max(waitMs, 0);
  return SendAndWaitFor(packet, reply, true, 0, replyId, commandName, false, timeoutMs, timeoutMs);
}

PodResult AsyncPod::SendAndWaitFor(const PodPacket& packet, PodPacket* reply, bool ignoreEarlier, int extraMs,
                                   int replyId, const std::string& commandName, bool resend, int64_t timeoutMs,
                                   int64_t boundMs) {
  if (!reply) return kPodTimeout;
  if (WaitWouldDeadlock("a send-and-wait for " + DescribeAnswer(packet.id, commandName))) return kPodWrongThread;
  if (!IsConnected()) return kPodNotConnected;
  Transaction transaction;
  transaction.engine = this;
  transaction.reply = reply;

  pod_packet_callback_t handler;
  handler.id = replyId == kPodAnyId ? packet.id : static_cast<uint16_t>(replyId);
  handler.fn = &AsyncPod::ReplyCallback;
  handler.oneShot = true;
  // A handler without a packet of its own is told of its time-out instead of resending.
  if (resend) {
    handler.packet = packet;
  } else {
    handler.packet.Reset(kPodNoPacketId);
  }
  handler.extraMs = extraMs;
  if (PodWaitWatch::IsWatchedThread())
    PodWaitWatch::Record({packet.id, boundMs, DescribeAnswer(packet.id, commandName)});
  const PodResult result = Transact(transaction, handler, timeoutMs, ignoreEarlier, &packet, nullptr, 0);
  if (result == kPodTimeout) LogTimeout(CommandText(packet.id, commandName), boundMs);
  return result;
}

PodResult AsyncPod::WriteRawAndWait(const uint8_t* data, int count, PodPacket* reply) {
  if (!reply) return kPodTimeout;
  if (WaitWouldDeadlock("a raw send-and-wait for the " + GetUnitName() + "'s answer")) return kPodWrongThread;
  Transaction transaction;
  transaction.engine = this;
  transaction.reply = reply;

  pod_packet_callback_t handler;
  handler.id = kPodAnyId;
  handler.fn = &AsyncPod::ReplyCallback;
  handler.packet.Reset(kPodNoPacketId);
  const int64_t boundMs = static_cast<int64_t>(replyTimeout.load()) * retries.load();
  if (PodWaitWatch::IsWatchedThread())
    PodWaitWatch::Record({kPodNoPacketId, boundMs, "the " + GetUnitName() + "'s answer to raw bytes"});
  const PodResult result = Transact(transaction, handler, boundMs, true, nullptr, data, count);
  if (result == kPodTimeout) LogTimeout("raw bytes", boundMs);
  return result;
}
