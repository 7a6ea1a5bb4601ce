// Typed array as a ring queue against std::deque, and byte-trie lookups
// against std::map and std::unordered_map for stream-name-like keys.
// Prints "name: value unit" lines; --quick runs a short smoke pass.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/util/ByteTrie.h"
#include "core/util/CoreDataStores.h"
#include "core/util/DataStore.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each timed body writes its sum or hit count here, so the work can't be dropped as unused; every
// write replaces the one before.
volatile uint64_t sink;  // keeps results alive

// Runs the body `repeats` times and returns the shortest wall time in nanoseconds, so repeats
// slowed by other work on the machine don't count; with zero repeats it returns 1e300.
template <typename Body>
double BestNanoseconds(int repeats, Body body) {
  double best = 1e300;
  for (int r = 0; r < repeats; ++r) {
    auto start = Clock::now();
    body();
    double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    best = std::min(best, ns);
  }
  return best;
}

// A queue that keeps about `kBacklog` elements, fed and drained in bursts the
// way a packet engine's byte buffer is.
constexpr int kBacklog = 1000;
constexpr int kBurst = 64;

// Fills the queue with kBacklog values, then pushes a burst and pops a burst each round, so it
// holds 1000 elements while its head and tail keep moving through storage. Values are a running
// counter, cut to the element type on push, and the popped values are summed.
template <typename Queue, typename Push, typename Pop>
uint64_t Churn(Queue& queue, long rounds, Push push, Pop pop) {
  uint64_t sum = 0;
  uint32_t next = 0;
  for (int i = 0; i < kBacklog; ++i) push(queue, next++);
  for (long r = 0; r < rounds; ++r) {
    for (int i = 0; i < kBurst; ++i) push(queue, next++);
    for (int i = 0; i < kBurst; ++i) sum += pop(queue);
  }
  return sum;
}

template <typename Record>
void RingAgainstDeque(const char* label, long rounds, int repeats) {
  using T = typename Record::element_type;
  // Counts only the burst pushes and pops, not the first 1000 pushes, though those are timed too;
  // e.g. 2000 rounds give 256,000 operations.
  double operations = 2.0 * kBurst * rounds;
  double ring = BestNanoseconds(repeats, [&] {
    Record queue;
    sink = Churn(
        queue, rounds, [](Record& q, uint32_t v) { q.push_tail(static_cast<T>(v)); },
        [](Record& q) {
          T v{};
          q.pop_head(&v);
          return static_cast<uint64_t>(v);
        });
  });
  double wrapped = BestNanoseconds(repeats, [&] {
    DataStore<Record> queue;  // called on the object, as owners do
    sink = Churn(
        queue, rounds, [](DataStore<Record>& q, uint32_t v) { q.Push(static_cast<T>(v)); },
        [](DataStore<Record>& q) { return static_cast<uint64_t>(q.PopFront()); });
  });
  // The same churn as the wrapper above, but through a pointer read back from a volatile.
  double dispatched = BestNanoseconds(repeats, [&] {
    DataStore<Record> queue;
    DataStore<Record>* volatile hidden = &queue;  // the compiler cannot see the type: virtual calls
    DataStore<Record>* through = hidden;
    sink = Churn(
        *through, rounds, [](DataStore<Record>& q, uint32_t v) { q.Push(static_cast<T>(v)); },
        [](DataStore<Record>& q) { return static_cast<uint64_t>(q.PopFront()); });
  });
  double deque = BestNanoseconds(repeats, [&] {
    std::deque<T> queue;
    sink = Churn(
        queue, rounds, [](std::deque<T>& q, uint32_t v) { q.push_back(static_cast<T>(v)); },
        [](std::deque<T>& q) {
          T v = q.front();
          q.pop_front();
          return static_cast<uint64_t>(v);
        });
  });
  std::printf("ring_%s_data_store: %.2f ns/op\n", label, ring / operations);
  std::printf("ring_%s_wrapper: %.2f ns/op\n", label, wrapped / operations);
  std::printf("ring_%s_wrapper_virtual_calls: %.2f ns/op\n", label, dispatched / operations);
  std::printf("ring_%s_std_deque: %.2f ns/op\n", label, deque / operations);
  // Ratios above 1 mean slower than std::deque.
  std::printf("ring_%s_data_store_vs_deque: %.2f x\n", label, ring / deque);
  std::printf("ring_%s_wrapper_vs_deque: %.2f x\n", label, wrapped / deque);
}

// Names like the streams of a rig: "<model> <serial> <channel>".
std::vector<std::string> StreamNames(size_t count) {
  const char* models[] = {"5730", "5790", "5310", "5463", "5900"};
  const char* channels[] = {"EEG1", "EEG2", "EMG", "TTL In", "Annotations", "Signal Strength", "Bias", "Temperature"};
  std::vector<std::string> names;
  char text[64];
  // Every name is distinct: within each serial the 40 values of i give 40 different model and
  // channel pairs. For example, i = 13 gives model 13 % 5 = 3 ("5463"), serial 0 and channel 13 /
  // 5 = 2 ("EMG"): "5463 00000 EMG".
  for (size_t i = 0; names.size() < count; ++i) {
    std::snprintf(text, sizeof text, "%s %05zu %s", models[i % 5], i / 40, channels[(i / 5) % 8]);
    names.emplace_back(text);
  }
  return names;
}

// Counts the ordinary allocations in use, leaving out blocks the allocator maps on their own
// (hblkhd).
size_t HeapInUse() { return mallinfo2().uordblks; }

void TrieAgainstMaps(size_t keys, int passes, int repeats) {
  std::vector<std::string> names = StreamNames(keys);
  std::vector<int> values(keys);
  std::vector<size_t> order(keys);
  for (size_t i = 0; i < keys; ++i) order[i] = i;
  // A fixed seed gives the same lookup order every run, shuffled so lookups don't follow insertion
  // order.
  std::shuffle(order.begin(), order.end(), std::mt19937(7));

  // Names and values are made before this, so each difference holds only the structure's own
  // allocations; the maps' include their copies of the key strings.
  size_t before = HeapInUse();
  byte_trie_t* trie = byte_trie_new();
  for (size_t i = 0; i < keys; ++i) byte_trie_insert(trie, names[i].c_str(), &values[i]);
  size_t trieBytes = HeapInUse() - before;

  before = HeapInUse();
  std::map<std::string, void*> ordered;
  for (size_t i = 0; i < keys; ++i) ordered.emplace(names[i], &values[i]);
  size_t mapBytes = HeapInUse() - before;

  before = HeapInUse();
  std::unordered_map<std::string, void*> hashed;
  for (size_t i = 0; i < keys; ++i) hashed.emplace(names[i], &values[i]);
  size_t hashBytes = HeapInUse() - before;

  // For example, 10,000 keys and 50 passes make 500,000 lookups for each repeat.
  double lookups = static_cast<double>(keys) * passes;
  double trieNs = BestNanoseconds(repeats, [&] {
    uint64_t hits = 0;
    for (int p = 0; p < passes; ++p)
      for (size_t i : order) hits += byte_trie_find(trie, names[i].c_str()) == &values[i];
    sink = hits;
  });
  auto mapLookups = [&](const auto& map) {
    return BestNanoseconds(repeats, [&] {
      uint64_t hits = 0;
      for (int p = 0; p < passes; ++p)
        for (size_t i : order) {
          auto found = map.find(names[i]);
          hits += found != map.end() && found->second == &values[i];
        }
      sink = hits;
    });
  };
  double mapNs = mapLookups(ordered);
  double hashNs = mapLookups(hashed);
  // Sink holds the hits of the last timed body, the unordered map's last repeat; it matches the
  // lookup count only when every key found its own value.
  if (sink != lookups) std::printf("lookup_mismatch: %llu hits\n", static_cast<unsigned long long>(sink));

  std::printf("trie_lookup_%zu_keys: %.1f ns/lookup\n", keys, trieNs / lookups);
  std::printf("std_map_lookup_%zu_keys: %.1f ns/lookup\n", keys, mapNs / lookups);
  std::printf("std_unordered_map_lookup_%zu_keys: %.1f ns/lookup\n", keys, hashNs / lookups);
  std::printf("trie_memory_%zu_keys: %.1f MiB\n", keys, trieBytes / 1048576.0);
  std::printf("std_map_memory_%zu_keys: %.2f MiB\n", keys, mapBytes / 1048576.0);
  std::printf("std_unordered_map_memory_%zu_keys: %.2f MiB\n", keys, hashBytes / 1048576.0);
  // Only the trie is freed by hand; the maps go when the function returns.
  byte_trie_free(trie);
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  // Quick mode does 2000 rounds once; the full run does 400,000 rounds and keeps the best of 7.
  long rounds = quick ? 2000 : 400000;
  int repeats = quick ? 1 : 7;
  // Byte elements keep only the counter's low 8 bits, so their sums stay small.
  RingAgainstDeque<ByteBuffer>("uint8", rounds, repeats);
  RingAgainstDeque<uint32_array>("uint32", rounds, repeats);
  // Quick mode does one pass over 10,000 keys, timed once; the full run does 50 passes, best of 5.
  TrieAgainstMaps(10000, quick ? 1 : 50, quick ? 1 : 5);
  return 0;
}
