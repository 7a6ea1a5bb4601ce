// Where the epoch cycle puts each finished data record.
#pragma once

#include <string>

#include "storage/edf/EDFDataRecord.h"
#include "storage/edf/EDFFile.h"

class RecordWriter {
 public:
  virtual ~RecordWriter() = default;
  // Appends the record; false when it was not stored whole.
  virtual bool AppendRecord(const EDFDataRecord& record) = 0;
  // Why the last append failed.
  virtual std::string GetLastError() const = 0;
};

// Appends to an experiment file; every record brings the header's record
// count up to date and reaches the disk before the append reports success.
class EdfRecordWriter : public RecordWriter {
 public:
  explicit EdfRecordWriter(EDFFile& file) : file_(file) {}
  bool AppendRecord(const EDFDataRecord& record) override { return file_.AppendRecord(record); }
  std::string GetLastError() const override { return file_.GetLastError().utf8_string(); }

 private:
  EDFFile& file_;
};
