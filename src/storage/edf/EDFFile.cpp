/*
 * Wraps the edf_ layer's file handle and mirrors its signal headers in signals_ and each signal's
 * first sample position within a record in offsets_. OpenWith fills both mirrors from the handle,
 * and AddSignal appends to both. Header setters and AddSignal go through
 * CheckWritableWithoutRecords, so they act only on a writable file before its first record. Record
 * reads and writes first compare the record's layout with record_size and offsets_, then pass its
 * sample buffer to the layer. Each failure goes through Fail, which keeps the reason, prefixes it
 * with the file name and logs it; the destructor calls Close.
 */
#include "storage/edf/EDFFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "core/util/LogWriter.h"
#include "core/util/Utf8String.h"
#include "storage/edf/edf_fields.h"
#include "storage/edf/recording_lock.h"

// A destructor cannot return Close's result, so a failing close here shows only in the log.
EDFFile::~EDFFile() { Close(); }

// Always returns false, so callers can write `return Fail(...)`. last_reason_ keeps the bare text
// and last_error_ adds the file name.
bool EDFFile::Fail(const std::string& what) {
  last_reason_ = what;
  last_error_ = "EDF file \"" + file_name_ + "\": " + what;
  LogWriter::Instance().WriteLogLineString(last_error_);
  return false;
}

bool EDFFile::Open(const std::string& path, bool overwrite) {
  // A null maker tells OpenWith to open the file read-only instead of creating it.
  return OpenWith(path, overwrite ? &edf_file_create : nullptr);
}

bool EDFFile::TakeReserved(const std::string& path) { return OpenWith(path, &edf_file_take); }

bool EDFFile::OpenWith(const std::string& path, edf_file_t* (*make)(const char*, int64_t, std::string*)) {
  // An empty path leaves any open file, its mirrors and the last error as they were.
  if (path.empty()) return false;
  // The earlier file is closed before its name and mirrors are replaced; the next two lines clear
  // any error that close reported, so that error reaches only the log.
  Close();
  last_error_.clear();
  last_reason_.clear();
  file_name_ = path;
  // file_name_ keeps the caller's UTF-8 text; only the layer gets the converted name.
  const std::string name = jex::utf8::ToFileName(path);
  std::string reason;
  // A new file is stamped with the current time as its start, in seconds since 1970.
  file_ = make ? make(name.data(), static_cast<int64_t>(std::time(nullptr)), &reason)
               : edf_file_open(name.data(), &reason);
  if (!file_) {
    // Fail runs before file_name_ is cleared, so the message still names the path that failed.
    Fail(reason);
    file_name_.clear();
    return false;
  }
  // Running sum of samples per record. For example, signals of 4, 1 and 7 samples start at 0, 4
  // and 5.
  int32_t offset = 0;
  for (const edf_signal_t& header : file_->signals) {
    offsets_.push_back(offset);
    // Copies keep index -1; GetSignal sets the index on the copy it returns.
    signals_.emplace_back(header);
    offset += header.samples_per_record;
  }
  return true;
}

bool EDFFile::IsStillAtItsPath() const {
  // Asked of the open descriptor: an inode number kept from earlier may be
  // given to the next new file once this one is gone.
  return file_ && edf_lock::IsFileAtPath(file_->descriptor, jex::utf8::ToFileName(file_name_).c_str());
}

bool EDFFile::Close() {
  // Closing twice is harmless: a closed object reports success.
  if (!file_) return true;
  std::string reason;
  const bool ok = edf_file_close(file_, &reason);
  // The handle is dropped even when the layer reports a failure, so it is never used again.
  file_ = nullptr;
  // Fail runs before file_name_ is cleared, so the logged message names the file.
  if (!ok) Fail(reason);
  offsets_.clear();
  signals_.clear();
  file_name_.clear();
  return ok;
}

std::string EDFFile::GetPatientId() const { return file_ ? TextFromHeader(file_->patient_id) : "Unknown"; }

std::string EDFFile::GetRecordingId() const { return file_ ? TextFromHeader(file_->recording_id) : "Unknown"; }

bool EDFFile::CheckWritableWithoutRecords(const char* what) {
  // A closed file gives false without going through Fail, so last_error_ keeps its earlier text.
  if (!file_) return false;
  if (!file_->writable) return Fail(std::string("cannot change ") + what + ": the file is open for reading only");
  if (file_->record_count > 0) return Fail(std::string("cannot change ") + what + " once records are written");
  return true;
}

bool EDFFile::SetPatientId(const std::string& text) {
  if (!CheckWritableWithoutRecords("the patient identification")) return false;
  // PutEdfHeaderText keeps at most one byte less than the field and zero-fills the rest.
  PutEdfHeaderText(file_->patient_id, sizeof file_->patient_id, text);
  return true;
}

bool EDFFile::SetRecordingId(const std::string& text) {
  if (!CheckWritableWithoutRecords("the recording identification")) return false;
  PutEdfHeaderText(file_->recording_id, sizeof file_->recording_id, text);
  return true;
}

bool EDFFile::SetStartTime(int64_t seconds) {
  if (!CheckWritableWithoutRecords("the start time")) return false;
  file_->start_time = seconds;
  return true;
}

bool EDFFile::SetRecordDuration(double seconds) {
  if (!CheckWritableWithoutRecords("the record duration")) return false;
  std::string reason;
  // The layer validates the duration; a refused value leaves the field unchanged.
  if (!edf_duration_check(seconds, &reason)) return Fail(reason);
  file_->record_duration = edf_fields::NumberFieldValue(seconds);  // what readers get back
  return true;
}

EDFSignal EDFFile::GetSignal(int i) const {
  // Both a closed file and an out-of-range i give the default signal (index -1), so the -1 from a
  // failed FindSignal lands here.
  if (!file_ || i < 0 || i >= static_cast<int>(signals_.size())) return EDFSignal();
  EDFSignal signal = signals_[static_cast<size_t>(i)];
  signal.SetIndex(i);
  return signal;
}

int EDFFile::FindSignal(const std::string& pattern) const {
  if (!file_) return -1;
  // Signals are searched in file order, so the lowest matching index wins.
  for (size_t i = 0; i < signals_.size(); ++i) {
    if (jex::utf8::Matches(signals_[i].GetLabel(), pattern)) return static_cast<int>(i);
  }
  return -1;
}

bool EDFFile::AddSignal(const EDFSignal& signal) {
  if (!CheckWritableWithoutRecords("the signals")) return false;
  // The current record size is taken before the add, because it is where the new signal's samples
  // will start.
  const int32_t offset = file_->record_size;
  std::string reason;
  if (!edf_file_add_signal(file_, &signal.GetHeader(), &reason)) return Fail(reason);
  // The layer keeps the limits as the header carries them: so does the copy.
  signals_.emplace_back(file_->signals.back(), signal.GetIndex());
  offsets_.push_back(offset);
  return true;
}

bool EDFFile::WriteHeader() {
  if (!file_) return false;
  if (!file_->writable) return Fail("cannot write the header: the file is open for reading only");
  std::string reason;
  if (!edf_file_write_header(file_, &reason)) return Fail(reason);
  // The header is forced to the disk before success is reported, so a crash after this call still
  // leaves a valid file.
  if (fdatasync(file_->descriptor) != 0)
    return Fail("cannot flush the header to the disk: " + std::string(std::strerror(errno)));
  return true;
}

bool EDFFile::HasLayoutOf(const EDFDataRecord& record) const {
  // Callers check file_ first, because this dereferences it. A record whose total size matches but
  // whose split differs is refused: offsets 0, 4, 5 do not match 0, 2, 5.
  return record.HasSamples() && record.GetCount() == file_->record_size && record.GetOffsets() == offsets_;
}

bool EDFFile::WriteRecord(const EDFDataRecord& record, int32_t n) {
  if (!file_) return false;
  if (!HasLayoutOf(record)) return Fail("the record does not have this file's layout");
  // Any n outside the stored records appends, so n = -1 and n = count both add one record.
  if (n < 0 || n >= file_->record_count) return AppendRecord(record);
  std::string reason;
  if (!edf_file_write_record(file_, n, record.GetSamples(), &reason)) return Fail(reason);
  return true;
}

bool EDFFile::AppendRecord(const EDFDataRecord& record) {
  if (!file_) return false;
  if (!HasLayoutOf(record)) return Fail("the record does not have this file's layout");
  std::string reason;
  if (edf_file_append_record(file_, record.GetSamples(), &reason) < 0) {
    // Callers number their records themselves (an experiment by its epochs):
    // the file's own count only says what it still holds.
    const int32_t kept = file_->record_count;
    // For example, a file holding one record gives "(the file keeps its 1 record): " followed by
    // the layer's reason.
    return Fail("the record was not written (the file keeps its " + std::to_string(kept) +
                (kept == 1 ? " record): " : " records): ") + reason);
  }
  return true;
}

bool EDFFile::ReadRecord(int32_t n, EDFDataRecord& record) {
  if (!file_) return false;
  if (!HasLayoutOf(record)) return Fail("the record does not have this file's layout");
  std::string reason;
  // n goes to the layer as given; any refusal comes back in reason.
  if (!edf_file_read_record(file_, n, record.GetSamples(), &reason)) return Fail(reason);
  return true;
}

bool EDFFile::HoldsRecordMemory() const {
  // A file being written needs its records; one being read holds at least
  // one whole record on disk before its size is trusted.
  return file_ && (file_->writable || file_->record_count > 0);
}

EDFDataRecord EDFFile::MakeRecord() const {
  // A closed file, or a read-only file without a whole record, gives an empty record.
  if (!HoldsRecordMemory()) return EDFDataRecord();
  return EDFDataRecord(signals_, offsets_, file_->record_size);
}

std::unique_ptr<EDFDataRecord> EDFFile::NewRecord() const {
  if (!file_) return nullptr;
  // Unlike MakeRecord, a closed file gives null, while an open file without record memory gives an
  // empty record.
  if (!HoldsRecordMemory()) return std::make_unique<EDFDataRecord>();
  return std::make_unique<EDFDataRecord>(signals_, offsets_, file_->record_size);
}

std::vector<std::vector<int32_t>> EDFFile::AllocateSignalBuffers() const {
  std::vector<std::vector<int32_t>> buffers;
  if (!file_) return buffers;
  const bool sized = HoldsRecordMemory();
  // There is one buffer per signal even when the buffers cannot be sized, so indexes still match
  // the signals.
  for (const EDFSignal& signal : signals_)
    buffers.emplace_back(sized ? static_cast<size_t>(signal.GetSamplesPerRecord()) : 0, 0);
  return buffers;
}
