// What the asynchronous connection tells its listeners: bytes received, an
// error, the link coming up or going down.
#pragma once

#include <cstdint>
#include <memory>

class AsyncIOEvent {
 public:
  enum Kind { kData = 0, kError = 1, kConnected = 2, kDisconnected = 3, kReopened = 4 };

  AsyncIOEvent() = default;
  virtual ~AsyncIOEvent();
  AsyncIOEvent(const AsyncIOEvent&) = delete;
  AsyncIOEvent& operator=(const AsyncIOEvent&) = delete;

  // A copy that owns its own copy of the data.
  virtual AsyncIOEvent* Clone() const;

  const uint8_t* GetData() const { return data_; }
  int GetLength() const { return length_; }  // meaningful for data events only
  int GetKind() const { return kind_; }
  bool OwnsData() const { return ownedData_ != nullptr; }

  // Used by the reader: the data point into its buffer (not owned).
  void SetData(const uint8_t* data, int length) {
    data_ = data;
    length_ = length;
  }
  void SetKind(int kind) { kind_ = kind; }

 private:
  const uint8_t* data_ = nullptr;  // into ownedData_ or the reader's buffer
  int length_ = 0;
  int kind_ = kData;
  std::unique_ptr<uint8_t[]> ownedData_;  // a clone's own copy
};

class AsyncIOListener {
 public:
  virtual ~AsyncIOListener() = default;
  // Called on the reader thread; the event is valid only during the call.
  // Must not block: every further read waits for it.
  virtual void OnAsyncIOEvent(AsyncIOEvent* event) = 0;
};
