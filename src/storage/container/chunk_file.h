// The chunk store: the samples of one channel as blocks of 4-byte floats,
// each block stamped with a start and an end time, behind a 48-byte header.
// The stream lives in a file of its own ("*.data") or in an inner file of a
// container; both carriers hold the same bytes.
//
//   header (little-endian): u32 block size B, u32 rate format (0: the rate is
//   an unsigned integer, else an IEEE single), i64 + f64 start time, i64 + f64
//   end time, rate, u32 block count N
//   block k at 48 + k (36 + B): i64 + f64 start, i64 + f64 end, u32 used
//   bytes U, then B bytes: U / 4 singles and B - U bytes of no meaning
//
// Sample i of a block with n samples has the time start + i (end - start) / n.
//
// A store opened on an existing stream only reads: it never writes, not even
// its header. A store made by chunk_file_create or chunk_file_create_inner
// (which refuse an existing name) appends samples; each full block is
// written before the header that counts it, so a crash never leaves a count
// of a block that is not there. Everything read is checked: the header's
// block size, rate, times and count against the stream's length, each
// block's used bytes and times, and at the first read the blocks' order in
// time; a short read ends the read with an error.
//
// The store's mutex is held around header reads and writes, block writes and
// whole range reads; appending samples takes no lock (one thread appends).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/dsp/ComplexArray.h"
#include "core/util/cpHighTime.h"
#include "core/util/cpMutex.h"

struct zvfs_container_t;
struct zvfs_file_t;

constexpr int64_t kChunkHeaderBytes = 48;
constexpr int64_t kChunkBlockHeaderBytes = 36;
constexpr uint32_t kChunkDefaultBlockSize = 1000;
constexpr uint32_t kChunkMaxBlockSize = 1u << 20;

// Results of chunk_block_append.
enum chunk_append_result : int {
  CHUNK_STORED = 0,
  CHUNK_NO_BLOCK = 1,
  CHUNK_NO_BUFFER = 2,
  CHUNK_STORED_FULL = 3,  // stored, and the block is now full
  CHUNK_NO_ROOM = 4,      // not stored
};

// Results of chunk_file_read_range besides the count.
constexpr int kChunkRangeRefused = -1;  // outside the stream, no stream, maxCount 0
constexpr int kChunkRangeFailed = -2;   // a read failed or the stream is damaged (see the error)

struct chunk_block_t {
  cpHighTime start;
  cpHighTime end;
  uint32_t used = 0;          // bytes of samples
  std::vector<uint8_t> data;  // the block size in bytes
};

int chunk_block_append(chunk_block_t* block, float sample);
float chunk_block_get(const chunk_block_t& block, uint32_t i);
void chunk_block_reset(chunk_block_t* block);  // used 0, start now
void chunk_block_clear(chunk_block_t* block);  // used 0, data zeroed

struct chunk_header_t {
  uint32_t block_size = kChunkDefaultBlockSize;
  uint32_t rate_format = 1;
  cpHighTime start;
  cpHighTime end;
  float rate = 1.0f;
  uint32_t block_count = 0;
};

// The 48 header bytes of a header, and back.
void chunk_header_encode(const chunk_header_t& header, uint8_t* bytes);
chunk_header_t chunk_header_decode(const uint8_t* bytes);
// Whether a header can be read from: block size, rate, times, and its blocks
// within a stream of the given length.
bool chunk_header_check(const chunk_header_t& header, int64_t stream_length, std::string* error);

// Where a stream's bytes are. Offsets count from the stream's first byte.
class chunk_carrier_t {
 public:
  virtual ~chunk_carrier_t() = default;
  virtual bool Read(int64_t offset, void* bytes, size_t n, std::string* error) = 0;
  virtual bool Write(int64_t offset, const void* bytes, size_t n, std::string* error) = 0;
  virtual int64_t Length() = 0;
  // Makes what was written reach the carrier's host file.
  virtual bool Sync(std::string* error) = 0;
};

// The blocks of a stream that hold samples, in order, as runs of
// consecutive block numbers: a stream without empty blocks is one run.
struct chunk_filled_blocks_t {
  void Add(int64_t block);
  int64_t Count() const { return count; }
  int64_t Block(int64_t position) const;  // the block at a position, 0 .. Count() - 1
  void Clear();

  struct run_t {
    int64_t block;     // the run's first block
    int64_t position;  // and its position among the filled blocks
  };
  std::vector<run_t> runs;
  int64_t count = 0;
};

struct chunk_file_t {
  chunk_file_t();
  ~chunk_file_t();  // closes
  chunk_file_t(const chunk_file_t&) = delete;
  chunk_file_t& operator=(const chunk_file_t&) = delete;

  int current = 0;  // the write block being filled
  chunk_block_t write_blocks[2];
  chunk_block_t read_block;          // the times and count of the block read last
  std::vector<uint8_t> read_record;  // that block's record as stored (samples after 36 bytes)
  int64_t read_block_index = -1;     // which block read_block holds
  int64_t read_position = -1;        // its position among the filled blocks, -1 when none is read
  int64_t blocks_read = 0;           // blocks taken from the carrier: what the reads have cost
  // The blocks' order is checked once, at the first read (and the blocks a
  // writer adds since, at the next) or ahead of it in slices: every block's
  // stamps, the filled ones in time order within one sample's spacing.
  int64_t blocks_checked = 0;
  chunk_filled_blocks_t filled;
  cpHighTime latest_end;      // the latest end of the filled blocks checked
  int64_t latest_block = -1;  // the block that ends then
  std::string damage;         // once found, why the stream's blocks cannot be read; every read fails with it
  std::string lookup_failure; // a failed next-sample lookup, for the range read after it to report
  std::unique_ptr<chunk_carrier_t> carrier;
  bool writable = false;
  chunk_header_t header;
  cpMutex mutex;
  cpHighTime last_sample;
  std::string error;
};

// Existing streams, read-only. False, with the reason in the store's error,
// when the stream cannot be opened or its header is not usable.
bool chunk_file_open(chunk_file_t* store, const char* path);
bool chunk_file_open_inner(chunk_file_t* store, zvfs_container_t* container, const char* name);
// New streams with the given rate (samples per second) and start time;
// false when the name exists already or the rate is not above 0.
bool chunk_file_create(chunk_file_t* store, const char* path, float rate, const cpHighTime& start);
bool chunk_file_create_inner(chunk_file_t* store, zvfs_container_t* container, const char* name, float rate,
                             const cpHighTime& start);

bool chunk_file_set_block_size(chunk_file_t* store, uint32_t block_size);
bool chunk_file_read_header(chunk_file_t* store);
bool chunk_file_write_header(chunk_file_t* store);

// Appends one sample taken at time; a block's start is the time of its first
// sample, its end that of its last. 0, or -1 when the store cannot write.
int chunk_file_append(chunk_file_t* store, const cpHighTime& time, float value);
// Writes the current block out (when it holds samples), then the header.
bool chunk_file_flush_block(chunk_file_t* store);

// The samples between start and end (in-out: clamped to the stream's start
// and end time), values and times in the real parts, times in seconds from
// the stream's start. A sample is taken up to one spacing of its block
// beyond either end (exclusive); a block whose samples have no spacing (one
// sample: its start is its end) gives those within the range, ends
// included. maxCount -1 takes every sample, a positive maxCount about that
// many evenly spread. Returns the count, kChunkRangeRefused or
// kChunkRangeFailed (both arrays then empty): a stream with a block that
// ends before it starts, or that starts more than one sample's spacing
// (1 / rate) before an earlier block ends, is damaged, whatever the range.
int chunk_file_read_range(chunk_file_t* store, cpHighTime& start, cpHighTime& end, ComplexArray& values,
                          ComplexArray& times, int max_count);

// The order check of a stream's first read, run ahead in slices so that a
// caller can report progress and stop between them: checks the next blocks
// not checked yet, as many as max_bytes of block records hold (at least
// one). A slice reads about max_bytes plus one read-ahead of the carrier.
// False, with the reason in the error, when the stream cannot be read or is
// damaged (every read then fails with that reason, as without the slices).
bool chunk_file_check_blocks(chunk_file_t* store, int64_t max_bytes);
// Whether blocks are left to check: false without a stream and once the
// stream is found damaged.
bool chunk_file_check_pending(chunk_file_t* store);
// The slice a caller reporting progress takes: a small part of a second's
// reading from a disk, at any block size.
constexpr int64_t kChunkCheckSliceBytes = 256 * 1024;

// Where the samples go on from `from`: `from` itself when a sample lies
// within a second after it, else the time of the next sample (the stream's
// end time when none follows), so that a reader skips a pause. O(log blocks)
// block reads, none when the block read last holds the time. `from` when
// the stream cannot be read; the range read after it then fails.
cpHighTime chunk_file_next_sample_time(chunk_file_t* store, const cpHighTime& from);

// A writable store writes out its last block and header; then the carrier is
// released. False when that final write failed.
bool chunk_file_close(chunk_file_t* store);
