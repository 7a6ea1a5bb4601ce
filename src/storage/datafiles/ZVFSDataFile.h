// A recording kept in one container ("*.zvfs"): the inner file
// "experiment.db3" holds its experiment database, one inner file per channel
// row its samples in the chunk format. Entries are named by their inner
// files.
//
// Open reads a container without ever writing to it. Create makes a new
// container (never over an existing file) for a writer; only such a
// container gets its database saved back when it is closed.
#pragma once

#include <string>

#include "storage/container/zvfs.h"
#include "storage/datafiles/RecordingContainerFile.h"

class ZVFSDataFile final : public RecordingContainerFile {
 public:
  // The payload of the containers made here.
  static constexpr uint32_t kPayload = kZvfsLargePayload;

  // Opens path when it is not empty.
  explicit ZVFSDataFile(const std::string& path = std::string());
  ~ZVFSDataFile() override;

  // False, leaving the reader closed, for a missing file, a file that is not
  // a container, or a container whose database cannot be read.
  bool Open(const std::string& path);
  // A new container with an empty database; false when the path exists.
  bool Create(const std::string& path, uint32_t payload = kPayload);
  // Closes; a container made by Create first gets its database saved.
  bool Close();
  bool IsOpen() const { return container_ != nullptr; }

 private:
  zvfs_container_t* container_ = nullptr;
};
