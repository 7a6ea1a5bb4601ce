#include "core/io/AsyncIOConnection.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/io/CreateConnection.h"

AsyncIOConnection::AsyncIOConnection() : buffer_(kBufferSize + 1, 0) {
  event_.SetData(buffer_.data(), 0);
  CreateThread("io-reader");
}

AsyncIOConnection::~AsyncIOConnection() {
  {
    // Waits for a notification in progress; none follows.
    cpMutexLocker lock(listenerLock_);
    listeners_.clear();
  }
  {
    cpMutexLocker lock(innerLock_);
    running_.store(false);
  }
  Kick();
  WaitForThread();
  GiveUpWrapped();
}

std::unique_ptr<IOConnection> AsyncIOConnection::TakeWrapped(IOConnection** wrapped) {
  IOConnection* old = nullptr;
  std::unique_ptr<IOConnection> owned;
  {
    cpMutexLocker lock(innerLock_);
    old = wrapped_;
    wrapped_ = nullptr;
    owned = std::move(owned_);
  }
  // The reader may wait in it without the inner lock.
  StopWaitingOn(old);
  if (wrapped) *wrapped = old;
  return owned;
}

void AsyncIOConnection::GiveUpWrapped() { TakeWrapped(nullptr).reset(); }

int AsyncIOConnection::Run() {
  bool early = false;  // the last wait ended before its bound
  while (running_.load()) {
    bool found = false;
    {
      cpMutexLocker lock(innerLock_);
      if (!running_.load()) break;
      if (wrapped_) found = Pass();
    }
    // A wait that ends at once with nothing to show (a descriptor that
    // stays readable after a hang-up): no faster than polling.
    if (early && !found) std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
    early = !WaitForWork();
  }
  return 0;
}

bool AsyncIOConnection::Pass() {
  bool connected = wrapped_->IsConnected();
  if (connected != lastConnected_) {
    lastConnected_ = connected;
    event_.SetKind(connected ? AsyncIOEvent::kConnected : AsyncIOEvent::kDisconnected);
    Notify();
    return true;
  }
  if (wrapped_->HasError()) {
    event_.SetKind(AsyncIOEvent::kError);
    Notify();
    if (wrapped_) wrapped_->ClearError();
    return true;
  }
  uint32_t available = wrapped_->BytesAvailable();
  if (available == 0) return false;
  int wanted = static_cast<int>(std::min<uint32_t>(available, kBufferSize));
  int got = wrapped_->Read(buffer_.data(), wanted);
  if (got >= 0 && static_cast<uint32_t>(got) <= available) {
    buffer_[static_cast<size_t>(got)] = 0;
    event_.SetKind(AsyncIOEvent::kData);
    event_.SetData(buffer_.data(), got);
    Notify();
  }
  return true;
}

// The wait lock is let go and taken again inside the condition's wait.
bool AsyncIOConnection::WaitForWork() JEX_NO_THREAD_SAFETY_ANALYSIS {
  auto bound = std::chrono::milliseconds(waitBound_.load());
  std::unique_lock<PlainMutex> wait(waitLock_, std::defer_lock);
  IOConnection* connection = nullptr;
  {
    cpMutexLocker lock(innerLock_);
    if (!running_.load()) return true;
    connection = wrapped_;
    if (connection && connection->TellsLinkChanges()) bound = std::chrono::milliseconds(toldWaitBound_.load());
    // A change or an error the last pass left for the next one: no wait.
    if (connection && (connection->IsConnected() != lastConnected_ || connection->HasError())) return true;
    wait.lock();
    waiting_ = true;
    waitingOn_ = connection;
  }
  const auto start = std::chrono::steady_clock::now();
  bool polls = false;
  if (connection) {
    wait.unlock();
    polls = !connection->WaitForInput(bound);
    wait.lock();
  } else {
    const auto deadline = start + bound;
    while (!kicked_ && waitChanged_.wait_until(wait, deadline) != std::cv_status::timeout) {
    }
  }
  kicked_ = false;
  waiting_ = false;
  waitingOn_ = nullptr;
  waitChanged_.notify_all();
  wait.unlock();
  if (polls) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
    return true;
  }
  return std::chrono::steady_clock::now() - start >= bound;
}

// The wait lock is let go and taken again inside the condition's wait.
void AsyncIOConnection::StopWaitingOn(IOConnection* old) JEX_NO_THREAD_SAFETY_ANALYSIS {
  if (!old) return;
  std::unique_lock<PlainMutex> wait(waitLock_);
  while (waiting_ && waitingOn_ == old) {
    old->WakeInputWait();
    waitChanged_.wait_for(wait, std::chrono::milliseconds(kWaitBoundMilliseconds));
  }
}

// The reader holds the wait lock from setting the flags until its wait lets go of it.
bool AsyncIOConnection::IsWaitingForAConnectionForTesting() {
  PlainLock wait(waitLock_);
  return waiting_ && !waitingOn_;
}

void AsyncIOConnection::Kick() {
  PlainLock wait(waitLock_);
  kicked_ = true;
  // Still wrapped or just given up: whoever unwraps it waits for this wait to end.
  if (waitingOn_) waitingOn_->WakeInputWait();
  waitChanged_.notify_all();
}

void AsyncIOConnection::Notify() {
  innerLock_.Unlock();
  {
    cpMutexLocker lock(listenerLock_);
    // By index: a listener may add or remove listeners from inside its call.
    for (size_t i = 0; i < listeners_.size(); ++i) listeners_[i]->OnAsyncIOEvent(&event_);
  }
  innerLock_.Lock();
}

void AsyncIOConnection::Attach(IOConnection* connection) {
  std::unique_ptr<IOConnection> owned;
  IOConnection* old = nullptr;
  {
    cpMutexLocker lock(innerLock_);
    old = wrapped_;
    owned = std::move(owned_);  // deleted once the reader is out of it
    wrapped_ = connection;
    lastConnected_ = connection && connection->IsConnected();
  }
  if (old != connection) StopWaitingOn(old);
  Kick();
}

void AsyncIOConnection::Detach() { GiveUpWrapped(); }

// Only the listener lock: taking the inner lock here as well would invert the
// lock order when a listener calls these from inside its notification.
void AsyncIOConnection::AddListener(AsyncIOListener* listener) {
  if (!listener) return;
  cpMutexLocker lock(listenerLock_);
  listeners_.push_back(listener);
}

void AsyncIOConnection::RemoveListener(AsyncIOListener* listener) {
  cpMutexLocker lock(listenerLock_);
  auto it = std::find(listeners_.begin(), listeners_.end(), listener);
  if (it != listeners_.end()) listeners_.erase(it);
}

bool AsyncIOConnection::Open(const IOConnectionSettings* settings) {
  bool owned;
  {
    cpMutexLocker lock(innerLock_);
    owned = owned_ != nullptr;
  }
  if (owned) {
    GiveUpWrapped();
  } else {
    Close();
  }
  if (!settings) return true;
  std::unique_ptr<IOConnection> connection = CreateConnection(settings);
  if (!connection) return false;
  bool open = false;
  {
    cpMutexLocker lock(innerLock_);
    wrapped_ = connection.get();
    lastConnected_ = connection->IsConnected();
    owned_ = std::move(connection);
    open = wrapped_->IsOpen();
  }
  Kick();
  return open;
}

// The pass-through operations hold the inner lock for the call, so that the
// wrapped connection cannot be detached and deleted under them.
bool AsyncIOConnection::IsConnected() {
  cpMutexLocker lock(innerLock_);
  return wrapped_ && wrapped_->IsConnected();
}

bool AsyncIOConnection::IsOpen() {
  cpMutexLocker lock(innerLock_);
  return wrapped_ && wrapped_->IsOpen();
}

bool AsyncIOConnection::WriteByte(uint8_t byte) {
  cpMutexLocker lock(innerLock_);
  return wrapped_ && wrapped_->WriteByte(byte);
}

int AsyncIOConnection::Write(const uint8_t* buffer, int count) {
  cpMutexLocker lock(innerLock_);
  return wrapped_ ? wrapped_->Write(buffer, count) : 0;
}

bool AsyncIOConnection::Close() {
  IOConnection* old = nullptr;
  std::unique_ptr<IOConnection> owned = TakeWrapped(&old);
  return !old || old->Close();
}

bool AsyncIOConnection::Reopen() {
  cpMutexLocker lock(innerLock_);
  return wrapped_ && wrapped_->Reopen();
}

std::string AsyncIOConnection::GetErrorText() {
  cpMutexLocker lock(innerLock_);
  return wrapped_ ? wrapped_->GetErrorText() : "No Error";
}
