/*
 * Ties a single-file container to the shared recording reader. Open loads the experiment database
 * out of the container into the in-memory database, attaches its tables, and then makes one chunk
 * stream per stream row that reads the row's inner file through the container handle. Create makes
 * the container and an in-memory database, storing that database at once. Close drops the streams
 * before freeing the container, saves the database back only when the container is writable, and
 * keeps the error text through Clear.
 */
#include "storage/datafiles/ZVFSDataFile.h"

#include <sys/stat.h>

#include "core/util/Utf8String.h"
#include "storage/datafiles/ChunkStreamFile.h"

ZVFSDataFile::ZVFSDataFile(const std::string& path) {
  if (!path.empty()) Open(path);
}

ZVFSDataFile::~ZVFSDataFile() { Close(); }

bool ZVFSDataFile::Open(const std::string& path) {
  // Closing first means a second Open on the same object lets go of the previous container and its
  // streams.
  Close();
  std::string reason;
  container_ = zvfs_open(jex::utf8::ToFileName(path).c_str(), &reason);
  if (!container_) {
    error_ = "\"" + path + "\": " + reason;
    return false;
  }
  if (!LoadExperimentDatabase(container_, &database_.GetSQLiteDatabase(), &reason)) {
    // The container is freed here because Close is not called on this path.
    zvfs_container_free(container_);
    container_ = nullptr;
    error_ = "\"" + path + "\": " + reason;
    return false;
  }
  database_.AttachTables();
  information_ = database_.GetExperimentInformation();
  for (const ExperimentChannelInformation& row : StreamRows()) {
    auto stream = std::make_unique<ZVFS_DataChunkFile>(container_, row.filename);
    stream->SetAttribute(row.type);
    entries_.push_back(std::move(stream));
  }
  return true;
}

bool ZVFSDataFile::Create(const std::string& path, uint32_t payload) {
  Close();
  std::string reason;
  container_ = path.empty() ? nullptr : zvfs_create(jex::utf8::ToFileName(path).c_str(), payload, &reason);
  if (!container_) {
    error_ = "\"" + path + "\": " + (path.empty() ? std::string("no file name was given") : reason);
    return false;
  }
  // The database lives in SQLite memory (":memory:") and is stored into the container right away,
  // so even an unused new container holds one.
  if (!database_.Create(":memory:") || !SaveExperimentDatabase(container_, &database_.GetSQLiteDatabase(), &reason)) {
    error_ = "\"" + path + "\": cannot store its database: " + (reason.empty() ? database_.GetLastError() : reason);
    Close();
    return false;
  }
  information_ = database_.GetExperimentInformation();
  return true;
}

bool ZVFSDataFile::Close() {
  bool ok = true;
  // Streams first: their handles belong to the container.
  while (!entries_.empty()) entries_.pop_back();
  if (container_) {
    std::string reason;
    if (container_->writable && database_.IsOpen() &&
        !SaveExperimentDatabase(container_, &database_.GetSQLiteDatabase(), &reason)) {
      error_ = "cannot store the database: " + reason;
      ok = false;
    }
    zvfs_container_free(container_);
    container_ = nullptr;
  }
  // Clear empties error_, so the message from a failed save is kept across it and stays readable
  // after Close returns.
  const std::string kept = error_;
  Clear();
  error_ = kept;
  return ok;
}
