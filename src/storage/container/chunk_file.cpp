#include "storage/container/chunk_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/util/LittleEndian.h"
#include "core/util/PosixFile.h"
#include "core/util/TextFormat.h"
#include "storage/container/zvfs.h"

namespace {

cpHighTime LoadTime(const uint8_t* bytes) {
  return cpHighTime(LoadLittleEndian<int64_t>(bytes), LoadLittleEndian<double>(bytes + 8));
}

void PutTime(uint8_t* bytes, const cpHighTime& time) {
  StoreLittleEndian(bytes, time.GetSeconds());
  StoreLittleEndian(bytes + 8, time.GetFraction());
}

int64_t BlockOffset(const chunk_header_t& header, int64_t k) {
  return kChunkHeaderBytes + k * (kChunkBlockHeaderBytes + header.block_size);
}

bool Fail(chunk_file_t* store, const std::string& text) {
  store->error = text;
  return false;
}

// A stream in a file of its own. Reads go through a read-ahead buffer: a
// range read walks the blocks in order.
class FileCarrier final : public chunk_carrier_t {
 public:
  FileCarrier(int fd, int64_t length) : fd_(fd), length_(length) {}
  ~FileCarrier() override { close(fd_); }
  FileCarrier(const FileCarrier&) = delete;
  FileCarrier& operator=(const FileCarrier&) = delete;

  bool Read(int64_t offset, void* bytes, size_t n, std::string* error) override {
    const int64_t wanted = static_cast<int64_t>(n);
    if (offset >= ahead_start_ && offset + wanted <= ahead_start_ + static_cast<int64_t>(ahead_.size())) {
      std::memcpy(bytes, ahead_.data() + (offset - ahead_start_), n);
      return true;
    }
    int code = 0;
    if (wanted >= kReadAhead || offset + wanted > length_) {
      if (jex::posix_file::ReadAllAt(fd_, bytes, n, offset, &code)) return true;
    } else {
      ahead_.resize(static_cast<size_t>(std::min(kReadAhead, length_ - offset)));
      ahead_start_ = offset;
      if (jex::posix_file::ReadAllAt(fd_, ahead_.data(), ahead_.size(), offset, &code)) {
        std::memcpy(bytes, ahead_.data(), n);
        return true;
      }
      ahead_.clear();
    }
    *error = jex::posix_file::DescribeFailure(
        ("cannot read the chunk file at offset " + std::to_string(offset)).c_str(), code);
    return false;
  }
  bool Write(int64_t offset, const void* bytes, size_t n, std::string* error) override {
    ahead_.clear();
    int code = 0;
    if (!jex::posix_file::WriteAllAt(fd_, bytes, n, offset, &code)) {
      *error = jex::posix_file::DescribeFailure("cannot write the chunk file", code);
      return false;
    }
    length_ = std::max<int64_t>(length_, offset + static_cast<int64_t>(n));
    return true;
  }
  int64_t Length() override { return length_; }
  bool Sync(std::string*) override { return true; }

 private:
  static constexpr int64_t kReadAhead = 64 * 1024;

  int fd_;
  int64_t length_;
  std::vector<uint8_t> ahead_;
  int64_t ahead_start_ = 0;
};

// A stream in an inner file of a container; the handle belongs to it.
class InnerFileCarrier final : public chunk_carrier_t {
 public:
  explicit InnerFileCarrier(zvfs_file_t* file) : file_(file) {}
  ~InnerFileCarrier() override {
    zvfs_file_sync(file_);
    zvfs_file_delete(file_);
  }
  InnerFileCarrier(const InnerFileCarrier&) = delete;
  InnerFileCarrier& operator=(const InnerFileCarrier&) = delete;

  bool Read(int64_t offset, void* bytes, size_t n, std::string* error) override {
    cpMutexLocker lock(file_->container->mutex);
    const int64_t wanted = static_cast<int64_t>(n);
    if (zvfs_file_seek(file_, offset) != 0 || zvfs_file_read(file_, bytes, wanted) != wanted) {
      *error = Reason("cannot read the stream \"" + file_->entry.name + "\" at offset " + std::to_string(offset));
      return false;
    }
    return true;
  }
  bool Write(int64_t offset, const void* bytes, size_t n, std::string* error) override {
    cpMutexLocker lock(file_->container->mutex);
    const int64_t wanted = static_cast<int64_t>(n);
    if (zvfs_file_seek(file_, offset) != 0 || zvfs_file_write(file_, bytes, wanted) != wanted) {
      *error = Reason("cannot write the stream \"" + file_->entry.name + "\"");
      return false;
    }
    return true;
  }
  int64_t Length() override { return zvfs_file_length(file_); }
  bool Sync(std::string* error) override {
    if (zvfs_file_sync(file_) == 0) return true;
    *error = Reason("cannot write the stream \"" + file_->entry.name + "\"");
    return false;
  }

 private:
  std::string Reason(const std::string& what) const {
    const std::string& detail = file_->container->error;
    return detail.empty() ? what + ": it ends too soon" : what + ": " + detail;
  }

  zvfs_file_t* file_;
};

// Forgets what was read and checked of the stream's blocks (another stream, or its header read again).
void ForgetBlocks(chunk_file_t* store) {
  store->read_block_index = -1;
  store->read_position = -1;
  store->blocks_checked = 0;
  store->filled.Clear();
  store->latest_block = -1;
  store->damage.clear();
  store->lookup_failure.clear();
}

// Takes over a carrier holding an existing stream and reads its header.
bool Adopt(chunk_file_t* store, std::unique_ptr<chunk_carrier_t> carrier) {
  store->carrier = std::move(carrier);
  store->writable = false;
  ForgetBlocks(store);
  if (chunk_file_read_header(store)) return true;
  store->carrier.reset();
  return false;
}

// Takes over a carrier for a new stream and writes its first header.
bool Start(chunk_file_t* store, std::unique_ptr<chunk_carrier_t> carrier, float rate, const cpHighTime& start) {
  store->carrier = std::move(carrier);
  store->writable = true;
  ForgetBlocks(store);
  store->header = chunk_header_t{};
  store->header.rate = rate;
  store->header.start = store->header.end = start;
  store->last_sample = start;
  chunk_file_set_block_size(store, kChunkDefaultBlockSize);  // after writable: gives the write blocks
  if (chunk_file_write_header(store)) return true;
  store->carrier.reset();
  store->writable = false;
  return false;
}

bool UsableRate(float rate) { return std::isfinite(rate) && rate > 0.0f; }

// Takes block k's stamps and used bytes from the first 36 bytes of its
// record; false, with the reason, when they cannot be used.
bool LoadStamps(chunk_file_t* store, int64_t k, const uint8_t* bytes, chunk_block_t* block) {
  block->start = LoadTime(bytes);
  block->end = LoadTime(bytes + 16);
  block->used = LoadLittleEndian<uint32_t>(bytes + 32);
  const uint32_t size = store->header.block_size;
  if (block->used > size) {
    return Fail(store, "the chunk stream is damaged: block " + std::to_string(k) + " counts " +
                           std::to_string(block->used) + " bytes of samples in a block of " + std::to_string(size));
  }
  // Its samples' times are worked out from these two: a time that is none
  // (a fraction NaN or beyond a second) would time them nowhere.
  if (!IsUsableTime(block->start) || !IsUsableTime(block->end)) {
    return Fail(store, "the chunk stream is damaged: block " + std::to_string(k) + "'s start or end time is not a time");
  }
  return true;
}

// Reads block k into the read block (kept when it holds it already); its
// samples stay in the record buffer, after the block's 36 header bytes.
bool ReadBlock(chunk_file_t* store, int64_t k) {
  if (store->read_block_index == k) return true;
  std::vector<uint8_t>& record = store->read_record;
  record.resize(kChunkBlockHeaderBytes + store->header.block_size);
  store->read_block_index = -1;
  store->read_position = -1;
  if (!store->carrier->Read(BlockOffset(store->header, k), record.data(), record.size(), &store->error)) return false;
  if (!LoadStamps(store, k, record.data(), &store->read_block)) return false;
  store->read_block_index = k;
  ++store->blocks_read;
  return true;
}

// Reads the filled block at position p of the stream's filled blocks.
bool ReadFilled(chunk_file_t* store, int64_t p) {
  if (!ReadBlock(store, store->filled.Block(p))) return false;
  store->read_position = p;
  return true;
}

bool Damaged(chunk_file_t* store, const std::string& text) {
  store->damage = text;
  return Fail(store, text);
}

// Checks the stamps of the blocks not checked yet and notes those that hold
// samples. The searches below take the filled blocks to follow each other
// in time; a stream whose clock went back by more than a sample's spacing
// (or whose block ends before it starts) would be read in part, and in a
// part that depends on what was read before, so it is damaged whatever is
// read. A forward jump is a pause. Blocks without samples have no order.
// At most `limit` blocks are checked (the rest at the next call).
bool CheckBlocks(chunk_file_t* store, int64_t limit = std::numeric_limits<int64_t>::max()) {
  if (!store->damage.empty()) return Fail(store, store->damage);
  const double spacing = 1.0 / store->header.rate;
  uint8_t stamps[kChunkBlockHeaderBytes];
  chunk_block_t block;
  const int64_t last =
      store->blocks_checked + std::min<int64_t>(limit, store->header.block_count - store->blocks_checked);
  for (; store->blocks_checked < last; ++store->blocks_checked) {
    const int64_t k = store->blocks_checked;
    if (!store->carrier->Read(BlockOffset(store->header, k), stamps, sizeof stamps, &store->error)) return false;
    ++store->blocks_read;
    if (!LoadStamps(store, k, stamps, &block)) return Damaged(store, store->error);
    if (block.used / 4 == 0) continue;
    const std::string named = "the chunk stream is damaged: block " + std::to_string(k);
    if (block.end < block.start) return Damaged(store, named + " ends before it starts");
    if (store->filled.Count() > 0) {
      const double back = SecondsBetween(store->latest_end, block.start);
      if (back > spacing) {
        return Damaged(store, named + " starts " + jex::text::Format("%.3f", back) + " s before block " +
                                  std::to_string(store->latest_block) + " ends");
      }
    }
    if (store->filled.Count() == 0 || store->latest_end < block.end) {
      store->latest_end = block.end;
      store->latest_block = k;
    }
    store->filled.Add(k);
  }
  return true;
}

// Moves from filled position *p, read, while `beyond` holds for the block
// read, in the direction `step` (1 or -1), to the nearest filled block where
// it does not (or the first or last one). The steps double and the way back
// halves (the filled blocks follow each other in time), so a block far away
// costs reads of the order of the log of its distance, one next door one
// read. Leaves that block read; false when a read fails.
template <class Beyond>
bool Gallop(chunk_file_t* store, int64_t* p, int64_t step, Beyond beyond) {
  if (!beyond()) return true;
  const int64_t last = step > 0 ? store->filled.Count() - 1 : 0;
  int64_t inside = *p;  // `beyond` holds here
  int64_t outside = 0;  // and not here, once found
  for (int64_t stride = 1;; stride *= 2) {
    if (inside == last) return true;
    const int64_t next = inside + step * std::min(stride, (last - inside) * step);
    if (!ReadFilled(store, next)) return false;
    *p = next;
    if (!beyond()) {
      outside = next;
      break;
    }
    inside = next;
  }
  while ((outside - inside) * step > 1) {
    const int64_t middle = inside + (outside - inside) / 2;
    if (!ReadFilled(store, middle)) return false;
    (beyond() ? inside : outside) = middle;
  }
  *p = outside;
  return ReadFilled(store, outside);
}

// Finds and reads the first filled block that ends at or after `time`
// (the last one when none does), from the block read last (windows after
// each other mostly start there or next to it), else from where the rate
// would put a stream without pauses: back past the blocks that start at or
// after the time, then on past those that end before it. *p is its
// position. There must be a filled block.
bool FindFirstEndingBy(chunk_file_t* store, const cpHighTime& time, int64_t* p) {
  const chunk_header_t& h = store->header;
  const int64_t count = store->filled.Count();
  *p = store->read_position;
  if (*p < 0 || *p >= count) {
    const double guess = std::floor(SecondsBetween(time, h.start) / ((h.block_size / 4) / static_cast<double>(h.rate)));
    *p = std::isfinite(guess) && guess > 0 ? static_cast<int64_t>(std::min<double>(guess, count - 1)) : 0;
  }
  const chunk_block_t& at = store->read_block;
  return ReadFilled(store, *p) && Gallop(store, p, -1, [&] { return !(at.start < time); }) &&
         Gallop(store, p, 1, [&] { return at.end < time; });
}

// Whether a block may hold samples of a range that ends at `end`: it starts
// before, or at the end with samples of no spacing, all at that time.
bool Reaches(const chunk_block_t& block, const cpHighTime& end) {
  return block.start < end || (block.start <= end && block.end <= block.start);
}

}  // namespace

int chunk_block_append(chunk_block_t* block, float sample) {
  if (!block) return CHUNK_NO_BLOCK;
  if (block->data.empty()) return CHUNK_NO_BUFFER;
  const size_t capacity = block->data.size();
  if (block->used + 4 > capacity) return CHUNK_NO_ROOM;
  StoreLittleEndian(block->data.data() + block->used, sample);
  block->used += 4;
  if (block->used + 4 > capacity) {
    block->end = cpHighTime::Now();
    return CHUNK_STORED_FULL;
  }
  return CHUNK_STORED;
}

float chunk_block_get(const chunk_block_t& block, uint32_t i) {
  if (4ull * i + 4 > block.used) return 0.0f;
  return LoadLittleEndian<float>(block.data.data() + 4 * i);
}

void chunk_block_reset(chunk_block_t* block) {
  block->used = 0;
  block->start = cpHighTime::Now();
}

void chunk_block_clear(chunk_block_t* block) {
  block->used = 0;
  std::fill(block->data.begin(), block->data.end(), 0);
}

void chunk_filled_blocks_t::Add(int64_t block) {
  if (runs.empty() || runs.back().block + (count - runs.back().position) != block) runs.push_back({block, count});
  ++count;
}

int64_t chunk_filled_blocks_t::Block(int64_t position) const {
  const auto after = std::upper_bound(runs.begin(), runs.end(), position,
                                      [](int64_t p, const run_t& run) { return p < run.position; });
  const run_t& run = *(after - 1);
  return run.block + (position - run.position);
}

void chunk_filled_blocks_t::Clear() {
  runs.clear();
  count = 0;
}

void chunk_header_encode(const chunk_header_t& header, uint8_t* bytes) {
  StoreLittleEndian(bytes, header.block_size);
  StoreLittleEndian(bytes + 4, header.rate_format);
  PutTime(bytes + 8, header.start);
  PutTime(bytes + 24, header.end);
  if (header.rate_format != 0) {
    StoreLittleEndian(bytes + 40, header.rate);
  } else {
    const float rate = std::clamp(header.rate, 0.0f, 4294967040.0f);  // the largest float below 2^32
    StoreLittleEndian(bytes + 40, static_cast<uint32_t>(rate));
  }
  StoreLittleEndian(bytes + 44, header.block_count);
}

chunk_header_t chunk_header_decode(const uint8_t* bytes) {
  chunk_header_t header;
  header.block_size = LoadLittleEndian<uint32_t>(bytes);
  header.rate_format = LoadLittleEndian<uint32_t>(bytes + 4);
  header.start = LoadTime(bytes + 8);
  header.end = LoadTime(bytes + 24);
  header.rate = header.rate_format != 0 ? LoadLittleEndian<float>(bytes + 40)
                                        : static_cast<float>(LoadLittleEndian<uint32_t>(bytes + 40));
  header.block_count = LoadLittleEndian<uint32_t>(bytes + 44);
  return header;
}

bool chunk_header_check(const chunk_header_t& header, int64_t stream_length, std::string* error) {
  if (header.block_size == 0 || header.block_size > kChunkMaxBlockSize || header.block_size % 4 != 0) {
    *error = "the chunk stream's block size of " + std::to_string(header.block_size) +
             " bytes is not a whole number of samples between 4 bytes and 1 MiB";
    return false;
  }
  if (!UsableRate(header.rate)) {
    *error = "the chunk stream's sample rate is not a number above 0";
    return false;
  }
  if (!IsUsableTime(header.start) || !IsUsableTime(header.end)) {
    *error = "the chunk stream's start or end time is not a time";
    return false;
  }
  if (BlockOffset(header, header.block_count) > stream_length) {
    *error = "the chunk stream is cut short: its header counts " + std::to_string(header.block_count) +
             " blocks, more than it holds";
    return false;
  }
  return true;
}

chunk_file_t::chunk_file_t() {
  for (chunk_block_t& block : write_blocks) chunk_block_reset(&block);
  header.start = header.end = cpHighTime::Now();
  chunk_file_set_block_size(this, kChunkDefaultBlockSize);
}

chunk_file_t::~chunk_file_t() { chunk_file_close(this); }

bool chunk_file_open(chunk_file_t* store, const char* path) {
  chunk_file_close(store);
  int64_t length = 0;
  const int fd = jex::posix_file::OpenRegularFileReadOnly(path, &length, &store->error);
  if (fd < 0) return false;
  return Adopt(store, std::make_unique<FileCarrier>(fd, length));
}

bool chunk_file_open_inner(chunk_file_t* store, zvfs_container_t* container, const char* name) {
  chunk_file_close(store);
  zvfs_file_t* file = zvfs_file_open(container, name);
  if (!file) return Fail(store, container ? container->error : std::string("no container"));
  return Adopt(store, std::make_unique<InnerFileCarrier>(file));
}

bool chunk_file_create(chunk_file_t* store, const char* path, float rate, const cpHighTime& start) {
  chunk_file_close(store);
  if (!UsableRate(rate)) return Fail(store, "a chunk stream needs a sample rate above 0");
  const int fd = jex::posix_file::CreateNewFile(path, &store->error);
  if (fd < 0) return false;
  if (Start(store, std::make_unique<FileCarrier>(fd, 0), rate, start)) return true;
  unlink(path);  // ours, just made
  return false;
}

bool chunk_file_create_inner(chunk_file_t* store, zvfs_container_t* container, const char* name, float rate,
                             const cpHighTime& start) {
  chunk_file_close(store);
  if (!UsableRate(rate)) return Fail(store, "a chunk stream needs a sample rate above 0");
  zvfs_file_t* file = zvfs_file_create(container, name);
  if (!file) return Fail(store, container ? container->error : std::string("no container"));
  return Start(store, std::make_unique<InnerFileCarrier>(file), rate, start);
}

bool chunk_file_set_block_size(chunk_file_t* store, uint32_t block_size) {
  if (!store || block_size == 0 || block_size > kChunkMaxBlockSize) return false;
  // Only a stream being written needs its write blocks; the read block is
  // sized when a block is read, so opening costs no memory of the block size.
  for (chunk_block_t& block : store->write_blocks) {
    block.data.assign(store->writable ? block_size : 0, 0);
    block.used = 0;
  }
  store->read_record.clear();
  store->read_block.used = 0;
  ForgetBlocks(store);
  store->header.block_size = block_size;
  return true;
}

bool chunk_file_read_header(chunk_file_t* store) {
  if (!store->carrier) return Fail(store, "no chunk stream is open");
  cpMutexLocker lock(store->mutex);
  uint8_t bytes[kChunkHeaderBytes];
  if (store->carrier->Length() < kChunkHeaderBytes) {
    return Fail(store, "it is not a chunk stream (shorter than its 48-byte header)");
  }
  if (!store->carrier->Read(0, bytes, sizeof bytes, &store->error)) return false;
  const chunk_header_t header = chunk_header_decode(bytes);
  if (!chunk_header_check(header, store->carrier->Length(), &store->error)) return false;
  store->header = header;
  chunk_file_set_block_size(store, header.block_size);
  return true;
}

bool chunk_file_write_header(chunk_file_t* store) {
  if (!store->carrier || !store->writable) return Fail(store, "the chunk stream is not open for writing");
  cpMutexLocker lock(store->mutex);
  uint8_t bytes[kChunkHeaderBytes];
  chunk_header_encode(store->header, bytes);
  return store->carrier->Write(0, bytes, sizeof bytes, &store->error) && store->carrier->Sync(&store->error);
}

int chunk_file_append(chunk_file_t* store, const cpHighTime& time, float value) {
  if (!store->carrier || !store->writable) {
    Fail(store, "the chunk stream is not open for writing");
    return -1;
  }
  chunk_block_t& block = store->write_blocks[store->current];
  if (block.used == 0) block.start = time;
  const int stored = chunk_block_append(&block, value);
  store->last_sample = time;
  if (stored == CHUNK_STORED_FULL || stored == CHUNK_NO_ROOM) {
    if (!chunk_file_flush_block(store)) return -1;
  }
  return stored == CHUNK_STORED || stored == CHUNK_STORED_FULL ? 0 : -1;
}

bool chunk_file_flush_block(chunk_file_t* store) {
  if (!store->carrier || !store->writable) return false;
  chunk_block_t& flushed = store->write_blocks[store->current];
  if (flushed.used == 0) return true;
  store->current ^= 1;
  chunk_block_reset(&store->write_blocks[store->current]);
  store->write_blocks[store->current].start = store->last_sample;
  flushed.end = store->last_sample;

  cpMutexLocker lock(store->mutex);
  std::vector<uint8_t> record(kChunkBlockHeaderBytes + flushed.data.size());
  PutTime(record.data(), flushed.start);
  PutTime(record.data() + 16, flushed.end);
  StoreLittleEndian(record.data() + 32, flushed.used);
  std::memcpy(record.data() + kChunkBlockHeaderBytes, flushed.data.data(), flushed.data.size());
  // The block first: a header never counts a block that is not written.
  const bool written = store->carrier->Write(BlockOffset(store->header, store->header.block_count), record.data(),
                                             record.size(), &store->error) &&
                       store->carrier->Sync(&store->error);
  chunk_block_reset(&flushed);
  if (!written) return false;
  ++store->header.block_count;
  store->header.end = flushed.end;
  return chunk_file_write_header(store);
}

int chunk_file_read_range(chunk_file_t* store, cpHighTime& start, cpHighTime& end, ComplexArray& values,
                          ComplexArray& times, int max_count) {
  values.Clear();
  times.Clear();
  // The whole read under the store's lock: a writer's flush changes the header.
  cpMutexLocker lock(store->mutex);
  const chunk_header_t& h = store->header;
  if (!store->carrier || start > end || start > h.end || end < h.start || max_count == 0) return kChunkRangeRefused;
  if (start < h.start) start = h.start;
  if (end > h.end) end = h.end;
  const double rate = h.rate;
  const double span = SecondsBetween(end, start);
  if (max_count < 0 || span * rate / max_count < 1) max_count = -1;  // fewer than asked for: take them all
  auto fail = [&] {
    values.Clear();
    times.Clear();
    return kChunkRangeFailed;
  };
  if (!store->lookup_failure.empty()) {  // the lookup before this read failed: said here
    store->error = store->lookup_failure;
    store->lookup_failure.clear();
    return fail();
  }
  if (!CheckBlocks(store)) return fail();
  const int64_t blocks = store->filled.Count();
  if (blocks == 0) return 0;
  int64_t k = 0;  // a position among the filled blocks
  if (!FindFirstEndingBy(store, start, &k)) return fail();

  const double from = SecondsBetween(start, h.start);
  const double to = SecondsBetween(end, h.start);
  const double step = max_count == -1 ? 0.0 : span * rate / max_count;
  double x = 0.0;  // decimating: the fractional sample index, carried across blocks
  const chunk_block_t& block = store->read_block;
  if (!Reaches(block, end)) return 0;
  for (;;) {
    const uint32_t n = block.used / 4;
    if (n > 0) {
      const double dt = SecondsBetween(block.end, block.start) / n;
      const double base = SecondsBetween(block.start, h.start);
      const uint8_t* samples = store->read_record.data() + kChunkBlockHeaderBytes;
      // One spacing beyond the range's ends, or the range itself when the
      // samples have no spacing (else a block of one sample gives it to no range).
      const auto within = [&](double t) { return dt > 0 ? t > from - dt && t < to + dt : t >= from && t <= to; };
      if (max_count == -1) {
        // Every sample within the bounds, written in place.
        const uint32_t had = values.GetCount();
        values.Resize(had + n);
        times.Resize(had + n);
        complex_t* v = values.Data();
        complex_t* tt = times.Data();
        if (!v || !tt) return fail();
        uint32_t kept = had;
        for (uint32_t i = 0; i < n; ++i) {
          const double t = base + i * dt;
          if (within(t)) {
            v[kept] = {LoadLittleEndian<float>(samples + 4 * i), 0.0};
            tt[kept] = {t, 0.0};
            ++kept;
          }
        }
        values.Resize(kept);
        times.Resize(kept);
      } else {
        for (; x < n; x += step) {
          // The sample's own time, as the full read gives it.
          const auto i = static_cast<uint32_t>(x);
          const double t = base + i * dt;
          if (within(t)) {
            values.Append({LoadLittleEndian<float>(samples + 4 * i), 0.0});
            times.Append({t, 0.0});
          }
        }
        x -= n;
      }
    }
    // The block after the last one that starts before end is looked at too.
    if (!Reaches(block, end) || k + 1 >= blocks) break;
    if (!ReadFilled(store, ++k)) return fail();
  }
  return static_cast<int>(values.GetCount());
}

bool chunk_file_check_blocks(chunk_file_t* store, int64_t max_bytes) {
  cpMutexLocker lock(store->mutex);
  if (!store->carrier) return Fail(store, "no chunk stream is open");
  const int64_t record = kChunkBlockHeaderBytes + store->header.block_size;
  return CheckBlocks(store, std::max<int64_t>(1, max_bytes / record));
}

bool chunk_file_check_pending(chunk_file_t* store) {
  cpMutexLocker lock(store->mutex);
  return store->carrier && store->damage.empty() && store->blocks_checked < store->header.block_count;
}

cpHighTime chunk_file_next_sample_time(chunk_file_t* store, const cpHighTime& from) {
  constexpr double kSoon = 1.0;    // a sample this close is no gap to skip
  constexpr double kSlack = 1e-9;  // seconds of rounding in a sample's time
  cpMutexLocker lock(store->mutex);
  const chunk_header_t& h = store->header;
  if (!store->carrier) return from;
  // A lookup that cannot read names no time to skip to; the range read
  // after it says why (a read of other blocks might not), so that a reader
  // stepping on from here stops there.
  const auto failed = [&] {
    store->lookup_failure = store->error;
    return from;
  };
  if (!CheckBlocks(store)) return failed();
  const int64_t count = store->filled.Count();
  int64_t k = 0;
  if (count > 0 && !FindFirstEndingBy(store, from, &k)) return failed();
  const chunk_block_t& block = store->read_block;
  for (; k < count; ++k) {
    if (!ReadFilled(store, k)) return failed();
    const uint32_t n = block.used / 4;
    // The first sample at or after the time, as chunk_file_read_range times
    // them; a nanosecond short still counts as at it. The slack is in
    // seconds: one relative to the samples' spacing would name a sample of
    // a block whose samples lie far apart for many windows after it.
    const double dt = SecondsBetween(block.end, block.start) / n;
    const double offset = SecondsBetween(from, block.start);
    double i = 0.0;
    if (offset > kSlack) i = dt > 0 ? std::ceil((offset - kSlack) / dt) : static_cast<double>(n);
    if (i >= n) continue;
    const cpHighTime sample = block.start + i * dt;
    return SecondsBetween(sample, from) <= kSoon ? from : sample;
  }
  return h.end > from ? h.end : from;
}

bool chunk_file_close(chunk_file_t* store) {
  if (!store || !store->carrier) return true;
  bool ok = true;
  if (store->writable) ok = chunk_file_flush_block(store) && chunk_file_write_header(store);
  store->carrier.reset();
  store->writable = false;
  ForgetBlocks(store);
  return ok;
}
