// One channel in the chunk format, as a file of its own or as an inner file
// of a container: what the two chunk readers share. A single entry, itself,
// named by its channel (or path) and carrying its channel's kind.
#pragma once

#include <memory>
#include <string>

#include "storage/container/chunk_file.h"
#include "storage/datafiles/DataFileInterface.h"

class ChunkStreamFile : public LinearDataFileInterface {
 public:
  ChunkStreamFile(const ChunkStreamFile&) = delete;
  ChunkStreamFile& operator=(const ChunkStreamFile&) = delete;

  bool IsOpen() const { return store_.carrier != nullptr; }
  void SetName(const std::string& name) { name_ = name; }
  void SetAttribute(int attribute) { attribute_ = attribute; }
  // Records why the stream has no file (a name the recording may not use).
  void SetLastError(const std::string& error) { error_ = error; }

  // The blocks taken from the stream since it was opened: what reads have cost.
  int64_t GetBlocksRead() const { return store_.blocks_read; }

  int GetType(int) const override { return kDataFileLinear; }
  DataFileInterface* GetEntry(int) override { return this; }
  int GetEntryCount() const override { return 1; }
  int GetEntryAttribute(int) const override { return attribute_; }
  std::string GetEntryName(int) const override { return name_; }
  int FindEntry(const std::string& mask) const override;
  cpHighTime GetStartTime() const override { return IsOpen() ? store_.header.start : cpHighTime(); }
  cpHighTime GetEndTime() const override { return IsOpen() ? store_.header.end : cpHighTime(); }
  bool IsReady() const override { return false; }
  int ReadEntry(const cpHighTime&, const cpHighTime&, ExperimentAnnotationArray&, int) override { return -1; }
  bool Query(int) const override { return false; }
  std::string GetLastError() const override { return error_; }
  double GetSampleRate(int) const override { return IsOpen() ? store_.header.rate : 0.0; }
  cpHighTime NextSampleTime(const cpHighTime& from, int) override {
    return IsOpen() ? chunk_file_next_sample_time(&store_, from) : from;
  }
  // The order check of the first read, in slices of kChunkCheckSliceBytes.
  bool IsCheckPending(int) override { return IsOpen() && chunk_file_check_pending(&store_); }
  bool CheckSlice(int channel) override;
  // The stream's range read; the channel index is not used. A refused range
  // gives refused_result, a failed read -1.
  int ReadTimeRange(cpHighTime& start, cpHighTime& end, ComplexArray& times, ComplexArray& values, int channel,
                    int max_count) override;
  // Appends a sample to a stream being written; -1 for a stream opened to be read.
  int AppendSample(const cpHighTime& time, double value, int channel) override;

 protected:
  explicit ChunkStreamFile(int refused_result) : refused_result_(refused_result) {}
  ~ChunkStreamFile() override = default;
  // Takes the store's result and error after an open or a create.
  bool Opened(bool ok);

  chunk_file_t store_;
  int attribute_ = 0;
  std::string name_;
  std::string error_;

 private:
  int refused_result_;
};

// A stand-alone "*.data" chunk file. Its kind is 1 (sampled data) at rates
// of 50 per second and more, else 2; 0 when the file cannot be read.
class TessikDataChunkFile final : public ChunkStreamFile {
 public:
  explicit TessikDataChunkFile(const std::string& path);
  bool Open(const std::string& path);
};

// A channel stream in an inner file of a container, named by the inner file.
class ZVFS_DataChunkFile final : public ChunkStreamFile {
 public:
  // Opens the existing inner file of that name for reading (a reader without
  // stream when there is none: its reads are refused).
  ZVFS_DataChunkFile(zvfs_container_t* container, const std::string& name);
  // A new stream in a writable container; null, with the reason, on failure.
  static std::unique_ptr<ZVFS_DataChunkFile> Create(zvfs_container_t* container, const std::string& name, float rate,
                                                    const cpHighTime& start, std::string* error = nullptr);
  // Writes out the samples appended so far (blocks and header).
  bool Close();

 private:
  ZVFS_DataChunkFile() : ChunkStreamFile(-1) {}
};
