// An EDF file as the rest of the system uses it: created and filled record
// by record while an experiment runs, or opened read-only to be played back
// or analysed.
//
// Failures are reported by the result and described by GetLastError (the
// text is also written to the run log). The object takes no lock: callers
// serialise its use.
//
// The EDF layer's one convention for failures: false (null for a file that
// cannot be made, -1 where a count or index comes back) with the reason as
// text: GetLastError here, the `error` argument of the edf_ functions and of
// ExperimentSignalSet. Nothing in the layer throws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "storage/edf/EDFDataRecord.h"
#include "storage/edf/EDFSignal.h"
#include "storage/edf/edf_file.h"

class EDFFile {
 public:
  EDFFile() = default;
  ~EDFFile();
  EDFFile(const EDFFile&) = delete;
  EDFFile& operator=(const EDFFile&) = delete;

  // overwrite true: creates the file (replacing one of that name), stamped
  // with the current time, ready for signals and records.
  // overwrite false: opens an existing file read-only; a missing file is
  // not created. A file already open is closed first.
  bool Open(const std::string& path, bool overwrite);
  // Opens for writing a file the caller made empty to hold its name (see
  // edf_file_take): the same file is written, never replaced.
  bool TakeReserved(const std::string& path);
  // Writes the header of a file being written (never of one opened for
  // reading) and closes it. Safe when closed.
  bool Close();

  bool IsOpen() const { return file_ != nullptr; }
  bool IsWritable() const { return file_ && file_->writable; }
  const std::string& GetLastError() const { return last_error_; }
  // The same without the file's name, for a message that names it already.
  const std::string& GetLastReason() const { return last_reason_; }
  // Whether the path it was opened by still names this open file: false
  // once it was removed, moved, or another file was put in its place.
  bool IsStillAtItsPath() const;

  const std::string& GetFileName() const { return file_name_; }
  // Identifications (UTF-8): "Unknown" while closed. Setters cut at 80
  // characters.
  std::string GetPatientId() const;
  std::string GetRecordingId() const;
  bool SetPatientId(const std::string& text);
  bool SetRecordingId(const std::string& text);
  // Seconds since 1970 (UTC) of the recording's start; the header holds it
  // as local date and time to the second.
  int64_t GetStartTime() const { return file_ ? file_->start_time : 0; }
  bool SetStartTime(int64_t seconds);
  // Until the first record: above 0 and representable in the header.
  bool SetRecordDuration(double seconds);

  int32_t GetRecordCount() const { return file_ ? file_->record_count : 0; }
  double GetRecordDuration() const { return file_ ? file_->record_duration : 0.0; }
  uint16_t GetSignalCount() const { return file_ ? file_->signal_count : 0; }
  // Samples in one record, all signals together.
  int32_t GetRecordSize() const { return file_ ? file_->record_size : 0; }

  // A copy of signal i (its index set); the default signal when there is none.
  EDFSignal GetSignal(int i) const;
  // Index of the first signal whose label (right-trimmed) matches the
  // pattern with * and ? over the whole label; -1 when none does.
  int FindSignal(const std::string& pattern) const;
  EDFSignal GetSignalByLabel(const std::string& pattern) const { return GetSignal(FindSignal(pattern)); }

  // Adds a signal to a file being written, before its first record.
  bool AddSignal(const EDFSignal& signal);
  // Writes the header of a file being written and flushes it to the disk,
  // so that the file is valid (with no records) from here on.
  bool WriteHeader();

  // n = -1 (or n at or beyond the count) appends the record; a smaller n
  // overwrites record n. The record must have this file's layout.
  bool WriteRecord(const EDFDataRecord& record, int32_t n = -1);
  // Appends the record and brings the header's count up to date on disk.
  bool AppendRecord(const EDFDataRecord& record);
  // Whether each appended record is flushed to the disk before the append
  // reports success (on by default; a recording keeps it on).
  void SetFlushEachRecord(bool flush) {
    if (file_) file_->flush_each_record = flush;
  }
  // Reads record n into a record of this file's layout.
  bool ReadRecord(int32_t n, EDFDataRecord& record);
  bool FetchRecord(int32_t n, EDFDataRecord& record) { return ReadRecord(n, record); }

  // A zeroed record of this file's layout (an empty one while closed, and
  // for a file opened for reading that holds no whole record: a header
  // alone never makes a reader allocate more than the file holds).
  EDFDataRecord MakeRecord() const;
  std::unique_ptr<EDFDataRecord> NewRecord() const;
  // One zeroed buffer per signal, samples-per-record long (none while
  // closed; empty ones where MakeRecord gives an empty record).
  std::vector<std::vector<int32_t>> AllocateSignalBuffers() const;

  // The underlying file record (null while closed).
  const edf_file_t* GetFileRecord() const { return file_; }

 private:
  // Creates with `make` (edf_file_create or edf_file_take), or opens
  // read-only without one.
  bool OpenWith(const std::string& path, edf_file_t* (*make)(const char*, int64_t, std::string*));
  bool Fail(const std::string& what);
  bool CheckWritableWithoutRecords(const char* what);
  bool HasLayoutOf(const EDFDataRecord& record) const;
  bool HoldsRecordMemory() const;

  edf_file_t* file_ = nullptr;
  EDFSignalArray signals_;
  EDFOffsetArray offsets_;
  std::string file_name_;  // UTF-8, as the caller gave it
  std::string last_error_;
  std::string last_reason_;
};
