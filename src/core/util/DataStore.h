// Typed arrays: every list that more than one thread touches, and most lists
// of objects. A record holds elements of one fixed type in a growable buffer,
// usable as a list (append, insert, remove, index) and as a ring queue (push
// at the tail, pop at the head), with its own recursive mutex.
//
// Nothing locks by itself: whoever shares an array brackets each use with
// lock()/unlock() (or cpMutexLocker on mutex()).
//
// One implementation serves every element type. A record type is declared by
// the library that owns its element type, in that library's header:
//
//   JEX_DATA_STORE_RECORD(ScoreRuleDataStore_base, ScoreRule*, "ScoreRulePtr");
//   JEX_DATA_STORE_WRAPPER(ScoreRuleDataStore, ScoreRuleDataStore_base);
//
// and instantiated once in one of its .cpp files:
//
//   JEX_DATA_STORE_INSTANTIATE(ScoreRuleDataStore_base);
//   JEX_DATA_STORE_WRAPPER_INSTANTIATE(ScoreRuleDataStore_base);
//
// The record type's name is its C++ name ("ScoreRuleDataStore_base"); the
// element-type name is the text given. Elements must be trivially copyable:
// they are copied, moved and compared as bytes (give padded structs zeroed
// padding if you search them with index_of).
//
// Record types and where they are declared:
//   core/util (CoreDataStores.h): ByteBuffer, uint32_array (+ IntegerArray)
//   core/variables: CoreVariableArray_base (+ CoreVariableArray)
//   core/pod: PodPacketQueue
//   core/dsp: ComplexDataStore
//   core/streams: DataStreamCallbackDataStore (+ DataStreamCallbackArray),
//     AnalogStreamCallbackDataStore (+ AnalogStreamCallbackArray),
//     DataSinkInfoArray_base (+ DataSinkInfoArray),
//     DataStreamListenerDataStore_base (+ DataStreamListenerDataStore),
//     FPSPointDataStore_base (+ FPSPointDataStore)
//   units: PalmDBFileRecordDataStore_base (+ PalmDBFileRecordDataStore)
//   scoring: ScoreRuleDataStore_base, ScoreRuleAtomDataStore_base (each + wrapper)
//   video: VideoFilterUserDataStore_base (+ VideoFilterUserDataStore)
//   plot: wxPointComplexDataStore_base, pglGradientPointDataStore_base,
//     pglRenderableObjectDatastore_base, pwxSubMenuInfoDataStore_base (each + wrapper)
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>

#include "core/util/cpMutex.h"

// Results of the record operations.
enum data_store_status : int {
  DATA_STORE_OK = 0,
  DATA_STORE_NO_BUFFER = 1,     // no record or no buffer
  DATA_STORE_OUT_OF_RANGE = 3,  // index not below the count
  DATA_STORE_NO_MEMORY = 4,
  DATA_STORE_NOT_FOUND = 5,
  DATA_STORE_EMPTY = 6,
};

// Growth step: a buffer asked to hold index n gets n + 128 slots.
inline constexpr uint32_t kDataStoreGrowth = 128;

template <typename Traits>
class data_store_t {
 public:
  using element_type = typename Traits::element_type;
  using T = element_type;
  static_assert(std::is_trivially_copyable_v<T>, "typed-array elements are copied as bytes");

  // A new array: 0 elements in 128 zeroed slots (no buffer when memory is short).
  data_store_t() { reserve(0); }
  ~data_store_t() {
    std::free(data_);
    std::free(scratch_);
  }
  data_store_t(const data_store_t&) = delete;
  data_store_t& operator=(const data_store_t&) = delete;

  static const char* name() { return Traits::kName; }
  static const char* element_type_name() { return Traits::kElementTypeName; }
  uint32_t count() const { return count_; }
  uint32_t capacity() const { return capacity_; }
  uint32_t head() const { return head_; }
  uint32_t tail() const { return tail_; }
  bool has_buffer() const { return data_ != nullptr; }
  // Buffer slot `slot` (0..capacity-1), whatever the head; for inspection.
  const T* slot(uint32_t index) const { return data_ && index < capacity_ ? data_ + index : nullptr; }

  // Copies the source's elements in order (head 0 here); a source that wraps
  // is unwrapped in the copy, the source itself is not changed.
  int copy_from(const data_store_t& source) {
    if (!data_ || !source.data_) return DATA_STORE_NO_BUFFER;
    if (&source == this) return DATA_STORE_OK;
    int status = reserve(source.count_);
    if (status != DATA_STORE_OK) return status;
    source.copy_out(0, source.count_, data_);
    count_ = source.count_;
    head_ = 0;
    tail_ = count_;
    return DATA_STORE_OK;
  }

  // The element `index` places from the head (out may be null).
  int get(uint32_t index, T* out) const {
    if (!data_) return DATA_STORE_NO_BUFFER;
    if (index >= count_) return DATA_STORE_OUT_OF_RANGE;
    if (out) *out = data_[wrap(head_ + static_cast<uint64_t>(index))];
    return DATA_STORE_OK;
  }

  // The index (from the head) of the first element equal byte for byte.
  int index_of(const T& value, uint32_t* out) const {
    if (!data_) return DATA_STORE_NO_BUFFER;
    for (uint32_t i = 0; i < count_; ++i) {
      if (std::memcmp(&data_[wrap(head_ + static_cast<uint64_t>(i))], &value, sizeof(T)) == 0) {
        if (out) *out = i;
        return DATA_STORE_OK;
      }
    }
    return DATA_STORE_NOT_FOUND;
  }

  int remove_at(uint32_t index, T* out) {
    if (!data_) return DATA_STORE_NO_BUFFER;
    if (index >= count_) return DATA_STORE_OUT_OF_RANGE;
    make_contiguous();
    if (out) *out = data_[index];
    std::memmove(static_cast<void*>(data_ + index), data_ + index + 1, (count_ - index - 1) * sizeof(T));
    --count_;
    --tail_;
    return DATA_STORE_OK;
  }

  // Empties the array; the buffers and the capacity stay.
  void clear() { count_ = head_ = tail_ = 0; }

  // Inserts before element `index`; at the count it appends. An index beyond
  // the count is refused (3) and nothing is written.
  int insert(const T& value, uint32_t index) {
    if (!data_) return DATA_STORE_NO_BUFFER;
    if (index > count_) return DATA_STORE_OUT_OF_RANGE;
    T copy = value;  // the value may live in this array's buffer
    int status = reserve(count_ + 1);
    if (status != DATA_STORE_OK) return status;
    make_contiguous();
    std::memmove(static_cast<void*>(data_ + index + 1), data_ + index, (count_ - index) * sizeof(T));
    data_[index] = copy;
    ++count_;
    ++tail_;
    return DATA_STORE_OK;
  }

  int push_tail(const T& value) {
    if (!data_) return DATA_STORE_NO_BUFFER;
    T copy = value;                  // the value may live in this array's buffer
    if (count_ + 2u >= capacity_) {  // the test of reserve(count + 1), kept here for the queue path
      int status = reserve(count_ + 1);
      if (status != DATA_STORE_OK) return status;
    }
    // Work on locals: a store through a byte-sized element may alias the members.
    uint32_t tail = tail_;
    const uint32_t capacity = capacity_;
    const uint32_t count = count_;
    data_[tail] = copy;
    tail_ = ++tail == capacity ? 0 : tail;
    count_ = count + 1;
    return DATA_STORE_OK;
  }
  int push(const T& value) { return push_tail(value); }

  int pop_tail(T* out) {
    if (!data_) return DATA_STORE_NO_BUFFER;
    if (count_ == 0) return DATA_STORE_EMPTY;
    tail_ = tail_ == 0 ? capacity_ - 1 : tail_ - 1;
    if (out) *out = data_[tail_];
    --count_;
    return DATA_STORE_OK;
  }

  int pop_head(T* out) {
    T* const data = data_;
    const uint32_t count = count_;
    if (!data) return DATA_STORE_NO_BUFFER;
    if (count == 0) return DATA_STORE_EMPTY;
    uint32_t head = head_;
    const uint32_t capacity = capacity_;
    if (out) *out = data[head];
    head_ = ++head == capacity ? 0 : head;
    count_ = count - 1;
    return DATA_STORE_OK;
  }

  // Moves the elements to slots 0..count-1 in order: head 0, tail = count.
  int make_contiguous() {
    if (!data_) return DATA_STORE_NO_BUFFER;
    if (count_ == 0) {  // an empty ring may stand anywhere: bring it to slot 0
      head_ = tail_ = 0;
      return DATA_STORE_OK;
    }
    if (head_ == 0) return DATA_STORE_OK;
    if (head_ < tail_) {
      std::memmove(static_cast<void*>(data_), data_ + head_, count_ * sizeof(T));
    } else {
      // The scratch buffer is made the first time the ring wraps: arrays
      // that never wrap (most) do without its memory.
      if (!scratch_) scratch_ = static_cast<T*>(std::malloc(static_cast<size_t>(capacity_) * sizeof(T)));
      if (!scratch_) return DATA_STORE_NO_MEMORY;
      copy_out(0, count_, scratch_);
      std::memcpy(static_cast<void*>(data_), scratch_, count_ * sizeof(T));
    }
    head_ = 0;
    tail_ = count_;
    return DATA_STORE_OK;
  }
  int unwrap() { return make_contiguous(); }

  // Makes room for index `highest`: nothing when highest + 1 is below the
  // capacity, else the array is made contiguous and grows to highest + 128
  // slots, the new ones zeroed. Two free slots always remain, so head == tail
  // means empty. An array whose size is known (an FFT's points) asks for a
  // `growth` of 2: no slots beyond those two.
  int reserve(uint32_t highest, uint32_t growth = kDataStoreGrowth) {
    uint64_t wanted = static_cast<uint64_t>(highest) + 1;
    if (data_ && wanted < capacity_) return DATA_STORE_OK;
    uint64_t slots = static_cast<uint64_t>(highest) + (growth < 2 ? 2 : growth);
    if (slots > UINT32_MAX || slots > SIZE_MAX / sizeof(T)) return DATA_STORE_NO_MEMORY;
    if (data_) make_contiguous();
    T* grown = static_cast<T*>(std::realloc(static_cast<void*>(data_), slots * sizeof(T)));
    if (!grown) return DATA_STORE_NO_MEMORY;
    data_ = grown;
    std::memset(static_cast<void*>(data_ + capacity_), 0, (slots - capacity_) * sizeof(T));
    // Too small now: made again, at the new size, when the ring wraps.
    std::free(scratch_);
    scratch_ = nullptr;
    capacity_ = static_cast<uint32_t>(slots);
    if (tail_ == capacity_) tail_ = 0;
    return DATA_STORE_OK;
  }
  int resize(uint32_t highest) { return reserve(highest); }

  // Sorts the elements in place; compare(const T*, const T*) gives <0, 0 or >0.
  template <typename Compare>
  void sort(Compare compare) {
    if (!data_ || !is_set(compare)) return;
    make_contiguous();
    SortContext<Compare> context{&compare, sort_context<Compare>()};
    sort_context<Compare>() = &context;
    std::qsort(data_, count_, sizeof(T), &SortContext<Compare>::Trampoline);
    sort_context<Compare>() = context.previous;
  }

  // A new record of this type holding elements start..end-1; null when the
  // range is empty or reaches beyond the count, or memory is short.
  std::unique_ptr<data_store_t> slice(uint32_t start, uint32_t end) const {
    if (!data_ || end > count_ || start >= end) return nullptr;
    auto part = std::make_unique<data_store_t>();
    if (!part->data_ || part->reserve(end - start) != DATA_STORE_OK) return nullptr;
    copy_out(start, end - start, part->data_);
    part->count_ = part->tail_ = end - start;
    part->head_ = 0;
    return part;
  }

  // Calls function(T*) for each element in order.
  template <typename Function>
  void for_each(Function function) {
    if (!data_ || !is_set(function)) return;
    make_contiguous();
    for (uint32_t i = 0; i < count_; ++i) function(data_ + i);
  }

  // Gives the destination this array's count and calls
  // function(const T* source, D* destination) for each index.
  template <typename OtherTraits, typename Function>
  void copy_mapped(data_store_t<OtherTraits>& destination, Function function) {
    if (!data_ || !destination.data_ || !is_set(function)) return;
    make_contiguous();
    if (destination.reserve(count_) != DATA_STORE_OK) return;
    destination.make_contiguous();
    destination.count_ = destination.tail_ = count_;
    destination.head_ = 0;
    for (uint32_t i = 0; i < count_; ++i) function(data_ + i, destination.data_ + i);
  }

  // A new record of this type with function(const T* source, T* destination,
  // user) called for each element; null without a function or memory.
  template <typename Function, typename User>
  std::unique_ptr<data_store_t> new_mapped(Function function, User user) {
    if (!data_ || !is_set(function)) return nullptr;
    auto mapped = std::make_unique<data_store_t>();
    if (!mapped->data_ || mapped->reserve(count_) != DATA_STORE_OK) return nullptr;
    make_contiguous();
    for (uint32_t i = 0; i < count_; ++i) function(data_ + i, mapped->data_ + i, user);
    mapped->count_ = mapped->tail_ = count_;
    return mapped;
  }

  // destination[i] = function(first[i], second[i]) for i below the smaller
  // count: function(const T*, const S*, D*).
  template <typename SecondTraits, typename DestinationTraits, typename Function>
  void zip(data_store_t<SecondTraits>& second, data_store_t<DestinationTraits>& destination, Function function) {
    if (!data_ || !second.data_ || !destination.data_ || !is_set(function)) return;
    uint32_t n = count_ < second.count_ ? count_ : second.count_;
    if (destination.reserve(n) != DATA_STORE_OK) return;
    make_contiguous();
    second.make_contiguous();
    destination.make_contiguous();
    destination.count_ = destination.tail_ = n;
    destination.head_ = 0;
    for (uint32_t i = 0; i < n; ++i) function(data_ + i, second.data_ + i, destination.data_ + i);
  }

  void lock() JEX_ACQUIRE(mutex_) { mutex_.Lock(); }
  void unlock() JEX_RELEASE(mutex_) { mutex_.Unlock(); }
  cpMutex& mutex() JEX_RETURN_CAPABILITY(mutex_) { return mutex_; }

  // The element `index` places from the head, for reading or writing. An index
  // at or beyond the count first grows the array to index + 1 elements (the
  // new ones zeroed), keeping head, tail and count consistent. When memory is
  // short a zeroed spare element is handed out instead.
  T& at(uint32_t index) {
    if (data_ && index < count_) return data_[wrap(head_ + static_cast<uint64_t>(index))];
    if (!data_ || index == UINT32_MAX || reserve(index + 1u) != DATA_STORE_OK) return spare();
    make_contiguous();
    std::memset(static_cast<void*>(data_ + count_), 0, (static_cast<size_t>(index) + 1 - count_) * sizeof(T));
    count_ = tail_ = index + 1;
    return data_[index];
  }

 private:
  template <typename>
  friend class data_store_t;

  template <typename Compare>
  struct SortContext {
    Compare* compare;
    SortContext* previous;
    static int Trampoline(const void* a, const void* b) {
      return (*sort_context<Compare>()->compare)(static_cast<const T*>(a), static_cast<const T*>(b));
    }
  };
  // qsort takes a plain function: the comparison travels through this slot.
  template <typename Compare>
  static SortContext<Compare>*& sort_context() {
    static thread_local SortContext<Compare>* current = nullptr;
    return current;
  }

  template <typename Function>
  static bool is_set(const Function& function) {
    if constexpr (std::is_pointer_v<Function> || std::is_constructible_v<bool, const Function&>)
      return static_cast<bool>(function);
    else
      return true;
  }

  uint32_t wrap(uint64_t slot) const { return static_cast<uint32_t>(slot >= capacity_ ? slot - capacity_ : slot); }

  // Copies n elements starting `start` places from the head into `out`.
  void copy_out(uint32_t start, uint32_t n, T* out) const {
    if (n == 0) return;
    uint32_t first = wrap(head_ + static_cast<uint64_t>(start));
    uint32_t run = capacity_ - first < n ? capacity_ - first : n;
    std::memcpy(static_cast<void*>(out), data_ + first, run * sizeof(T));
    if (run < n) std::memcpy(static_cast<void*>(out + run), data_, (n - run) * sizeof(T));
  }

  T& spare() {
    std::memset(static_cast<void*>(&spare_), 0, sizeof(T));
    return spare_;
  }

  uint32_t count_ = 0;
  uint32_t capacity_ = 0;
  T* data_ = nullptr;
  T* scratch_ = nullptr;  // unwraps the ring; same size as data_, made when first needed
  uint32_t head_ = 0;
  uint32_t tail_ = 0;
  T spare_{};
  cpMutex mutex_;
};

// Wrapper class of a record type: the same operations as virtual methods.
// The wrapper owns its record, not what pointer elements point to: the owner
// of a pointer array deletes those objects itself.
template <typename Record>
class DataStore {
 public:
  using element_type = typename Record::element_type;
  using T = element_type;

  DataStore() = default;
  virtual ~DataStore() = default;
  DataStore(const DataStore&) = delete;
  DataStore& operator=(const DataStore&) = delete;

  virtual uint32_t GetCount() const { return record_.count(); }
  // The element `index` places from the head; a zeroed element when out of range.
  virtual T Get(uint32_t index) const {
    T value{};
    record_.get(index, &value);
    return value;
  }
  // Index of the first equal element, or -1.
  virtual int IndexOf(const T& value) const {
    uint32_t index = 0;
    return record_.index_of(value, &index) == DATA_STORE_OK ? static_cast<int>(index) : -1;
  }
  // Removes and returns that element; a zeroed element when out of range.
  virtual T RemoveAt(uint32_t index) {
    T value{};
    record_.remove_at(index, &value);
    return value;
  }
  virtual void Clear() { record_.clear(); }
  virtual int Insert(const T& value, uint32_t index) { return record_.insert(value, index); }
  virtual int PushBack(const T& value) { return record_.push_tail(value); }
  // Removes and returns the last element; a zeroed element when empty.
  virtual T PopBack() {
    T value{};
    record_.pop_tail(&value);
    return value;
  }
  virtual int Push(const T& value) { return record_.push(value); }
  // Removes and returns the first element; a zeroed element when empty.
  virtual T PopFront() {
    T value{};
    record_.pop_head(&value);
    return value;
  }
  virtual int MakeContiguous() { return record_.make_contiguous(); }
  virtual int Reserve(uint32_t index) { return record_.reserve(index); }
  virtual void ForEach(const std::function<void(T*)>& function) { record_.for_each(function); }
  virtual void Sort(const std::function<int(const T*, const T*)>& compare) { record_.sort(compare); }
  virtual void Lock() JEX_ACQUIRE(record_.mutex()) { record_.lock(); }
  virtual void Unlock() JEX_RELEASE(record_.mutex()) { record_.unlock(); }
  // The element `index` places from the head; grows the array when needed.
  virtual T& At(uint32_t index) { return record_.at(index); }

  Record& GetRecord() { return record_; }
  const Record& GetRecord() const { return record_; }
  cpMutex& GetMutex() JEX_RETURN_CAPABILITY(record_.mutex()) { return record_.mutex(); }

 protected:
  Record record_;
};

// Declares record type `RecordType` (its name is the C++ name) holding
// `Element`s named `ElementTypeName`. Use at namespace scope in a header.
#define JEX_DATA_STORE_RECORD(RecordType, Element, ElementTypeName)  \
  struct RecordType##_traits {                                       \
    using element_type = Element;                                    \
    static constexpr const char* kName = #RecordType;                \
    static constexpr const char* kElementTypeName = ElementTypeName; \
  };                                                                 \
  using RecordType = data_store_t<RecordType##_traits>

// Declares wrapper class `Wrapper` over record type `RecordType`.
#define JEX_DATA_STORE_WRAPPER(Wrapper, RecordType) \
  class Wrapper : public DataStore<RecordType> {    \
   public:                                          \
    using DataStore<RecordType>::DataStore;         \
  }

// Instantiates the whole record type (and its wrapper base) in one .cpp file
// of the library that declared it, so that every operation is compiled there
// once. Other files still instantiate what they use inline: the queue
// operations must stay inlinable.
#define JEX_DATA_STORE_INSTANTIATE(RecordType) template class data_store_t<RecordType##_traits>
#define JEX_DATA_STORE_WRAPPER_INSTANTIATE(RecordType) template class DataStore<RecordType>
