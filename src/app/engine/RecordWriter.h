// Where the epoch cycle puts each finished data record.
#pragma once

#include <string>

#include "storage/edf/EDFDataRecord.h"
#include "storage/edf/EDFFile.h"
#include "storage/edf/ExperimentSignalSet.h"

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
// The header's start date and time become those of the first record (its
// "StartTime" signal): readers place every sample from the header, and the
// file was made when the experiment started, not when recording did.
class EdfRecordWriter : public RecordWriter {
 public:
  EdfRecordWriter(EDFFile& file, int startTimeSignal) : file_(file), startTimeSignal_(startTimeSignal) {}
  bool AppendRecord(const EDFDataRecord& record) override {
    int64_t start = 0;
    if (file_.GetRecordCount() == 0 && GetRecordStartStamp(record, startTimeSignal_, &start) &&
        !file_.SetStartTime(start)) {
      return false;
    }
    return file_.AppendRecord(record);
  }
  std::string GetLastError() const override { return file_.GetLastError(); }

 private:
  EDFFile& file_;
  int startTimeSignal_;
};
