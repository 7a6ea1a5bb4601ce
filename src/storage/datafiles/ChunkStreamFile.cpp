/*
 * Wraps a chunk_file_t store: each operation calls one chunk_file function on store_ and, on
 * failure, copies store_.error into error_, which GetLastError reports. The stand-alone file opens
 * by path; the container stream opens or creates an inner file by name. The two differ in what a
 * refused range read returns: 0 for the stand-alone file, -1 in a container.
 */
#include "storage/datafiles/ChunkStreamFile.h"

#include "core/util/Utf8String.h"
#include "storage/container/zvfs.h"

namespace {

// For example, a rate of 50 per second gives attribute 1, and 25 gives 2.
constexpr float kSampledRate = 50.0f;  // a stand-alone stream at this rate or more is sampled data

}  // namespace

bool ChunkStreamFile::Opened(bool ok) {
  // A success clears the previous error.
  error_ = ok ? std::string() : store_.error;
  return ok;
}

int ChunkStreamFile::FindEntry(const std::string& mask) const { return jex::utf8::Matches(name_, mask) ? 0 : -1; }

int ChunkStreamFile::ReadTimeRange(cpHighTime& start, cpHighTime& end, ComplexArray& times, ComplexArray& values, int,
                                   int max_count) {
  const int count = chunk_file_read_range(&store_, start, end, values, times, max_count);
  // A refused range leaves error_ as it was.
  if (count == kChunkRangeRefused) return refused_result_;
  if (count == kChunkRangeFailed) {
    error_ = store_.error;
    return -1;
  }
  return count;
}

bool ChunkStreamFile::CheckSlice(int) {
  // A stream that is not open has no check to run and reports success.
  if (!IsOpen() || chunk_file_check_blocks(&store_, kChunkCheckSliceBytes)) return true;
  error_ = store_.error;
  return false;
}

int ChunkStreamFile::AppendSample(const cpHighTime& time, double value, int) {
  if (chunk_file_append(&store_, time, static_cast<float>(value)) == 0) return 0;
  error_ = store_.error;
  return -1;
}

TessikDataChunkFile::TessikDataChunkFile(const std::string& path) : ChunkStreamFile(0) { Open(path); }

bool TessikDataChunkFile::Open(const std::string& path) {
  name_ = path;
  // Reset before opening, so a file that cannot be read keeps kind 0.
  attribute_ = 0;
  if (!Opened(chunk_file_open(&store_, jex::utf8::ToFileName(path).c_str()))) return false;
  attribute_ = store_.header.rate >= kSampledRate ? kSampledDataAttribute : 2;
  return true;
}

ZVFS_DataChunkFile::ZVFS_DataChunkFile(zvfs_container_t* container, const std::string& name) : ChunkStreamFile(-1) {
  name_ = name;
  if (!name.empty()) Opened(chunk_file_open_inner(&store_, container, name.c_str()));
}

std::unique_ptr<ZVFS_DataChunkFile> ZVFS_DataChunkFile::Create(zvfs_container_t* container, const std::string& name,
                                                               float rate, const cpHighTime& start,
                                                               std::string* error) {
  std::unique_ptr<ZVFS_DataChunkFile> stream(new ZVFS_DataChunkFile());
  stream->name_ = name;
  if (stream->Opened(chunk_file_create_inner(&stream->store_, container, name.c_str(), rate, start))) {
    return stream;
  }
  // The stream is dropped on failure, so its reason is copied out first.
  if (error) *error = stream->error_;
  return nullptr;
}

bool ZVFS_DataChunkFile::Close() { return Opened(chunk_file_close(&store_)); }
