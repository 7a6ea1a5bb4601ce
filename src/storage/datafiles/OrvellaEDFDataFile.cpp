/*
 * Reads the application's recordings. Open refuses a file lacking the required signals or a stamp
 * of the expected size. It then maps the entry names to signal indices, finds the annotation
 * signal, and builds the segments from every record's stamp before making 4 or 5 entries.
 * ReadStamps reads the stamps in bulk and passes each to a callback. MakeSegments turns them into
 * segments and sets start_ and end_, replacing the values OpenFile set. ReadEntry walks records
 * from the one holding start, using the base class's record buffer, and collects annotations that
 * carry text.
 */
#include "storage/datafiles/OrvellaEDFDataFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/util/PosixFile.h"
#include "core/util/Utf8String.h"
#include "storage/edf/ExperimentSignalSet.h"

namespace {

// Position e in both tables is entry e. has_bio_ and GetEntryAttribute rely on BIO being position
// 4.
const char* const kEntryNames[OrvellaEDFDataFile::kEntries] = {"EEG1", "EEG2", "EMG", "Score", "BIO"};
constexpr int kEntryAttributes[OrvellaEDFDataFile::kEntries] = {1, 1, 8, 6, 2};
// Annotation onsets and durations count seconds within a recording.
constexpr double kLatestAnnotation = 1e9;

}  // namespace

OrvellaEDFDataFile::OrvellaEDFDataFile(const std::string& path) { Open(path); }

void OrvellaEDFDataFile::Close() {
  CloseFile();
  has_bio_ = has_annotations_ = false;
  // These fields belong to this class, so CloseFile cannot reset them.
  start_time_signal_ = annotation_signal_ = -1;
}

bool OrvellaEDFDataFile::Open(const std::string& path) {
  Close();
  if (!OpenFile(path)) return false;
  // BIO is absent from this list, so a file without it still opens.
  for (const char* label : {"Score", "EEG1", "EEG2", "EMG", kStartTimeSignalLabel}) {
    if (file_.FindSignal(label) < 0) {
      return Refuse(std::string("it is not a recording of this application: it has no \"") + label + "\" signal");
    }
  }
  start_time_signal_ = file_.FindSignal(kStartTimeSignalLabel);
  // ReadStamps copies 8 bytes from the start of this signal, which relies on this size check.
  if (file_.GetSignal(start_time_signal_).GetSamplesPerRecord() != kStartTimeSamples) {
    return Refuse("its \"StartTime\" signal does not hold a time stamp");
  }
  for (int e = 0; e < kEntries; ++e) entry_signals_[e] = file_.FindSignal(kEntryNames[e]);
  has_bio_ = entry_signals_[4] >= 0;
  annotation_signal_ = file_.FindSignal(kAnnotationSignalLabel);
  if (annotation_signal_ < 0) annotation_signal_ = file_.FindSignal("Annotations");
  has_annotations_ = annotation_signal_ >= 0;

  // A file with no records keeps the header start and end that OpenFile set.
  if (file_.GetRecordCount() > 0 && !MakeSegments()) return Refuse(error_);
  MakeEntries(has_bio_ ? 5 : 4);
  return true;
}

bool OrvellaEDFDataFile::ReadStamps(const std::function<void(int32_t, int64_t)>& take) {
  const edf_file_t* file = file_.GetFileRecord();
  int64_t within = 0;  // the stamp's byte offset in a record
  // within sums 2 bytes for each sample of the signals stored before the stamp signal.
  for (int s = 0; s < start_time_signal_; ++s) within += 2 * file->signals[static_cast<size_t>(s)].samples_per_record;
  const int64_t record_bytes = 2 * static_cast<int64_t>(file->record_size);
  // Small records are read many at a time, large ones only where the stamp lies.
  const int32_t per_read = record_bytes < 4096 ? static_cast<int32_t>((256 * 1024) / record_bytes) : 1;
  std::vector<uint8_t> bytes(static_cast<size_t>(per_read > 1 ? per_read * record_bytes : 8));
  for (int32_t r = 0; r < file->record_count; r += per_read) {
    const int32_t count = std::min(per_read, file->record_count - r);
    // A batch read starts at the record's start; a single read starts at the stamp itself.
    const int64_t at = edf_file_record_offset(file, r) + (per_read > 1 ? 0 : within);
    const size_t size = per_read > 1 ? static_cast<size_t>(count * record_bytes) : 8;
    int code = 0;
    if (!jex::posix_file::ReadAllAt(file->descriptor, bytes.data(), size, at, &code)) {
      error_ =
          jex::posix_file::DescribeFailure(("cannot read the time stamp of record " + std::to_string(r)).c_str(), code);
      return false;
    }
    for (int32_t i = 0; i < count; ++i) {
      int64_t stamp = 0;
      // In a batch, the stamp lies i records plus within bytes into the buffer; a single read
      // holds only the stamp.
      std::memcpy(&stamp, bytes.data() + (per_read > 1 ? i * record_bytes + within : 0), sizeof stamp);
      take(r + i, stamp);  // little-endian, as the file stores it
    }
  }
  // Every record counts toward GetRecordsRead, although only its stamp was read.
  records_read_ += file->record_count;
  return true;
}

bool OrvellaEDFDataFile::MakeSegments() {
  const double d = file_.GetRecordDuration();
  int64_t first = 0;
  bool first_usable = false, went_back = false;
  double previous = 0.0;  // the previous record's stamp, seconds from the first
  double seconds = 0.0;   // the previous record's start, seconds from the first
  segments_.assign(1, Segment{0, 0.0});
  const bool read = ReadStamps([&](int32_t r, int64_t stamp) {
    if (r == 0) {
      // Record 0's stamp is the origin; the later stamps are measured from it.
      first = stamp;
      first_usable = IsUsableTime(cpHighTime(stamp, 0.0));
      return;
    }
    const double expected = previous + d;
    // A stamp that is no time is taken as the one expected.
    const double at =
        IsUsableTime(cpHighTime(stamp, 0.0)) ? static_cast<double>(stamp) - static_cast<double>(first) : expected;
    seconds += d;
    // With 10 s records, previous 100 and stamp 200: expected is 110, and 200 > 111, so a segment
    // starts at 200. The max keeps it from starting before the running time.
    if (at > expected + 1.0) {
      seconds = std::max(at, seconds);
      segments_.push_back(Segment{r, seconds});
    } else if (at < expected - 1.0) {
      went_back = true;
    }
    // The next stamp is compared against this stamp, not against the running time.
    previous = at;
  });
  if (!read) return false;
  if (!first_usable) {
    error_ = "the time stamp of record 0 is not a time";
    return false;
  }
  start_ = cpHighTime(first, 0.0);
  // The end of the last record, in whole seconds.
  end_ = cpHighTime(first, 0.0) + std::floor(RecordedSeconds());
  if (!IsUsableTime(end_)) {
    error_ = "its records end at no time";
    return false;
  }
  if (went_back) {
    notice_ = "The clock of the recording \"" + file_.GetFileName() +
              "\" went back while it was made: its records are read as following each other there.";
  }
  return true;
}

int OrvellaEDFDataFile::GetEntryAttribute(int index) const {
  if (index < 0 || index >= kEntries || (index == 4 && !has_bio_)) return 0;
  return kEntryAttributes[index];
}

std::string OrvellaEDFDataFile::GetEntryName(int index) const {
  return index >= 0 && index < kEntries ? std::string(kEntryNames[index]) : std::string();
}

int OrvellaEDFDataFile::FindEntry(const std::string& name) const {
  for (int e = 0; e < kEntries; ++e) {
    if (name == kEntryNames[e]) return e;
  }
  return -1;
}

double OrvellaEDFDataFile::GetSampleRate(int channel) const {
  return channel >= 0 && channel < entry_count_ ? SignalRate(entry_signals_[channel]) : 0.0;
}

int OrvellaEDFDataFile::ReadEntry(const cpHighTime& start, const cpHighTime& end,
                                  ExperimentAnnotationArray& annotations, int) {
  // The range must lie within the recording. An open file without records has nothing to read.
  if (!has_annotations_ || end < start || start < start_ || end > end_ || file_.GetRecordCount() == 0) return -1;
  const int32_t id = NextExperimentAnnotationId();
  edf_annotation_list_t list;
  // Reading starts at the record holding start.
  for (int32_t r = RecordAt(SecondsBetween(start, start_), nullptr); r < file_.GetRecordCount(); ++r) {
    if (!LoadRecord(r) || !record_->ReadAnnotations(annotation_signal_, &list)) return -1;
    // The onsets count from this record's start.
    const cpHighTime record_start = start_ + RecordSeconds(r);
    for (size_t a = 0; a < static_cast<size_t>(list.count); ++a) {
      // Time-keeping entries carry no text; times beyond a recording's reach are not times.
      const double onset = list.onsets[a], duration = list.durations[a];
      if (list.texts[a].empty() || !(std::fabs(onset) < kLatestAnnotation) ||
          !(std::fabs(duration) < kLatestAnnotation)) {
        continue;
      }
      // Text that is not UTF-8 is taken as Latin-1.
      const std::string text = jex::utf8::FromWx(jex::utf8::ToWx(list.texts[a]));
      const cpHighTime at = record_start + onset;
      annotations.emplace_back(-1, text, id, at, at + duration);
    }
    // The record that starts after end has already been scanned, so its annotations are included.
    if (record_start > end) break;
  }
  // The returned count is the array's whole size, including entries it held before the call.
  return static_cast<int>(annotations.size());
}
