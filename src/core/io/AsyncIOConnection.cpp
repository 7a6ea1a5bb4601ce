#include "core/io/AsyncIOConnection.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/io/CreateConnection.h"

AsyncIOConnection::AsyncIOConnection() : buffer_(kBufferSize + 1, 0) {
  event_.SetData(buffer_.data(), 0);
  CreateThread();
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
  WaitForThread();
  GiveUpWrapped();
}

std::unique_ptr<IOConnection> AsyncIOConnection::TakeWrapped(IOConnection** wrapped) {
  cpMutexLocker lock(innerLock_);
  if (wrapped) *wrapped = wrapped_;
  wrapped_ = nullptr;
  return std::move(owned_);
}

void AsyncIOConnection::GiveUpWrapped() { TakeWrapped(nullptr).reset(); }

int AsyncIOConnection::Run() {
  while (running_.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
    cpMutexLocker lock(innerLock_);
    if (!running_.load()) break;
    if (!wrapped_) continue;
    bool connected = wrapped_->IsConnected();
    if (connected != lastConnected_) {
      lastConnected_ = connected;
      event_.SetKind(connected ? AsyncIOEvent::kConnected : AsyncIOEvent::kDisconnected);
      Notify();
    } else if (wrapped_->HasError()) {
      event_.SetKind(AsyncIOEvent::kError);
      Notify();
      if (wrapped_) wrapped_->ClearError();
    } else {
      uint32_t available = wrapped_->BytesAvailable();
      if (available > 0) {
        int wanted = static_cast<int>(std::min<uint32_t>(available, kBufferSize));
        int got = wrapped_->Read(buffer_.data(), wanted);
        if (got >= 0 && static_cast<uint32_t>(got) <= available) {
          buffer_[static_cast<size_t>(got)] = 0;
          event_.SetKind(AsyncIOEvent::kData);
          event_.SetData(buffer_.data(), got);
          Notify();
        }
      }
    }
  }
  return 0;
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
  std::unique_ptr<IOConnection> old;
  cpMutexLocker lock(innerLock_);
  old = std::move(owned_);  // deleted after the lock is let go
  wrapped_ = connection;
  lastConnected_ = connection && connection->IsConnected();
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
  std::unique_ptr<IOConnection> connection(CreateConnection(settings));
  if (!connection) return false;
  cpMutexLocker lock(innerLock_);
  wrapped_ = connection.get();
  lastConnected_ = connection->IsConnected();
  owned_ = std::move(connection);
  return wrapped_->IsOpen();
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
