/*
 * Tests macro-generated array records that store fixed-size elements in a ring of slots described
 * by `head`, `tail` and `count`. One store holds `int32_t` values and one holds a two-double
 * struct. The tests cover growth tables, wrapping and unwrapping, list operations at any index,
 * slices, maps, zips, sorting, the wrapper class that returns zero on misses, and locking between
 * two threads. Randomised runs compare every step with a `std::deque` model and check that `head`,
 * `tail` and `count` still describe one ring.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <random>
#include <thread>
#include <vector>

#include "core/util/CoreDataStores.h"
#include "core/util/DataStore.h"
#include "core/util/cpMutex.h"

namespace {

// A 16-byte element checks that the operations copy and compare whole elements, not just their
// first word.
struct Wide {
  double re;
  double im;
};

}  // namespace

// Declares a record named `TestIntStore` with elements of type `int32_t`, whose element type name
// is `"int32"`. The `INSTANTIATE` lines below define the members that these declarations need.
JEX_DATA_STORE_RECORD(TestIntStore, int32_t, "int32");
JEX_DATA_STORE_RECORD(TestWideStore, Wide, "wide");
JEX_DATA_STORE_WRAPPER(TestIntArray, TestIntStore);
JEX_DATA_STORE_INSTANTIATE(TestIntStore);
JEX_DATA_STORE_INSTANTIATE(TestWideStore);
JEX_DATA_STORE_WRAPPER_INSTANTIATE(TestIntStore);

namespace {

// The elements from the head, read one by one.
std::vector<int32_t> Contents(const TestIntStore& store) {
  std::vector<int32_t> out;
  for (uint32_t i = 0; i < store.count(); ++i) {
    int32_t v = -1;
    EXPECT_EQ(store.get(i, &v), DATA_STORE_OK);
    out.push_back(v);
  }
  return out;
}

void Fill(TestIntStore& store, std::initializer_list<int32_t> values) {
  // An `ASSERT` in a helper returns only from the helper, so callers continue after a failed push.
  for (int32_t v : values) ASSERT_EQ(store.push_tail(v), DATA_STORE_OK);
}

// head, tail and count must always describe the same ring.
void ExpectConsistent(const TestIntStore& store) {
  ASSERT_TRUE(store.has_buffer());
  ASSERT_LT(store.head(), store.capacity());
  ASSERT_LT(store.tail(), store.capacity());
  ASSERT_LE(store.count() + 2, store.capacity());
  ASSERT_EQ(store.tail(), (store.head() + store.count()) % store.capacity());
}

TEST(DataStoreTest, RecordNamesComeFromTheirDeclaration) {
  EXPECT_STREQ(ByteBuffer::name(), "ByteBuffer");
  EXPECT_STREQ(ByteBuffer::element_type_name(), "uint8");
  EXPECT_STREQ(uint32_array::name(), "uint32_array");
  EXPECT_STREQ(uint32_array::element_type_name(), "uint32");
  IntegerArray integers;
  // The library's `IntegerArray` wrapper is backed by the `uint32_array` record.
  EXPECT_STREQ(integers.GetRecord().name(), "uint32_array");
}

TEST(DataStoreTest, NewArrayHoldsNothingIn128ZeroedSlots) {
  TestWideStore store;
  EXPECT_EQ(store.count(), 0u);
  EXPECT_EQ(store.capacity(), 128u);
  EXPECT_EQ(store.head(), 0u);
  EXPECT_EQ(store.tail(), 0u);
  for (uint32_t i = 0; i < store.capacity(); ++i) {
    // `slot` reads raw storage regardless of the count, which shows that new slots start zeroed.
    EXPECT_EQ(store.slot(i)->re, 0.0);
    EXPECT_EQ(store.slot(i)->im, 0.0);
  }
}

// Capacity after n pushes onto a new array, and after reserve(n) on a new one.
struct GrowthRow {
  uint32_t n;
  uint32_t capacityAfterPushes;
  uint32_t capacityAfterReserve;
};

TEST(DataStoreTest, GrowthTable) {
  // Pushes grow the capacity in steps of 127 and keep two slots free: 126 elements fit in 128,
  // while the 127th push moves to 255, and 1000 pushes end at 128 + 7 × 127 = 1017. `reserve(n)`
  // for n above 126 gives n + 128, so 1000 gives 1128.
  const GrowthRow rows[] = {
      {0, 128, 128},   {1, 128, 128},   {126, 128, 128}, {127, 255, 255},
      {128, 255, 256}, {253, 255, 381}, {254, 382, 382}, {1000, 1017, 1128},
  };
  for (const GrowthRow& row : rows) {
    SCOPED_TRACE(row.n);
    TestIntStore pushed;
    for (uint32_t i = 0; i < row.n; ++i) pushed.push_tail(static_cast<int32_t>(i));
    EXPECT_EQ(pushed.capacity(), row.capacityAfterPushes);
    EXPECT_EQ(pushed.count(), row.n);
    TestIntStore reserved;
    EXPECT_EQ(reserved.reserve(row.n), DATA_STORE_OK);
    EXPECT_EQ(reserved.capacity(), row.capacityAfterReserve);
  }
}

TEST(DataStoreTest, RingWrapsAndUnwrapsInOrder) {
  TestIntStore store;
  // Pushing and popping 100 elements leaves `head` at slot 100; the next 30 pushes fill slots 100
  // to 127 and then 0 and 1, so `tail` wraps to 2.
  for (int i = 0; i < 100; ++i) store.push_tail(i);
  for (int i = 0; i < 100; ++i) store.pop_head(nullptr);
  for (int i = 0; i < 30; ++i) store.push_tail(1000 + i);
  EXPECT_EQ(store.head(), 100u);
  EXPECT_EQ(store.tail(), 2u);
  int32_t v = 0;
  ASSERT_EQ(store.get(29, &v), DATA_STORE_OK);
  // Logical index 29 is the last element, which lies in slot 1 after the wrap.
  EXPECT_EQ(v, *store.slot(1));
  EXPECT_EQ(v, 1029);

  // Moves the elements down so that `head` becomes 0 and the order stays the same.
  ASSERT_EQ(store.make_contiguous(), DATA_STORE_OK);
  EXPECT_EQ(store.head(), 0u);
  EXPECT_EQ(store.tail(), 30u);
  for (uint32_t i = 0; i < 30; ++i) EXPECT_EQ(*store.slot(i), static_cast<int32_t>(1000 + i));
}

TEST(DataStoreTest, GrowthDuringQueueUseKeepsTheOrder) {
  TestIntStore store;
  for (int i = 0; i < 100; ++i) store.push_tail(i);
  for (int i = 0; i < 90; ++i) store.pop_head(nullptr);
  // Ten elements remain from slot 90 and 300 more are pushed, so the ring wraps and grows from 128
  // to 255 to 382 while wrapped.
  for (int i = 100; i < 400; ++i) store.push_tail(i);  // wraps, then grows twice
  std::vector<int32_t> expected;
  for (int i = 90; i < 400; ++i) expected.push_back(i);
  EXPECT_EQ(Contents(store), expected);
  ExpectConsistent(store);
}

TEST(DataStoreTest, StatusCodesOfEmptyAndOutOfRange) {
  TestIntStore store;
  int32_t v = 0;
  EXPECT_EQ(store.pop_head(&v), DATA_STORE_EMPTY);
  EXPECT_EQ(store.pop_tail(&v), DATA_STORE_EMPTY);
  EXPECT_EQ(store.index_of(7, nullptr), DATA_STORE_NOT_FOUND);
  Fill(store, {1, 2, 3});
  // Index 3 equals the count, so reads and removals there are out of range.
  EXPECT_EQ(store.get(3, &v), DATA_STORE_OUT_OF_RANGE);
  EXPECT_EQ(store.remove_at(3, &v), DATA_STORE_OUT_OF_RANGE);
  // Inserting at index 9, past the count, is refused; inserting exactly at the count appends.
  EXPECT_EQ(store.insert(9, 4), DATA_STORE_OUT_OF_RANGE);
  EXPECT_EQ(store.index_of(7, nullptr), DATA_STORE_NOT_FOUND);
  EXPECT_EQ(Contents(store), (std::vector<int32_t>{1, 2, 3}));
}

TEST(DataStoreTest, InsertAndRemove) {
  TestIntStore store;
  Fill(store, {10, 20});
  EXPECT_EQ(store.insert(5, 0), DATA_STORE_OK);
  EXPECT_EQ(Contents(store), (std::vector<int32_t>{5, 10, 20}));
  EXPECT_EQ(store.insert(30, 3), DATA_STORE_OK);  // at the count: appends
  EXPECT_EQ(Contents(store), (std::vector<int32_t>{5, 10, 20, 30}));
  int32_t removed = 0;
  EXPECT_EQ(store.remove_at(1, &removed), DATA_STORE_OK);
  EXPECT_EQ(removed, 10);
  EXPECT_EQ(Contents(store), (std::vector<int32_t>{5, 20, 30}));
  ExpectConsistent(store);

  // A queue emptied away from slot 0, then used as a list.
  TestIntStore drained;
  for (int i = 0; i < 50; ++i) drained.push_tail(i);
  for (int i = 0; i < 50; ++i) drained.pop_head(nullptr);
  EXPECT_EQ(drained.insert(7, 0), DATA_STORE_OK);
  // `at` past the end extends the count and fills the gap with zero.
  drained.at(2) = 9;
  EXPECT_EQ(Contents(drained), (std::vector<int32_t>{7, 0, 9}));
  ExpectConsistent(drained);
}

TEST(DataStoreTest, SliceCopiesARangeIntoTheSameRecordType) {
  TestIntStore store;
  Fill(store, {0, 1, 2, 3, 4, 5});
  // The range is half-open, `[2, 5)`. Empty, reversed or past-the-end ranges return null.
  auto part = store.slice(2, 5);
  ASSERT_NE(part, nullptr);
  EXPECT_STREQ(part->name(), "TestIntStore");
  EXPECT_EQ(Contents(*part), (std::vector<int32_t>{2, 3, 4}));
  EXPECT_EQ(store.slice(3, 3), nullptr);
  EXPECT_EQ(store.slice(4, 7), nullptr);
  EXPECT_EQ(store.slice(5, 2), nullptr);

  // A slice of a wrapped ring.
  TestIntStore ring;
  // After these pushes and pops, `head` is at 118 with two elements left; ten more pushes wrap
  // `tail` to (118 + 12) % 128 = 2.
  for (int i = 0; i < 120; ++i) ring.push_tail(i);
  for (int i = 0; i < 118; ++i) ring.pop_head(nullptr);
  for (int i = 120; i < 130; ++i) ring.push_tail(i);
  ASSERT_GT(ring.head(), ring.tail());
  auto wrapped = ring.slice(1, 10);
  ASSERT_NE(wrapped, nullptr);
  // Indices 1 to 9 cross the wrap, from slot 119 to slot 127 and past it.
  EXPECT_EQ(Contents(*wrapped), (std::vector<int32_t>{119, 120, 121, 122, 123, 124, 125, 126, 127}));
}

TEST(DataStoreTest, ZipFillsTheShorterCount) {
  TestIntStore a, b, sum;
  Fill(a, {1, 2, 3});
  Fill(b, {10, 20, 30, 40, 50});
  // Only min(3, 5) = 3 results are written into `sum`, starting from its slot 0.
  a.zip(b, sum, [](const int32_t* x, const int32_t* y, int32_t* out) { *out = *x + *y; });
  EXPECT_EQ(Contents(sum), (std::vector<int32_t>{11, 22, 33}));
  EXPECT_EQ(sum.tail(), 3u);
}

TEST(DataStoreTest, AtCountsFromTheHeadAndGrowsTheCount) {
  TestIntStore store;
  Fill(store, {1, 2, 3});
  // `at(6)` on three elements raises the count to 7 and zeroes indices 3 to 5.
  store.at(store.count() + 3) = 9;  // n + 4 elements, the gap zeroed
  EXPECT_EQ(Contents(store), (std::vector<int32_t>{1, 2, 3, 0, 0, 0, 9}));
  store.at(store.count()) = 8;
  EXPECT_EQ(store.count(), 8u);
  store.at(1) = 5;
  EXPECT_EQ(store.count(), 8u);
  EXPECT_EQ(Contents(store), (std::vector<int32_t>{1, 5, 3, 0, 0, 0, 9, 8}));
  ExpectConsistent(store);

  // On a wrapped ring At(i) is Get(i), and growing through At keeps the ring
  // whole: the next push lands after the last element.
  TestIntStore ring;
  // This leaves `head` at 115 with 15 elements and `tail` at (115 + 15) % 128 = 2.
  for (int i = 0; i < 120; ++i) ring.push_tail(i);
  for (int i = 0; i < 115; ++i) ring.pop_head(nullptr);
  for (int i = 120; i < 130; ++i) ring.push_tail(i);
  ASSERT_GT(ring.head(), ring.tail());
  EXPECT_EQ(ring.at(0), 115);
  EXPECT_EQ(ring.at(14), 129);
  // Index 16 is beyond the count of 15, so the count becomes 17 across the wrap, with index 15
  // zeroed; the next push must land at index 17.
  ring.at(16) = 77;
  ring.push_tail(78);
  EXPECT_EQ(Contents(ring), (std::vector<int32_t>{115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128,
                                                  129, 0, 77, 78}));
  ExpectConsistent(ring);
}

TEST(DataStoreTest, ClearKeepsTheCapacity) {
  TestIntStore store;
  for (int i = 0; i < 300; ++i) store.push_tail(i);
  uint32_t capacity = store.capacity();
  store.clear();
  EXPECT_EQ(store.count(), 0u);
  EXPECT_EQ(store.capacity(), capacity);
  store.push_tail(42);
  // `clear` also puts `head` back to slot 0, so the next push goes there.
  EXPECT_EQ(*store.slot(0), 42);
}

TEST(DataStoreTest, IndexOfCopyFromAndWholeArrayOperationsOnAWrappedRing) {
  TestIntStore ring;
  // `head` is at 123 with two elements; six more pushes wrap `tail` to 3.
  for (int i = 0; i < 125; ++i) ring.push_tail(i);
  for (int i = 0; i < 123; ++i) ring.pop_head(nullptr);
  for (int i = 0; i < 6; ++i) ring.push_tail(50 - i * 10);
  ASSERT_GT(ring.head(), ring.tail());
  const std::vector<int32_t> expected{123, 124, 50, 40, 30, 20, 10, 0};

  uint32_t index = 99;
  // `index_of` reports the logical index counted from the head, not the slot number.
  EXPECT_EQ(ring.index_of(30, &index), DATA_STORE_OK);
  EXPECT_EQ(index, 4u);

  TestIntStore copy;
  Fill(copy, {7, 7, 7});
  // `copy_from` replaces the three 7s, and the copy takes the source's order, not its layout.
  EXPECT_EQ(copy.copy_from(ring), DATA_STORE_OK);
  EXPECT_EQ(Contents(copy), expected);
  EXPECT_EQ(Contents(ring), expected);  // the source is left as it was
  ExpectConsistent(copy);

  std::vector<int32_t> seen;
  ring.for_each([&](int32_t* v) { seen.push_back(*v); });
  EXPECT_EQ(seen, expected);

  TestWideStore mapped;
  // Maps each element into a store of another record type: index 2 holds 50, which becomes 25.0.
  ring.copy_mapped(mapped, [](const int32_t* from, Wide* to) { *to = Wide{*from * 0.5, -1.0}; });
  ASSERT_EQ(mapped.count(), expected.size());
  Wide w{};
  mapped.get(2, &w);
  EXPECT_EQ(w.re, 25.0);

  // The trailing argument 2 is passed to the map function as `factor`.
  auto doubled = ring.new_mapped([](const int32_t* from, int32_t* to, int factor) { *to = *from * factor; }, 2);
  ASSERT_NE(doubled, nullptr);
  EXPECT_EQ(Contents(*doubled), (std::vector<int32_t>{246, 248, 100, 80, 60, 40, 20, 0}));

  // The comparator returns -1, 0 or 1, and sorting must order the elements across the wrap.
  ring.sort([](const int32_t* a, const int32_t* b) { return *a < *b ? -1 : *a > *b ? 1 : 0; });
  std::vector<int32_t> sorted = expected;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(Contents(ring), sorted);
}

TEST(DataStoreTest, WideElementsAreCopiedWhole) {
  TestWideStore store;
  store.push_tail({1.5, -2.5});
  store.insert({3.0, 4.0}, 0);
  Wide out{};
  uint32_t index = 9;
  EXPECT_EQ(store.index_of({1.5, -2.5}, &index), DATA_STORE_OK);
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(store.pop_head(&out), DATA_STORE_OK);
  EXPECT_EQ(out.re, 3.0);
  EXPECT_EQ(out.im, 4.0);
}

TEST(DataStoreTest, WrapperGivesTheOperationsAndZeroForMisses) {
  // The wrapper returns 0 for a read or removal that misses and -1 from `IndexOf` when the value
  // is absent.
  TestIntArray array;
  array.PushBack(1);
  array.Push(2);
  array.Insert(0, 0);
  EXPECT_EQ(array.GetCount(), 3u);
  EXPECT_EQ(array.IndexOf(2), 2);
  EXPECT_EQ(array.IndexOf(5), -1);
  EXPECT_EQ(array.Get(1), 1);
  EXPECT_EQ(array.Get(3), 0);
  EXPECT_EQ(array.PopFront(), 0);
  EXPECT_EQ(array.PopBack(), 2);
  EXPECT_EQ(array.RemoveAt(0), 1);
  EXPECT_EQ(array.PopFront(), 0);  // empty
  EXPECT_EQ(array.RemoveAt(0), 0);
  // `At(2)` on an empty array gives the elements 0, 0, 4.
  array.At(2) = 4;
  EXPECT_EQ(array.GetCount(), 3u);
  // `*b - *a` sorts in descending order, giving 4, 0, 0, which `ForEach` folds into 400.
  array.Sort([](const int32_t* a, const int32_t* b) { return *b - *a; });
  int sum = 0;
  array.ForEach([&](int32_t* v) { sum = sum * 10 + *v; });
  EXPECT_EQ(sum, 400);
  array.Clear();
  EXPECT_EQ(array.GetCount(), 0u);
}

// Random operations against std::deque as the model. `ringUse` weights the
// queue operations so that the ring wraps and grows while wrapped; otherwise
// the list operations dominate.
void RunModel(bool ringUse, uint32_t seed) {
  // For ring use, 48% of steps push and 46% pop the head, so elements churn through the slots and
  // wrap; the other 6% are spread over cases 2 to 9, and case 9 does nothing. List use gives 85%
  // of steps to those other cases.
  SCOPED_TRACE(::testing::Message() << "seed " << seed << (ringUse ? " ring" : " list"));
  std::mt19937 random(seed);
  TestIntStore store;
  std::deque<int32_t> model;
  auto pick = [&](uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(random); };
  for (int step = 0; step < 20000; ++step) {
    int32_t value = static_cast<int32_t>(random());
    uint32_t op = pick(100);
    int32_t out = 0;
    if (ringUse)
      op = op < 48 ? 0 : op < 94 ? 1 : 2 + pick(8);
    else
      op = op < 10 ? 0 : op < 15 ? 1 : 2 + pick(8);
    switch (op) {
      case 0:
        ASSERT_EQ(store.push_tail(value), DATA_STORE_OK);
        model.push_back(value);
        break;
      case 1:
        if (model.empty()) {
          ASSERT_EQ(store.pop_head(&out), DATA_STORE_EMPTY);
        } else {
          ASSERT_EQ(store.pop_head(&out), DATA_STORE_OK);
          ASSERT_EQ(out, model.front());
          model.pop_front();
        }
        break;
      case 2:
        if (model.empty()) {
          ASSERT_EQ(store.pop_tail(&out), DATA_STORE_EMPTY);
        } else {
          ASSERT_EQ(store.pop_tail(&out), DATA_STORE_OK);
          ASSERT_EQ(out, model.back());
          model.pop_back();
        }
        break;
      case 3: {
        // Insert indices run from 0 to the count inclusive, and inserting at the count appends.
        uint32_t i = pick(static_cast<uint32_t>(model.size()) + 1);
        ASSERT_EQ(store.insert(value, i), DATA_STORE_OK);
        model.insert(model.begin() + i, value);
        break;
      }
      case 4: {
        uint32_t i = pick(static_cast<uint32_t>(model.size()) + 1);
        if (i == model.size()) {
          ASSERT_EQ(store.remove_at(i, &out), DATA_STORE_OUT_OF_RANGE);
        } else {
          ASSERT_EQ(store.remove_at(i, &out), DATA_STORE_OK);
          ASSERT_EQ(out, model[i]);
          model.erase(model.begin() + i);
        }
        break;
      }
      case 5: {  // At, now and then beyond the end
        uint32_t i = pick(static_cast<uint32_t>(model.size()) + 4);
        // The model is resized with zeros to mirror how `at` fills the gap.
        if (i >= model.size()) model.resize(i + 1, 0);
        store.at(i) = value;
        model[i] = value;
        break;
      }
      case 6: {
        uint32_t i = pick(static_cast<uint32_t>(model.size()) + 1);
        if (i == model.size()) {
          ASSERT_EQ(store.get(i, &out), DATA_STORE_OUT_OF_RANGE);
        } else {
          ASSERT_EQ(store.get(i, &out), DATA_STORE_OK);
          ASSERT_EQ(out, model[i]);
          uint32_t found = 0;
          ASSERT_EQ(store.index_of(model[i], &found), DATA_STORE_OK);
          // Zero-filled gaps and repeated values make duplicates possible, so the expected index
          // is the first match, as `std::find` returns it.
          ASSERT_EQ(found, static_cast<uint32_t>(std::find(model.begin(), model.end(), model[i]) - model.begin()));
        }
        break;
      }
      case 7: ASSERT_EQ(store.make_contiguous(), DATA_STORE_OK); break;
      case 8:
        // `clear` runs in only 1 of 50 case-8 steps, so the store can grow large.
        if (pick(50) == 0) {
          store.clear();
          model.clear();
        }
        break;
      default: break;
    }
    ASSERT_EQ(store.count(), model.size());
    // The helper's `ASSERT` returns only from the helper; `ASSERT_NO_FATAL_FAILURE` carries that
    // failure up to stop the run.
    ASSERT_NO_FATAL_FAILURE(ExpectConsistent(store)) << "step " << step << " op " << op;
    // The full contents are compared every 97 steps and again at the end; the other steps check
    // only the count and ring consistency.
    if (step % 97 == 0) {
      ASSERT_EQ(Contents(store), std::vector<int32_t>(model.begin(), model.end()));
    }
  }
  ASSERT_EQ(Contents(store), std::vector<int32_t>(model.begin(), model.end()));
}

TEST(DataStoreModelTest, ListUseMatchesDeque) {
  for (uint32_t seed : {1u, 2u, 3u}) RunModel(false, seed);
}

TEST(DataStoreModelTest, RingUseMatchesDeque) {
  for (uint32_t seed : {11u, 12u, 13u}) RunModel(true, seed);
}

// A producer and a consumer share a queue through its lock; the consumer sees
// every value once, in order.
TEST(DataStoreConcurrencyTest, LockedQueueBetweenTwoThreads) {
  ByteBuffer queue;
  // `ByteBuffer` holds bytes, so each value is taken mod 256, and the order check compares against
  // the received count mod 256.
  constexpr int kValues = 200000;
  std::thread producer([&] {
    for (int i = 0; i < kValues; ++i) {
      // Each push holds the lock only for the length of the scope.
      cpMutexLocker lock(queue.mutex());
      queue.push_tail(static_cast<uint8_t>(i));
    }
  });
  int received = 0;
  bool inOrder = true;
  while (received < kValues) {
    queue.lock();
    uint8_t byte = 0;
    // The consumer drains every element it can while holding the lock, then releases it.
    while (queue.pop_head(&byte) == DATA_STORE_OK) {
      inOrder = inOrder && byte == static_cast<uint8_t>(received);
      ++received;
    }
    queue.unlock();
    // Yielding between drains lets the producer take the lock and push more.
    std::this_thread::yield();
  }
  producer.join();
  EXPECT_TRUE(inOrder);
  // The loop stops only after all 200000 values arrive, so nothing should remain in the queue.
  EXPECT_EQ(queue.count(), 0u);
}

}  // namespace
