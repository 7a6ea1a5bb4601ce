// Chunk streams in a file of their own and inside a container: the rate's
// two encodings, the time-range read's clamping, margins and decimation, the
// two carriers agreeing, and damaged streams refused with a reason.
#include <gtest/gtest.h>

#include <cmath>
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
    return inner_->Read(offset, bytes, n, error);
  }
  bool Write(int64_t offset, const void* bytes, size_t n, std::string* error) override {
    return inner_->Write(offset, bytes, n, error);
  }
  int64_t Length() override { return inner_->Length(); }
  bool Sync(std::string* error) override { return inner_->Sync(error); }
  int64_t reads = 0;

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
    // Every block once, plus about one more per window where windows meet.
    EXPECT_LE(counter->reads, blocks + 2 * windows) << windows << " windows over " << blocks << " blocks";
  }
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

}  // namespace
