#include "storage/datafiles/ChunkStreamFile.h"

#include "storage/container/zvfs.h"

namespace {

constexpr float kSampledRate = 50.0f;  // a stand-alone stream at this rate or more is sampled data

}  // namespace

bool ChunkStreamFile::Opened(bool ok) {
  error_ = ok ? wxString() : wxString::FromUTF8(store_.error);
  return ok;
}

int ChunkStreamFile::ReadTimeRange(cpHighTime& start, cpHighTime& end, ComplexArray& times, ComplexArray& values, int,
                                   int max_count) {
  const int count = chunk_file_read_range(&store_, start, end, values, times, max_count);
  if (count == kChunkRangeRefused) return refused_result_;
  if (count == kChunkRangeFailed) {
    error_ = wxString::FromUTF8(store_.error);
    return -1;
  }
  return count;
}

int ChunkStreamFile::AppendSample(const cpHighTime& time, double value, int) {
  if (chunk_file_append(&store_, time, static_cast<float>(value)) == 0) return 0;
  error_ = wxString::FromUTF8(store_.error);
  return -1;
}

TessikDataChunkFile::TessikDataChunkFile(const wxString& path) : ChunkStreamFile(0) { Open(path); }

bool TessikDataChunkFile::Open(const wxString& path) {
  name_ = path;
  attribute_ = 0;
  if (!Opened(chunk_file_open(&store_, path.fn_str()))) return false;
  attribute_ = store_.header.rate >= kSampledRate ? kSampledDataAttribute : 2;
  return true;
}

ZVFS_DataChunkFile::ZVFS_DataChunkFile(zvfs_container_t* container, const wxString& name) : ChunkStreamFile(-1) {
  name_ = name;
  if (!name.empty()) Opened(chunk_file_open_inner(&store_, container, name.utf8_str()));
}

std::unique_ptr<ZVFS_DataChunkFile> ZVFS_DataChunkFile::Create(zvfs_container_t* container, const wxString& name,
                                                               float rate, const cpHighTime& start, wxString* error) {
  std::unique_ptr<ZVFS_DataChunkFile> stream(new ZVFS_DataChunkFile());
  stream->name_ = name;
  if (stream->Opened(chunk_file_create_inner(&stream->store_, container, name.utf8_str(), rate, start))) {
    return stream;
  }
  if (error) *error = stream->error_;
  return nullptr;
}

bool ZVFS_DataChunkFile::Close() { return Opened(chunk_file_close(&store_)); }
