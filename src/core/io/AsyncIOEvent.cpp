/*
 * Clone copies the kind and the length, and copies any data bytes into a zero-filled buffer one
 * byte longer, so the copy outlives the reader's buffer that SetData points into.
 */
#include "core/io/AsyncIOEvent.h"

#include <cstring>

AsyncIOEvent::~AsyncIOEvent() = default;

AsyncIOEvent* AsyncIOEvent::Clone() const {
  auto copy = std::make_unique<AsyncIOEvent>();
  copy->kind_ = kind_;
  copy->length_ = length_;
  if (data_ && length_ > 0) {
    copy->ownedData_ = std::make_unique<uint8_t[]>(static_cast<size_t>(length_) + 1);  // zeroed: ends in 0
    std::memcpy(copy->ownedData_.get(), data_, static_cast<size_t>(length_));
    copy->data_ = copy->ownedData_.get();
  }
  return copy.release();  // the caller owns the copy
}
