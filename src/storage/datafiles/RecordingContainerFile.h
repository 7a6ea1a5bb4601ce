// What the two kinds of multi-channel recording share (a directory of chunk
// files, a "*.zvfs" container): an experiment database read into memory,
// entry 0 the recording itself, entries 1..C its channel streams (rows of
// type 4 have none), then its video-frame files.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "storage/database/ExperimentDatabase.h"
#include "storage/datafiles/DataFileInterface.h"

class RecordingContainerFile : public DataFileInterface {
 public:
  // Channel rows are looked up by the ids 0 to num_channels - 1; a database
  // claiming more channels than this is read up to here (a recording holds
  // a handful; each stream keeps a block in memory while it is read).
  static constexpr int kMaxChannels = 256;
  // The channel type that has no stream of its own.
  static constexpr int kNoStreamType = 4;

  RecordingContainerFile(const RecordingContainerFile&) = delete;
  RecordingContainerFile& operator=(const RecordingContainerFile&) = delete;

  int GetType(int index) const override;
  DataFileInterface* GetEntry(int index) override;
  int GetEntryCount() const override { return static_cast<int>(entries_.size()) + 1; }
  int GetEntryAttribute(int index) const override;
  // Entry 0: the experiment's identifier.
  std::string GetEntryName(int index) const override;
  int FindEntry(const std::string& mask) const override;
  cpHighTime GetStartTime() const override { return information_.start; }
  cpHighTime GetEndTime() const override { return information_.end; }
  bool IsReady() const override { return true; }
  // Appends the database's annotations of the channel id between the times.
  int ReadEntry(const cpHighTime& start, const cpHighTime& end, ExperimentAnnotationArray& annotations,
                int channel) override;
  bool Query(int) const override { return false; }
  std::string GetLastError() const override { return error_; }

 protected:
  RecordingContainerFile() = default;
  ~RecordingContainerFile() override = default;

  // The channel rows that have streams, in the database's order.
  std::vector<ExperimentChannelInformation> StreamRows() const;
  void Clear();

  ExperimentDatabase database_;
  ExperimentInformation information_;
  std::vector<std::unique_ptr<DataFileInterface>> entries_;
  std::string error_;
};

// A recording kept as a directory: "experiment.db3" and one chunk file per
// channel row, named by the row's file name. Entries are named by channel.
class TessikDirDataFile final : public RecordingContainerFile {
 public:
  explicit TessikDirDataFile(const std::string& directory);
  ~TessikDirDataFile() override = default;
  // False when the path is not a directory or its database cannot be read
  // (the reader then has entry 0 only). A row's file name must be a bare
  // name inside the directory; a row naming anything else gets a stream
  // without file.
  bool Open(const std::string& directory);
};

// Whether a file name from a recording's database names a file directly
// inside the recording's folder: not empty, no '/', not "." or "..".
bool IsBareFileName(const std::string& name);
