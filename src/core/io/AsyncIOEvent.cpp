#include "core/io/AsyncIOEvent.h"

#include <cstring>

AsyncIOEvent::~AsyncIOEvent() {
  if (ownsData_) delete[] data_;
}

AsyncIOEvent* AsyncIOEvent::Clone() const {
  auto* copy = new AsyncIOEvent;
  copy->kind_ = kind_;
  copy->length_ = length_;
  if (data_ && length_ > 0) {
    auto* bytes = new uint8_t[static_cast<size_t>(length_) + 1];
    std::memcpy(bytes, data_, static_cast<size_t>(length_));
    bytes[length_] = 0;
    copy->data_ = bytes;
    copy->ownsData_ = true;
  }
  return copy;
}
