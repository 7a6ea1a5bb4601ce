// Complex samples: spectra, epoch buffers and plot points are held as complex
// doubles (real data with imaginary part 0) in a typed array that can be used
// as a list or as a ring. Every positional read first makes the ring
// contiguous, so element i is the i-th from the head.
#pragma once

#include <cstdint>
#include <memory>

#include "core/util/DataStore.h"

struct complex_t {
  double re;
  double im;
};
static_assert(sizeof(complex_t) == 16, "two doubles, real part first");

JEX_DATA_STORE_RECORD(ComplexDataStore, complex_t, "COMPLEX");

// An empty store (0 elements, 128 slots); null when memory is short.
std::unique_ptr<ComplexDataStore> complex_data_store_create();

class ComplexArray {
 public:
  ComplexArray();
  ~ComplexArray();
  // Copies copy the elements (a ring comes out contiguous, in the same order).
  ComplexArray(const ComplexArray& other);
  ComplexArray& operator=(const ComplexArray& other);
  ComplexArray(ComplexArray&& other) noexcept;
  ComplexArray& operator=(ComplexArray&& other) noexcept;

  uint32_t GetCount() const;
  void Clear();  // the capacity stays
  // Pushes at the tail (ring use: Append by a producer, PopFront by a consumer).
  void Append(const complex_t& value);
  // Removes and returns the first element; (0, 0) when empty.
  complex_t PopFront();
  // The element at `index`; an index at or beyond the count first grows the
  // array to index + 1 elements (new ones zero).
  complex_t& At(uint32_t index);
  // The element at `index`, or (0, 0) when out of range; changes nothing.
  complex_t Get(uint32_t index) const;
  // Elements start..end-1; empty when end is beyond the count or start >= end.
  ComplexArray Slice(uint32_t start, uint32_t end) const;
  // Replaces the contents with n real values.
  void LoadFloats(const float* values, uint32_t n);
  void LoadDoubles(const double* values, uint32_t n);
  // Elements start..start+n-1 become first, first + step, ... (imaginary 0),
  // the value accumulated by repeated addition; the array grows as needed.
  void FillRamp(uint32_t start, uint32_t n, double first, double step);
  // Gives the array exactly n elements: new ones zero, extra ones dropped.
  void Resize(uint32_t n);

  // The elements as one contiguous block of GetCount() values (null when
  // empty). Valid until the array grows or is made a ring again.
  complex_t* Data();
  void MakeContiguous();

  ComplexDataStore& GetStore() { return *store_; }
  const ComplexDataStore& GetStore() const { return *store_; }

 private:
  std::unique_ptr<ComplexDataStore> store_;
};
