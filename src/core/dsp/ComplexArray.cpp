/*
 * Each ComplexArray owns one heap-allocated ComplexDataStore and forwards every operation to it.
 * Before positional access it makes the store contiguous, so index 0 is the head. Copies duplicate
 * the contents through copy_from, while moves exchange or swap the owning pointers, so the
 * moved-from side still holds a store. Growth goes through the store's at(), which extends the
 * count up to the requested index.
 */
#include "core/dsp/ComplexArray.h"

#include <new>
#include <utility>

JEX_DATA_STORE_INSTANTIATE(ComplexDataStore);

std::unique_ptr<ComplexDataStore> complex_data_store_create() {
  auto store = std::unique_ptr<ComplexDataStore>(new (std::nothrow) ComplexDataStore());
  // Callers get null when the allocation fails or when the new store reports no buffer, so they
  // test a single pointer.
  if (store && !store->has_buffer()) store.reset();
  return store;
}

ComplexArray::ComplexArray() : store_(std::make_unique<ComplexDataStore>()) {}

ComplexArray::~ComplexArray() = default;

ComplexArray::ComplexArray(const ComplexArray& other) : ComplexArray() { store_->copy_from(*other.store_); }

ComplexArray& ComplexArray::operator=(const ComplexArray& other) {
  if (this != &other) store_->copy_from(*other.store_);
  return *this;
}

// A moved-from array is left empty but usable.
ComplexArray::ComplexArray(ComplexArray&& other) noexcept
    : store_(std::exchange(other.store_, std::make_unique<ComplexDataStore>())) {}

// Swapping hands this array's old store to `other`, which therefore still owns a store, though not
// necessarily an empty one.
ComplexArray& ComplexArray::operator=(ComplexArray&& other) noexcept {
  if (this != &other) std::swap(store_, other.store_);
  return *this;
}

uint32_t ComplexArray::GetCount() const { return store_->count(); }

void ComplexArray::Clear() { store_->clear(); }

void ComplexArray::Append(const complex_t& value) { store_->push_tail(value); }

complex_t ComplexArray::PopFront() {
  // This starts at (0, 0), which is what comes back when there is nothing to pop.
  complex_t value{0, 0};
  store_->pop_head(&value);
  return value;
}

complex_t& ComplexArray::At(uint32_t index) {
  store_->make_contiguous();
  return store_->at(index);
}

complex_t ComplexArray::Get(uint32_t index) const {
  complex_t value{0, 0};
  store_->get(index, &value);
  return value;
}

ComplexArray ComplexArray::Slice(uint32_t start, uint32_t end) const {
  ComplexArray part;
  auto sliced = store_->slice(start, end);
  // A null slice leaves `part` with its own empty store.
  if (sliced) part.store_ = std::move(sliced);
  return part;
}

void ComplexArray::LoadFloats(const float* values, uint32_t n) {
  Resize(n);
  complex_t* data = Data();
  // The null test covers n = 0, where Data() returns null.
  for (uint32_t i = 0; i < n && data; ++i) data[i] = {static_cast<double>(values[i]), 0.0};
}

void ComplexArray::LoadDoubles(const double* values, uint32_t n) {
  Resize(n);
  complex_t* data = Data();
  for (uint32_t i = 0; i < n && data; ++i) data[i] = {values[i], 0.0};
}

void ComplexArray::FillRamp(uint32_t start, uint32_t n, double first, double step) {
  if (n == 0) return;
  store_->make_contiguous();
  // The 64-bit sum keeps start + n from wrapping in the comparison. Calling at() on the last
  // wanted index grows the array to reach it.
  if (start + static_cast<uint64_t>(n) > GetCount()) store_->at(start + n - 1);
  complex_t* data = Data();
  // Nothing is written when growing did not reach start + n elements.
  if (!data || GetCount() < start + static_cast<uint64_t>(n)) return;
  // For example, start 2, n 3, first 1 and step 0.5 set elements 2, 3 and 4 to 1, 1.5 and 2.
  double value = first;
  for (uint32_t k = 0; k < n; ++k) {
    data[start + k] = {value, 0.0};
    value += step;
  }
}

void ComplexArray::Resize(uint32_t n) {
  if (n == 0) {
    store_->clear();
    return;
  }
  store_->make_contiguous();
  if (n > GetCount()) {
    // An empty array sized is most often sized once (a spectrum, a work
    // array): exactly n, no room to grow, which would cost per epoch sample
    // at short epochs.
    if (GetCount() == 0) store_->reserve(n, 2);
    store_->at(n - 1);  // zero-fills the new elements
  } else {
    while (GetCount() > n) store_->pop_tail(nullptr);
  }
}

complex_t* ComplexArray::Data() {
  if (GetCount() == 0) return nullptr;
  store_->make_contiguous();
  return &store_->at(0);
}

void ComplexArray::MakeContiguous() { store_->make_contiguous(); }
