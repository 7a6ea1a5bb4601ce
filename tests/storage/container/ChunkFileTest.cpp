// Chunk streams in a file of their own and inside a container: the rate's
// two encodings, the time-range read's clamping, margins and decimation, the
// two carriers agreeing, and damaged streams refused with a reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>

#include "storage/container/ContainerTestFiles.h"
#include "storage/container/chunk_file.h"
#include "storage/container/zvfs.h"
#include "support/TestPaths.h"

namespace {

using namespace container_test;

const cpHighTime kStart(1300000000, 0.0);
constexpr float kRate = 100.0f;  // 250 samples a block: 2.5 s

cpHighTime SampleTime(int i) { return kStart + (0.01 + i / 100.0); }

// Sample i has the value i and the time 10 ms + i / 100 s after the stream's start.
void WriteSamples(chunk_file_t& store, int count) {
  for (int i = 0; i < count; ++i) ASSERT_EQ(chunk_file_append(&store, SampleTime(i), static_cast<float>(i)), 0);
}

std::string WriteStream(const jex::test::TempDir& dir, int count) {
  const std::string path = dir.File("stream.data");
  chunk_file_t store;
  EXPECT_TRUE(chunk_file_create(&store, path.c_str(), kRate, kStart)) << store.error;
  WriteSamples(store, count);
  EXPECT_TRUE(chunk_file_close(&store)) << store.error;
  return path;
}

std::vector<double> Reals(ComplexArray& array) {
  std::vector<double> out;
  for (uint32_t i = 0; i < array.GetCount(); ++i) out.push_back(array.Get(i).re);
  return out;
}

TEST(ChunkFile, RateIsStoredAsIntegerOrSingle) {
  chunk_header_t header;
  header.rate = 250.7f;
  uint8_t bytes[kChunkHeaderBytes];
  header.rate_format = 0;
  chunk_header_encode(header, bytes);
  EXPECT_EQ(ValueAt<uint32_t>(std::string(reinterpret_cast<char*>(bytes), sizeof bytes), 40), 250u);
  EXPECT_EQ(chunk_header_decode(bytes).rate, 250.0f);
  header.rate_format = 1;
  chunk_header_encode(header, bytes);
  EXPECT_EQ(chunk_header_decode(bytes).rate, 250.7f);
}

TEST(ChunkFile, HeaderCountsOnlyBlocksOnDisk) {
  jex::test::TempDir dir;
  const std::string path = dir.File("partial.data");
  chunk_file_t store;
  ASSERT_TRUE(chunk_file_create(&store, path.c_str(), kRate, kStart)) << store.error;
  WriteSamples(store, 600);  // two full blocks and 100 samples in memory
  std::string bytes = ReadFileBytes(path);
  EXPECT_EQ(ValueAt<uint32_t>(bytes, 44), 2u);
  EXPECT_EQ(bytes.size(), 48u + 2 * 1036);
  ASSERT_TRUE(chunk_file_close(&store));
  bytes = ReadFileBytes(path);
  EXPECT_EQ(ValueAt<uint32_t>(bytes, 44), 3u);
  EXPECT_EQ(ValueAt<uint32_t>(bytes, 48 + 2 * 1036 + 32), 400u);
}

TEST(ChunkFile, RangeReadsClampDecimateAndKeepAMarginOfOneSample) {
  jex::test::TempDir dir;
  const std::string path = WriteStream(dir, 1000);
  chunk_file_t store;
  ASSERT_TRUE(chunk_file_open(&store, path.c_str())) << store.error;
  EXPECT_EQ(store.header.block_count, 4u);
  ComplexArray values, times;

  // Refused: outside the stream, reversed, or no samples wanted.
  struct Refusal {
    cpHighTime start, end;
    int max_count;
  };
  for (const Refusal& r : {Refusal{kStart + -5.0, kStart + -1.0, -1}, Refusal{kStart + 20.0, kStart + 30.0, -1},
                           Refusal{kStart + 3.0, kStart + 2.0, -1}, Refusal{kStart, kStart + 5.0, 0}}) {
    cpHighTime start = r.start, end = r.end;
    EXPECT_EQ(chunk_file_read_range(&store, start, end, values, times, r.max_count), kChunkRangeRefused);
    EXPECT_EQ(values.GetCount(), 0u);
  }

  // Wider than the stream: clamped, and the caller learns the clamped range.
  cpHighTime start = kStart + -100.0, end = kStart + 100.0;
  ASSERT_EQ(chunk_file_read_range(&store, start, end, values, times, -1), 1000);
  EXPECT_EQ(start.GetSeconds(), kStart.GetSeconds());
  EXPECT_EQ(end.GetSeconds(), SampleTime(999).GetSeconds());
  EXPECT_NEAR(end.GetFraction(), SampleTime(999).GetFraction(), 1e-9);
  for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(values.Get(i).re, i);
  EXPECT_NEAR(times.Get(0).re, 0.01, 1e-9);

  // 100 of 1000 samples: every 10th, the index carried across blocks.
  start = kStart;
  end = kStart + 10.0;
  EXPECT_EQ(chunk_file_read_range(&store, start, end, values, times, 100), 100);
  for (uint32_t i = 0; i < values.GetCount(); ++i) ASSERT_EQ(values.Get(i).re, 10.0 * i) << i;
  start = kStart;
  end = kStart + 10.0;
  EXPECT_EQ(chunk_file_read_range(&store, start, end, values, times, 5000), 1000) << "more than there are: all";

  // Inside block 1 (samples 250..499 spread over its stamps): the bounds
  // reach one sample period beyond the range on both sides.
  const double dt = (SampleTime(499) - SampleTime(250)).ToDouble() / 250;
  start = SampleTime(250) + -0.5 * dt;
  end = SampleTime(250) + 100.5 * dt;
  ASSERT_EQ(chunk_file_read_range(&store, start, end, values, times, -1), 102);
  EXPECT_EQ(values.Get(0).re, 250);
  EXPECT_EQ(values.Get(101).re, 351);
  // Half a period after a sample, the range still takes it.
  start = SampleTime(250) + 0.5 * dt;
  ASSERT_GT(chunk_file_read_range(&store, start, end, values, times, -1), 0);
  EXPECT_EQ(values.Get(0).re, 250);

  // The last block alone, its samples once.
  start = SampleTime(800);
  end = SampleTime(999);
  ASSERT_GT(chunk_file_read_range(&store, start, end, values, times, -1), 0);
  EXPECT_EQ(Reals(values).back(), 999);
  EXPECT_EQ(values.Get(values.GetCount() - 2).re, 998);
}

// A decimated read takes sample floor(k x step) for the k-th value, the index
// carried across blocks, and gives each value the time the full read gives it.
TEST(ChunkFile, DecimationWithAStepThatDoesNotDivideTheBlock) {
  jex::test::TempDir dir;
  const std::string path = WriteStream(dir, 1000);
  chunk_file_t store;
  ASSERT_TRUE(chunk_file_open(&store, path.c_str())) << store.error;
  ComplexArray all, allTimes;
  cpHighTime start = kStart, end = kStart + 20.0;
  ASSERT_EQ(chunk_file_read_range(&store, start, end, all, allTimes, -1), 1000);

  for (const int max_count : {300, 70}) {
    SCOPED_TRACE(max_count);
    // Half a sample period after sample 0: the margin keeps sample 0.
    start = SampleTime(0) + 0.005;
    end = kStart + 20.0;
    ComplexArray values, times;
    const int n = chunk_file_read_range(&store, start, end, values, times, max_count);
    ASSERT_GE(n, max_count);
    const double step = (end - start).ToDouble() * kRate / max_count;
    ASSERT_NE(std::fmod(250.0, step), 0.0);
    EXPECT_EQ(values.Get(0).re, 0) << "the sample just before the range's start";
    for (int k = 0; k < n; ++k) {
      const double v = values.Get(static_cast<uint32_t>(k)).re;
      // floor(k x step), allowing for the sum of steps landing just below a whole index
      ASSERT_LE(v, k * step + 1e-6) << k;
      ASSERT_GT(v, k * step - 1 - 1e-6) << k;
      ASSERT_EQ(times.Get(static_cast<uint32_t>(k)).re, allTimes.Get(static_cast<uint32_t>(v)).re) << k;
    }
    EXPECT_EQ(values.Get(static_cast<uint32_t>(n - 1)).re, std::floor((n - 1) * step + 1e-6));
    EXPECT_GE(values.Get(static_cast<uint32_t>(n - 1)).re, 999 - step);
  }
}

namespace {

// Counts the block records read from the carrier underneath.
class CountingCarrier : public chunk_carrier_t {
 public:
  explicit CountingCarrier(std::unique_ptr<chunk_carrier_t> inner) : inner_(std::move(inner)) {}
  bool Read(int64_t offset, void* bytes, size_t n, std::string* error) override {
    ++reads;
    if (offset == unreadable_record && n > kChunkBlockHeaderBytes) {
      *error = "the record cannot be read";
      return false;
    }
    return inner_->Read(offset, bytes, n, error);
  }
  bool Write(int64_t offset, const void* bytes, size_t n, std::string* error) override {
    return inner_->Write(offset, bytes, n, error);
  }
  int64_t Length() override { return inner_->Length(); }
  bool Sync(std::string* error) override { return inner_->Sync(error); }
  int64_t reads = 0;
  int64_t unreadable_record = -1;  // the offset of a block whose samples cannot be read

 private:
  std::unique_ptr<chunk_carrier_t> inner_;
};

}  // namespace

// Windows read one after another take each block about once, also after a
// pause: a block is found from the one read last, not from where the rate
// would put it, which after an hour's pause is 5,760 blocks off.
TEST(ChunkFile, WindowsAfterEachOtherReadEachBlockAboutOnce) {
  constexpr int kStreamRate = 400;  // 250 samples a block: 0.625 s
  struct Case {
    const char* what;
    int seconds;   // of samples, half before the pause and half after
    double pause;  // seconds
  } cases[] = {
      {"an hour", 3600, 0.0},
      {"20 minutes paused for 20 minutes halfway", 1200, 1200.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    jex::test::TempDir dir;
    const std::string path = dir.File("stream.data");
    const int samples = c.seconds * kStreamRate;
    const auto at = [&](double seconds) { return seconds < c.seconds / 2.0 ? seconds : seconds + c.pause; };
    {
      chunk_file_t store;
      ASSERT_TRUE(chunk_file_create(&store, path.c_str(), kStreamRate, kStart)) << store.error;
      for (int i = 0; i < samples; ++i)
        ASSERT_EQ(chunk_file_append(&store, kStart + at((i + 1) / static_cast<double>(kStreamRate)), 0.0f), 0);
      ASSERT_TRUE(chunk_file_close(&store)) << store.error;
    }
    chunk_file_t store;
    ASSERT_TRUE(chunk_file_open(&store, path.c_str())) << store.error;
    const int64_t blocks = store.header.block_count;
    ASSERT_EQ(blocks, samples / 250);
    auto counting = std::make_unique<CountingCarrier>(std::move(store.carrier));
    CountingCarrier* counter = counting.get();
    store.carrier = std::move(counting);

    // Two-second windows, one after the other over the stretches with samples, each read whole.
    ComplexArray values, times;
    int windows = 0;
    int64_t read = 0;
    for (double from = 0.0; from < c.seconds; from += 2.0, ++windows) {
      cpHighTime start = kStart + at(from), end = kStart + (at(from) + 2.0);
      const int n = chunk_file_read_range(&store, start, end, values, times, -1);
      ASSERT_GT(n, 0) << from;
      read += n;
    }
    EXPECT_GE(read, samples);
    // Every block's stamps once at the first read (their order is checked),
    // every block once, plus about one more per window where windows meet.
    EXPECT_LE(counter->reads, 2 * blocks + 2 * windows) << windows << " windows over " << blocks << " blocks";
  }
}

// A next-sample lookup that cannot read names no sample to skip to, and the
// range read after it says why even when it needs no block the lookup
// needed: a reader that steps on window by window while the lookups fail
// (as it did over a stream claiming 1,310,720 s: 655,359 empty windows)
// stops at that read.
TEST(ChunkFile, ALookupThatCannotReadHasTheReadAfterItSayWhy) {
  jex::test::TempDir dir;
  const std::string path = WriteStream(dir, 5000);  // 20 blocks of 2.5 s
  chunk_file_t store;
  ASSERT_TRUE(chunk_file_open(&store, path.c_str())) << store.error;
  auto counting = std::make_unique<CountingCarrier>(std::move(store.carrier));
  counting->unreadable_record = kChunkHeaderBytes + 8 * (kChunkBlockHeaderBytes + kChunkDefaultBlockSize);
  store.carrier = std::move(counting);
  ComplexArray values, times;
  cpHighTime start = kStart, end = kStart + 2.0;
  ASSERT_GT(chunk_file_read_range(&store, start, end, values, times, -1), 0) << store.error;
  // From block 1 the search on to 30 s looks at block 8 on its way; the read of 30-32 s needs blocks 11-13.
  const cpHighTime from = kStart + 30.0;
  EXPECT_EQ(SecondsBetween(chunk_file_next_sample_time(&store, from), from), 0.0);
  start = from;
  end = from + 2.0;
  EXPECT_EQ(chunk_file_read_range(&store, start, end, values, times, -1), kChunkRangeFailed);
  EXPECT_EQ(store.error, "the record cannot be read");
  start = from;
  end = from + 2.0;
  EXPECT_GT(chunk_file_read_range(&store, start, end, values, times, -1), 0) << "said once";
}

TEST(ChunkFile, EmptyStreamYieldsNothing) {
  jex::test::TempDir dir;
  const std::string path = WriteStream(dir, 0);
  chunk_file_t store;
  ASSERT_TRUE(chunk_file_open(&store, path.c_str())) << store.error;
  ComplexArray values, times;
  cpHighTime start = kStart, end = kStart + 1.0;
  EXPECT_EQ(chunk_file_read_range(&store, start, end, values, times, -1), 0);
}

TEST(ChunkFile, PlainFileAndContainerStreamReadTheSame) {
  jex::test::TempDir dir;
  const std::string plain = WriteStream(dir, 2345);
  const std::string container_path = dir.File("c.zvfs");
  std::string error;
  zvfs_container_t* c = zvfs_create(container_path.c_str(), kZvfsDefaultPayload, &error);
  ASSERT_NE(c, nullptr) << error;
  {
    chunk_file_t inner;
    ASSERT_TRUE(chunk_file_create_inner(&inner, c, "EEG1", kRate, kStart)) << inner.error;
    WriteSamples(inner, 2345);
    ASSERT_TRUE(chunk_file_close(&inner)) << inner.error;
  }
  zvfs_container_free(c);

  chunk_file_t a, b;
  ASSERT_TRUE(chunk_file_open(&a, plain.c_str())) << a.error;
  zvfs_container_t* opened = zvfs_open(container_path.c_str(), &error);
  ASSERT_NE(opened, nullptr) << error;
  ASSERT_TRUE(chunk_file_open_inner(&b, opened, "EEG1")) << b.error;
  for (const auto& [from, to, max_count] :
       {std::tuple{0.0, 30.0, -1}, std::tuple{3.3, 5.3, -1}, std::tuple{7.0, 19.0, 77}, std::tuple{22.0, 23.5, -1}}) {
    ComplexArray va, ta, vb, tb;
    cpHighTime sa = kStart + from, ea = kStart + to, sb = sa, eb = ea;
    const int na = chunk_file_read_range(&a, sa, ea, va, ta, max_count);
    ASSERT_GT(na, 0);
    ASSERT_EQ(chunk_file_read_range(&b, sb, eb, vb, tb, max_count), na);
    EXPECT_EQ(Reals(va), Reals(vb));
    EXPECT_EQ(Reals(ta), Reals(tb));
  }
  chunk_file_close(&b);
  zvfs_container_free(opened);
}

TEST(ChunkFile, OpenedStreamsAreNeverWrittenAndNewOnesNeverReplaceAFile) {
  jex::test::TempDir dir;
  const std::string path = WriteStream(dir, 300);
  const std::string before = ReadFileBytes(path);
  {
    chunk_file_t store;
    ASSERT_TRUE(chunk_file_open(&store, path.c_str()));
    EXPECT_EQ(chunk_file_append(&store, kStart, 1.0f), -1);
    EXPECT_FALSE(chunk_file_flush_block(&store));
    EXPECT_FALSE(chunk_file_write_header(&store));
  }
  EXPECT_TRUE(ReadFileBytes(path) == before);
  chunk_file_t again;
  EXPECT_FALSE(chunk_file_create(&again, path.c_str(), kRate, kStart));
  EXPECT_NE(again.error.find("exists already"), std::string::npos) << again.error;
  EXPECT_TRUE(ReadFileBytes(path) == before);
  EXPECT_FALSE(chunk_file_create(&again, dir.File("zero.data").c_str(), 0.0f, kStart));
}

TEST(ChunkFile, DamagedStreamsAreRefusedWithAReason) {
  struct Damage {
    const char* what;
    void (*apply)(std::string&);
    const char* reason;
  };
  const Damage damages[] = {
      {"block size 0", [](std::string& b) { PatchAt<uint32_t>(b, 0, 0); }, "block size"},
      {"block size not whole samples", [](std::string& b) { PatchAt<uint32_t>(b, 0, 1002); }, "block size"},
      {"block size 4 GiB", [](std::string& b) { PatchAt<uint32_t>(b, 0, 0xFFFFFFFC); }, "block size"},
      {"rate 0", [](std::string& b) { PatchAt<float>(b, 40, 0.0f); }, "sample rate"},
      {"rate NaN", [](std::string& b) { PatchAt<float>(b, 40, std::numeric_limits<float>::quiet_NaN()); },
       "sample rate"},
      {"rate negative", [](std::string& b) { PatchAt<float>(b, 40, -100.0f); }, "sample rate"},
      {"integer rate 0",
       [](std::string& b) {
         PatchAt<uint32_t>(b, 4, 0);
         PatchAt<uint32_t>(b, 40, 0);
       },
       "sample rate"},
      {"start fraction NaN", [](std::string& b) { PatchAt<double>(b, 16, std::nan("")); }, "not a time"},
      {"end fraction 1e300", [](std::string& b) { PatchAt<double>(b, 32, 1e300); }, "not a time"},
      {"start in the year 300 million", [](std::string& b) { PatchAt<int64_t>(b, 8, 1ll << 53); }, "not a time"},
      {"count beyond the file", [](std::string& b) { PatchAt<uint32_t>(b, 44, 5); }, "cut short"},
      {"count of 4 billion", [](std::string& b) { PatchAt<uint32_t>(b, 44, 0xFFFFFFFF); }, "cut short"},
      {"cut inside a block", [](std::string& b) { b.resize(48 + 1036 + 500); }, "cut short"},
      {"shorter than a header", [](std::string& b) { b.resize(47); }, "shorter than"},
  };
  jex::test::TempDir dir;
  const std::string bytes = ReadFileBytes(WriteStream(dir, 1000));
  const auto damaged = [&](const Damage& damage) {
    std::string changed = bytes;
    damage.apply(changed);
    const std::string path = dir.File("damaged.data");
    WriteFileBytes(path, changed);
    return path;
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    chunk_file_t store;
    EXPECT_FALSE(chunk_file_open(&store, damaged(damage).c_str()));
    EXPECT_NE(store.error.find(damage.reason), std::string::npos) << "error: " << store.error;
  }

  // A block counting more bytes than it holds, or whose times are none, is
  // refused when it is read.
  constexpr size_t kBlock1 = 48 + 1036;
  const Damage block_damages[] = {
      {"more bytes than a block", [](std::string& b) { PatchAt<uint32_t>(b, kBlock1 + 32, 1004); },
       "block 1 counts 1004 bytes"},
      {"start fraction NaN", [](std::string& b) { PatchAt<double>(b, kBlock1 + 8, std::nan("")); },
       "block 1's start or end time is not a time"},
      {"end fraction 1e300", [](std::string& b) { PatchAt<double>(b, kBlock1 + 24, 1e300); },
       "block 1's start or end time is not a time"},
      {"end in the year 300 million", [](std::string& b) { PatchAt<int64_t>(b, kBlock1 + 16, 1ll << 53); },
       "block 1's start or end time is not a time"},
  };
  for (const Damage& damage : block_damages) {
    SCOPED_TRACE(damage.what);
    chunk_file_t store;
    ASSERT_TRUE(chunk_file_open(&store, damaged(damage).c_str())) << store.error;
    ComplexArray values, times;
    cpHighTime start = kStart, end = kStart + 10.0;
    EXPECT_EQ(chunk_file_read_range(&store, start, end, values, times, -1), kChunkRangeFailed);
    EXPECT_EQ(values.GetCount(), 0u);
    EXPECT_NE(store.error.find(damage.reason), std::string::npos) << store.error;
  }
}

// Block k's stamps, at `at` 0 (start) or 16 (end) of its record, in a
// stream of blocks of `block_size` bytes.
cpHighTime StampAt(const std::string& bytes, int64_t k, size_t at, uint32_t block_size = kChunkDefaultBlockSize) {
  const size_t offset = kChunkHeaderBytes + k * (kChunkBlockHeaderBytes + block_size) + at;
  return cpHighTime(ValueAt<int64_t>(bytes, offset), ValueAt<double>(bytes, offset + 8));
}
void PatchStamp(std::string& bytes, int64_t k, size_t at, const cpHighTime& time,
                uint32_t block_size = kChunkDefaultBlockSize) {
  const size_t offset = kChunkHeaderBytes + k * (kChunkBlockHeaderBytes + block_size) + at;
  PatchAt<int64_t>(bytes, offset, time.GetSeconds());
  PatchAt<double>(bytes, offset + 8, time.GetFraction());
}
void ShiftBlock(std::string& bytes, int64_t k, double seconds) {
  PatchStamp(bytes, k, 0, StampAt(bytes, k, 0) + seconds);
  PatchStamp(bytes, k, 16, StampAt(bytes, k, 16) + seconds);
}
void SwapBlocks(std::string& bytes, int64_t a, int64_t b) {
  const size_t record = kChunkBlockHeaderBytes + kChunkDefaultBlockSize;
  std::swap_ranges(bytes.begin() + kChunkHeaderBytes + a * record,
                   bytes.begin() + kChunkHeaderBytes + (a + 1) * record,
                   bytes.begin() + kChunkHeaderBytes + b * record);
}

// A stream crafted block by block: each block's stamps in seconds from
// kStart and its samples; the header ends with the last block.
struct CraftedBlock {
  double start, end;
  std::vector<float> samples;
};
std::string CraftStream(float rate, uint32_t block_size, const std::vector<CraftedBlock>& blocks) {
  chunk_header_t header;
  header.block_size = block_size;
  header.rate = rate;
  header.start = kStart;
  header.end = blocks.empty() ? kStart : kStart + blocks.back().end;
  header.block_count = static_cast<uint32_t>(blocks.size());
  std::string bytes(kChunkHeaderBytes + blocks.size() * (kChunkBlockHeaderBytes + block_size), '\0');
  chunk_header_encode(header, reinterpret_cast<uint8_t*>(bytes.data()));
  for (size_t k = 0; k < blocks.size(); ++k) {
    PatchStamp(bytes, static_cast<int64_t>(k), 0, kStart + blocks[k].start, block_size);
    PatchStamp(bytes, static_cast<int64_t>(k), 16, kStart + blocks[k].end, block_size);
    const size_t record = kChunkHeaderBytes + k * (kChunkBlockHeaderBytes + block_size);
    PatchAt<uint32_t>(bytes, record + 32, static_cast<uint32_t>(4 * blocks[k].samples.size()));
    for (size_t i = 0; i < blocks[k].samples.size(); ++i)
      PatchAt<float>(bytes, record + kChunkBlockHeaderBytes + 4 * i, blocks[k].samples[i]);
  }
  return bytes;
}

// The samples a reader gets over a whole stream the way the baseline
// analysis reads it: 2-second windows one after the other, going on where
// the samples go on after a pause. kChunkRangeFailed at the first read that fails.
int ReadWindowByWindow(chunk_file_t& store, std::vector<std::vector<double>>* windows) {
  ComplexArray values, times;
  const cpHighTime end = store.header.end;
  int total = 0;
  for (cpHighTime from = chunk_file_next_sample_time(&store, store.header.start); !(end < from);) {
    cpHighTime start = from, to = from + 2.0;
    const int n = chunk_file_read_range(&store, start, to, values, times, -1);
    if (n < 0) return kChunkRangeFailed;
    total += n;
    if (windows) windows->push_back(Reals(values));
    to = from + 2.0;
    const cpHighTime next = chunk_file_next_sample_time(&store, to);
    from = next > to ? next : to;
  }
  return total;
}

// The blocks' order is checked at the first read. A block that ends before
// it starts, or starts more than one sample's spacing before an earlier one
// ends, is damage, named, whatever is read first: read in part, such a
// stream gave samples that depended on what was read before (block 40 a
// million seconds on left 10,000 of 48,000 samples to windows read in
// order). A forward jump is a pause, an overlap within a spacing is jitter,
// and a block without samples has no order: those read as before, each
// window the same whatever was read before it.
TEST(ChunkFile, BlocksOutOfTimeOrderAreDamageWhateverIsReadFirst) {
  // 400 Hz, 120 s of samples with a pause of 60 s halfway: 192 blocks of
  // 0.625 s, sample i of value i. A sample's spacing is 2.5 ms.
  constexpr int kStreamRate = 400, kSamples = 48000, kBlocks = 192;
  jex::test::TempDir dir;
  std::string written;
  {
    const std::string path = dir.File("written.data");
    chunk_file_t store;
    ASSERT_TRUE(chunk_file_create(&store, path.c_str(), kStreamRate, kStart)) << store.error;
    for (int i = 0; i < kSamples; ++i) {
      const double t = (i + 1) / static_cast<double>(kStreamRate) + (i < kSamples / 2 ? 0.0 : 60.0);
      ASSERT_EQ(chunk_file_append(&store, kStart + t, static_cast<float>(i)), 0);
    }
    ASSERT_TRUE(chunk_file_close(&store)) << store.error;
    written = ReadFileBytes(path);
  }
  ASSERT_EQ(ValueAt<uint32_t>(written, 44), static_cast<uint32_t>(kBlocks));

  struct Case {
    const char* what;
    std::function<void(std::string&)> patch;
    std::string reason;  // "" when the stream reads
    int missing = 0;     // samples of the written ones it does not hold
  };
  const std::string damaged = "the chunk stream is damaged: ";
  const Case cases[] = {
      {"block 40 a million seconds on", [](std::string& b) { ShiftBlock(b, 40, 1e6); },
       damaged + "block 41 starts 999999.99"},
      {"block 40 a million seconds before the start", [](std::string& b) { ShiftBlock(b, 40, -1e6); },
       damaged + "block 40 starts 999999.99"},
      {"block 40 overlapping block 39 by 0.4 s",
       [](std::string& b) { PatchStamp(b, 40, 0, StampAt(b, 39, 16) + -0.4); },
       damaged + "block 40 starts 0.400 s before block 39 ends"},
      {"block 40 ending before it starts",
       [](std::string& b) {
         const cpHighTime start = StampAt(b, 40, 0);
         PatchStamp(b, 40, 0, StampAt(b, 40, 16));
         PatchStamp(b, 40, 16, start);
       },
       damaged + "block 40 ends before it starts"},
      {"blocks 40 and 41 swapped", [](std::string& b) { SwapBlocks(b, 40, 41); }, damaged + "block 41 starts 1.2"},
      {"blocks 5 and 150 swapped", [](std::string& b) { SwapBlocks(b, 5, 150); }, damaged + "block 6 starts 1"},
      {"the blocks reversed",
       [](std::string& b) {
         for (int k = 0; k < kBlocks / 2; ++k) SwapBlocks(b, k, kBlocks - 1 - k);
       },
       damaged + "block 1 starts 1"},
      {"as written, with its pause", [](std::string&) {}, ""},
      {"an hour's pause more from block 40 on",
       [](std::string& b) {
         for (int k = 40; k < kBlocks; ++k) ShiftBlock(b, k, 3600.0);
         const cpHighTime end = cpHighTime(ValueAt<int64_t>(b, 24), ValueAt<double>(b, 32)) + 3600.0;
         PatchAt<int64_t>(b, 24, end.GetSeconds());
         PatchAt<double>(b, 32, end.GetFraction());
       },
       ""},
      {"block 40 overlapping block 39 by 2 ms, less than a spacing",
       [](std::string& b) { PatchStamp(b, 40, 0, StampAt(b, 39, 16) + -0.002); }, ""},
      {"block 40 without samples, stamped a million seconds on",
       [](std::string& b) {
         ShiftBlock(b, 40, 1e6);
         PatchAt<uint32_t>(b, kChunkHeaderBytes + 40 * (kChunkBlockHeaderBytes + kChunkDefaultBlockSize) + 32, 0);
       },
       "", 250},
  };
  ComplexArray values, times;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = written;
    c.patch(bytes);
    const std::string path = dir.File("stream.data");
    WriteFileBytes(path, bytes);
    // Reads as a reader may ask first, each on a stream just opened.
    const auto opened = [&](chunk_file_t& store) {
      ASSERT_TRUE(chunk_file_open(&store, path.c_str())) << store.error;
    };
    const auto window = [&](chunk_file_t& store, double from, double to) {
      cpHighTime start = kStart + from, end = kStart + to;
      return chunk_file_read_range(&store, start, end, values, times, -1);
    };
    if (!c.reason.empty()) {
      const std::function<int(chunk_file_t&)> firsts[] = {
          [&](chunk_file_t& store) { return window(store, 26.0, 28.0); },
          [&](chunk_file_t& store) { return window(store, 0.0, 2.0); },
          [&](chunk_file_t& store) { return window(store, 0.0, 200.0); },
          [&](chunk_file_t& store) {
            cpHighTime start = store.header.start, end = store.header.end;
            return chunk_file_read_range(&store, start, end, values, times, 500);
          },
          [&](chunk_file_t& store) {
            const cpHighTime from = kStart + 26.0;
            EXPECT_EQ(SecondsBetween(chunk_file_next_sample_time(&store, from), from), 0.0) << "a damaged stream names no sample";
            return window(store, 26.0, 28.0);
          },
          [&](chunk_file_t& store) { return ReadWindowByWindow(store, nullptr); },
          [&](chunk_file_t& store) {  // checked ahead, a block a slice, as the baseline analysis does
            while (chunk_file_check_pending(&store)) {
              if (!chunk_file_check_blocks(&store, 1)) {
                EXPECT_EQ(store.error.rfind(c.reason, 0), 0u) << "the slice says why: " << store.error;
                EXPECT_FALSE(chunk_file_check_pending(&store)) << "and nothing is left to check";
                break;
              }
            }
            return window(store, 26.0, 28.0);
          },
      };
      for (size_t f = 0; f < std::size(firsts); ++f) {
        SCOPED_TRACE(f);
        chunk_file_t store;
        opened(store);
        EXPECT_EQ(firsts[f](store), kChunkRangeFailed);
        EXPECT_EQ(values.GetCount(), 0u);
        EXPECT_EQ(store.error.rfind(c.reason, 0), 0u) << store.error;
        EXPECT_EQ(window(store, 26.0, 28.0), kChunkRangeFailed) << "and so is every read after it";
      }
      continue;
    }
    chunk_file_t store;
    opened(store);
    // Every sample held, read whole and window by window.
    cpHighTime start = store.header.start, end = store.header.end;
    EXPECT_EQ(chunk_file_read_range(&store, start, end, values, times, -1), kSamples - c.missing);
    std::vector<std::vector<double>> windows;
    ASSERT_GE(ReadWindowByWindow(store, &windows), kSamples - c.missing) << store.error;
    std::vector<double> seen;
    for (const auto& w : windows) seen.insert(seen.end(), w.begin(), w.end());
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    EXPECT_EQ(seen.size(), static_cast<size_t>(kSamples - c.missing));
    // The same windows after the check ran ahead in slices (of three blocks).
    chunk_file_t sliced;
    opened(sliced);
    int slices = 0;
    for (; chunk_file_check_pending(&sliced); ++slices)
      ASSERT_TRUE(chunk_file_check_blocks(&sliced, 3 * 1036)) << sliced.error;
    EXPECT_EQ(slices, kBlocks / 3);
    std::vector<std::vector<double>> after_slices;
    ASSERT_GE(ReadWindowByWindow(sliced, &after_slices), 0) << sliced.error;
    EXPECT_EQ(after_slices, windows);
    // Each window the same after any other, or first.
    const double span = SecondsBetween(store.header.end, store.header.start);
    for (int j = 0; j < 26; ++j) {
      const double from = (j * 11 % 26) * span / 26;
      chunk_file_t fresh;
      opened(fresh);
      ASSERT_GE(window(fresh, from, from + 2.0), 0) << from;
      const std::vector<double> first = Reals(values);
      ASSERT_GE(window(store, from, from + 2.0), 0) << from;
      EXPECT_EQ(Reals(values), first) << from;
    }
  }
}

// A block of one sample starts and ends at that sample: its samples have
// no spacing to widen a range by, and the range that holds the sample's
// time, ends included, gets it (a stream of one sample gave it to no read,
// and blocks of one sample gave those on the windows' edges to no window).
TEST(ChunkFile, ASampleWithoutSpacingBelongsToTheRangeThatHoldsItsTime) {
  struct Lone {
    const char* what;
    int samples;  // written at SampleTime(i); the last one alone in its block
  };
  for (const Lone& lone : {Lone{"one sample", 1}, Lone{"251 samples", 251}}) {
    SCOPED_TRACE(lone.what);
    jex::test::TempDir dir;
    const std::string path = WriteStream(dir, lone.samples);
    chunk_file_t store;
    ASSERT_TRUE(chunk_file_open(&store, path.c_str())) << store.error;
    const cpHighTime t = SampleTime(lone.samples - 1);
    struct Range {
      double from, to;  // seconds from the sample
      bool holds;
    };
    for (const Range& r : {Range{-2.0, 0.0, true}, Range{0.0, 2.0, true}, Range{-1.0, 1.0, true},
                           Range{-2.0, -0.001, false}}) {
      SCOPED_TRACE(r.from);
      ComplexArray values, times;
      cpHighTime start = t + r.from, end = t + r.to;
      ASSERT_GE(chunk_file_read_range(&store, start, end, values, times, -1), 0) << store.error;
      const std::vector<double> got = Reals(values);
      EXPECT_EQ(std::count(got.begin(), got.end(), lone.samples - 1.0), r.holds ? 1 : 0);
    }
  }

  // Blocks of one sample each, 8 a second for 20 s: every second window's
  // edge falls on a sample, which both windows that meet there hold.
  jex::test::TempDir dir;
  std::vector<CraftedBlock> blocks;
  for (int k = 0; k <= 160; ++k) blocks.push_back({k / 8.0, k / 8.0, {static_cast<float>(k)}});
  const std::string path = dir.File("ones.data");
  WriteFileBytes(path, CraftStream(8.0f, 4, blocks));
  chunk_file_t store;
  ASSERT_TRUE(chunk_file_open(&store, path.c_str())) << store.error;
  ComplexArray values, times;
  for (int w = 0; w < 10; ++w) {
    cpHighTime start = kStart + 2.0 * w, end = kStart + 2.0 * (w + 1);
    ASSERT_EQ(chunk_file_read_range(&store, start, end, values, times, -1), 17) << w;
    EXPECT_EQ(values.Get(0).re, 16 * w);
    EXPECT_EQ(values.Get(16).re, 16 * w + 16);
  }
  std::vector<std::vector<double>> windows;
  ASSERT_EQ(ReadWindowByWindow(store, &windows), 10 * 17 + 1);  // the last window holds the last sample alone

  // A lone sample at the time the next block starts, read first or after
  // a read that ended in that next block.
  const std::string shared = dir.File("shared.data");
  WriteFileBytes(shared, CraftStream(10.0f, 40,
                                     {{0.0, 0.9, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
                                      {1.0, 1.0, {100}},
                                      {1.0, 1.9, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}}}));
  for (const bool after_another : {false, true}) {
    SCOPED_TRACE(after_another);
    chunk_file_t lone;
    ASSERT_TRUE(chunk_file_open(&lone, shared.c_str())) << lone.error;
    cpHighTime start = kStart + 1.5, end = kStart + 1.9;
    if (after_another) {
      ASSERT_EQ(chunk_file_read_range(&lone, start, end, values, times, -1), 5);
    }
    start = kStart + 1.0;
    end = kStart + 1.9;
    ASSERT_GE(chunk_file_read_range(&lone, start, end, values, times, -1), 0) << lone.error;
    const std::vector<double> got = Reals(values);
    EXPECT_EQ(std::count(got.begin(), got.end(), 100.0), 1);
  }
}

// Seeds of the chunk fuzz corpora: small streams whose blocks are out of
// time order, and streams of one-sample blocks.
TEST(ChunkFile, DISABLED_WriteOrderSeeds) {
  // 8 blocks of 4 samples at 400 Hz, each stamped from its first sample to its last.
  std::vector<CraftedBlock> in_order;
  for (int k = 0; k < 8; ++k) {
    const auto v = static_cast<float>(4 * k);
    in_order.push_back({0.01 * k, 0.01 * k + 0.0075, {v, v + 1, v + 2, v + 3}});
  }
  struct Seed {
    const char* name;
    std::function<void(std::vector<CraftedBlock>&)> change;
    float rate = 400.0f;
    uint32_t block_size = 16;
  } seeds[] = {
      {"block_far_on.data", [](auto& b) { b[4].start += 1e6, b[4].end += 1e6; }},
      {"block_before_the_start.data", [](auto& b) { b[4].start -= 1e6, b[4].end -= 1e6; }},
      {"block_overlapping_by_0.4_s.data", [](auto& b) { b[4].start = b[3].end - 0.4; }},
      {"block_ending_before_it_starts.data", [](auto& b) { std::swap(b[4].start, b[4].end); }},
      {"blocks_swapped_near.data", [](auto& b) { std::swap(b[3], b[4]); }},
      {"blocks_swapped_far.data", [](auto& b) { std::swap(b[1], b[6]); }},
      {"blocks_reversed.data", [](auto& b) { std::reverse(b.begin(), b.end()); }},
      {"one_sample_blocks.data",
       [](auto& b) {
         b.clear();
         for (int k = 0; k <= 160; ++k) b.push_back({k / 64.0, k / 64.0, {static_cast<float>(k)}});
       },
       64.0f, 4},
      {"one_sample.data", [](auto& b) { b = {{0.5, 0.5, {1.0f}}}; }},
  };
  for (const char* corpus : {"/tests/storage/container/fuzz/corpus/", "/tests/storage/datafiles/fuzz/chunk_corpus/"}) {
    for (const Seed& seed : seeds) {
      std::vector<CraftedBlock> blocks = in_order;
      seed.change(blocks);
      WriteFileBytes(jex::test::SourceDir() + corpus + seed.name, CraftStream(seed.rate, seed.block_size, blocks));
    }
  }
}

}  // namespace
