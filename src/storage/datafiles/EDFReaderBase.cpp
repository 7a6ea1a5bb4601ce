/*
 * Carries the reading machinery the EDF readers share. OpenFile sets one segment and the time
 * span, and MakeEntries then builds the proxies. A read runs ReadTimeRange, ReadSignalRange,
 * PhysicalSamples, then LoadRecord. Times map to samples through segments_, which is ordered by
 * both first_record and seconds, so SegmentAt and SegmentOfRecord can binary-search it. Two caches
 * cut file access: ahead_ holds a batch of raw records read in one call, and physical_ holds one
 * signal's converted values for one record. record_index_ and physical_record_ say what each cache
 * holds; CloseFile and LoadRecord reset them.
 */
#include "storage/datafiles/EDFReaderBase.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/util/PosixFile.h"
#include "core/util/TextFormat.h"

int64_t FloorSamples(double x) {
  constexpr double kLimit = 4.6e18;
  // The negated test also catches NaN. Both limits fit int64, so the casts cannot overflow.
  if (!(x > -kLimit)) return -static_cast<int64_t>(kLimit);  // NaN too
  if (x > kLimit) return static_cast<int64_t>(kLimit);
  const double nearest = std::round(x);
  // Only values near a whole number are rounded: 12.5 is 0.5 from 13, so it floors to 12.
  const double floored = std::fabs(x - nearest) <= 1e-9 + 1e-12 * std::fabs(x) ? nearest : std::floor(x);
  return static_cast<int64_t>(floored);
}

DataFileInterface* EDFReaderBase::GetEntry(int index) {
  // The proxies_ bound also guards the window where entry_count_ was set without matching proxies.
  if (index < 0 || index >= entry_count_ || index >= static_cast<int>(proxies_.size())) return nullptr;
  return &proxies_[static_cast<size_t>(index)];
}

bool EDFReaderBase::Refuse(const std::string& why) {
  // error_ is set before CloseFile, which leaves it alone, so the reason survives the close.
  // Callers can write return Refuse(...).
  error_ = why;
  CloseFile();
  return false;
}

bool EDFReaderBase::OpenFile(const std::string& path) {
  // Closing first drops the previous file's caches and proxies before a reopen.
  CloseFile();
  error_.clear();
  if (!file_.Open(path, false)) {
    error_ = file_.GetLastError().empty() ? std::string("no file name was given") : file_.GetLastError();
    return false;
  }
  start_ = cpHighTime(file_.GetStartTime(), 0.0);
  if (!IsUsableTime(start_)) return Refuse("its start time is not a time");
  // A plain file is one segment from record 0 at 0 s. This must precede the next line, because
  // RecordedSeconds reads segments_.
  segments_.assign(1, Segment{0, 0.0});
  end_ = start_ + RecordedSeconds();
  return true;
}

void EDFReaderBase::CloseFile() {
  file_.Close();
  record_.reset();
  record_index_ = physical_record_ = -1;
  ahead_count_ = 0;
  entry_count_ = 0;
  proxies_.clear();
  segments_.clear();
  records_read_ = 0;
  notice_.clear();
}

void EDFReaderBase::MakeEntries(int count) {
  proxies_.clear();
  proxies_.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) proxies_.emplace_back(this, i);
  entry_count_ = count;
}

bool EDFReaderBase::LoadRecord(int32_t r) {
  if (r == record_index_) return true;
  // Invalidated before the read so a failure leaves no stale claim. physical_ came from the old
  // record, so it is invalidated too.
  record_index_ = physical_record_ = -1;
  const edf_file_t* file = file_.GetFileRecord();
  if (!file || r < 0 || r >= file->record_count) {
    error_ = jex::text::Format("record %d is not in the file", r);
    return false;
  }
  // Made at the first read: only a file that holds a record pays for its buffer.
  if (!record_) record_ = file_.NewRecord();
  ++records_read_;
  const size_t record_samples = static_cast<size_t>(file->record_size);
  // record_size counts 2-byte samples. For 1000 samples per record, 256 KiB / 2000 bytes gives a
  // fit of 131 records per batch.
  const int32_t fit = static_cast<int32_t>(kReadAheadBytes / (2 * record_samples));
  if (fit <= 1) {
    // Records larger than the read-ahead are read one by one.
    if (!file_.ReadRecord(r, *record_)) {
      error_ = file_.GetLastError();
      return false;
    }
  } else {
    // A record inside the current batch is copied without touching the file.
    if (r < ahead_first_ || r >= ahead_first_ + ahead_count_) {
      // The last batch stops at the record count.
      const int32_t count = std::min(fit, file->record_count - r);
      ahead_.resize(record_samples * static_cast<size_t>(count));
      int code = 0;
      if (!jex::posix_file::ReadAllAt(file->descriptor, ahead_.data(), 2 * ahead_.size(),
                                      edf_file_record_offset(file, r), &code)) {
        // The batch is forgotten so bytes from a failed read are never copied out.
        ahead_count_ = 0;
        error_ = jex::posix_file::DescribeFailure(("cannot read record " + std::to_string(r)).c_str(), code);
        return false;
      }
      ahead_first_ = r;
      ahead_count_ = count;
    }
    // Record r's slice starts (r - ahead_first_) records into the batch.
    std::copy_n(ahead_.data() + record_samples * static_cast<size_t>(r - ahead_first_), record_samples,
                record_->GetSamples());
  }
  record_index_ = r;
  return true;
}

bool EDFReaderBase::AcceptsRange(const cpHighTime& from, const cpHighTime& to, int channel) const {
  // from == to passes, giving an empty range. Both ends must lie within [start_, end_].
  return file_.IsOpen() && !(to < from) && !(from < start_) && !(to > end_) && channel >= 0 && channel < entry_count_;
}

size_t EDFReaderBase::SegmentAt(double seconds) const {
  // The first segment starting after the time, then the one before it.
  auto after = std::upper_bound(segments_.begin(), segments_.end(), seconds,
                                [](double t, const Segment& segment) { return t < segment.seconds; });
  // A time before every segment start falls to segment 0.
  return after == segments_.begin() ? 0 : static_cast<size_t>(after - segments_.begin()) - 1;
}

int32_t EDFReaderBase::SegmentEnd(size_t s) const {
  // The last segment runs to the record count.
  return s + 1 < segments_.size() ? segments_[s + 1].first_record : file_.GetRecordCount();
}

size_t EDFReaderBase::SegmentOfRecord(int64_t r) const {
  auto after = std::upper_bound(segments_.begin(), segments_.end(), r,
                                [](int64_t record, const Segment& segment) { return record < segment.first_record; });
  return after == segments_.begin() ? 0 : static_cast<size_t>(after - segments_.begin()) - 1;
}

double EDFReaderBase::RecordSeconds(int32_t r) const {
  const Segment& segment = segments_[SegmentOfRecord(r)];
  // For segment {10, 500.0} with 2 s records, record 13 starts at 506 s.
  return segment.seconds + static_cast<double>(r - segment.first_record) * file_.GetRecordDuration();
}

int32_t EDFReaderBase::RecordAt(double seconds, double* record_seconds) const {
  const size_t s = SegmentAt(seconds);
  const Segment& segment = segments_[s];
  const int64_t last = SegmentEnd(s) - 1;
  const int64_t within = FloorSamples((seconds - segment.seconds) / file_.GetRecordDuration());
  // The clamp keeps r inside the segment: a time in the pause after it maps to the segment's last
  // record. The max covers a segment without records.
  const auto r = static_cast<int32_t>(std::clamp<int64_t>(segment.first_record + within, segment.first_record,
                                                          std::max<int64_t>(last, segment.first_record)));
  if (record_seconds) {
    *record_seconds = segment.seconds + static_cast<double>(r - segment.first_record) * file_.GetRecordDuration();
  }
  return r;
}

double EDFReaderBase::RecordedSeconds() const {
  if (segments_.empty()) return 0.0;
  const Segment& last = segments_.back();
  return last.seconds + static_cast<double>(file_.GetRecordCount() - last.first_record) * file_.GetRecordDuration();
}

int64_t EDFReaderBase::SamplePosition(double seconds, int64_t k) const {
  const size_t s = SegmentAt(seconds);
  const Segment& segment = segments_[s];
  // held is the segment's sample count; clamping within to [0, held] sends a time in the pause
  // after the segment to its end position, the next segment's first sample. With k=100, 1 s
  // records, segments {0, 0} and {10, 50}, time 20 s gives 2000, clamped to 1000, which is record
  // 10.
  const int64_t held = (static_cast<int64_t>(SegmentEnd(s)) - segment.first_record) * k;
  const int64_t within = FloorSamples((seconds - segment.seconds) * static_cast<double>(k) / file_.GetRecordDuration());
  return static_cast<int64_t>(segment.first_record) * k + std::clamp<int64_t>(within, 0, std::max<int64_t>(held, 0));
}

double EDFReaderBase::SampleSeconds(int64_t p, int64_t k) const {
  // p / k is the record holding sample p.
  const Segment& segment = segments_[SegmentOfRecord(p / k)];
  return segment.seconds + static_cast<double>(p - segment.first_record * k) * file_.GetRecordDuration() /
                               static_cast<double>(k);
}

cpHighTime EDFReaderBase::NextSampleTime(const cpHighTime& from, int channel) {
  constexpr double kSoon = 1.0;  // a sample this close is no gap to skip
  if (!file_.IsOpen() || segments_.empty() || channel < 0 || channel >= entry_count_) return from;
  const int64_t k = file_.GetSignal(EntrySignal(channel)).GetSamplesPerRecord();
  const int64_t held = k * file_.GetRecordCount();
  // A signal without samples, or a time before the start, gets the start time.
  if (k <= 0 || from < start_) return start_;
  const double seconds = SecondsBetween(from, start_);
  // A range from `from` on starts with sample p, the one whose time is the
  // last at or before it, or the first after the pause it lies in.
  const int64_t p = SamplePosition(seconds, k);
  // No sample follows, so the answer is the end time, but never earlier than from.
  if (p >= held) return end_ > from ? end_ : from;
  const double at = SampleSeconds(p, k);
  if (at > seconds) return start_ + at;  // in a pause: where the samples go on
  // Sample p is in a range once it reaches the next sample (or its segment's end).
  const size_t s = SegmentOfRecord(p / k);
  const int64_t segment_end = static_cast<int64_t>(SegmentEnd(s)) * k;
  const double next = p + 1 < segment_end ? SampleSeconds(p + 1, k)
                                          : segments_[s].seconds + static_cast<double>(SegmentEnd(s) -
                                                                                       segments_[s].first_record) *
                                                                       file_.GetRecordDuration();
  // With k=1 and 10 s records (0.1 Hz), from 3 s: p=0, next=10, 10-3 > 1, so the answer is start +
  // 9 s.
  if (next - seconds <= kSoon) return from;
  return start_ + (next - kSoon);  // a slow signal: the range a second before sample p's end holds it
}

double EDFReaderBase::SignalRate(int signal) const {
  // For example, 256 samples per 1 s record gives 256 Hz.
  return file_.GetSignal(signal).GetSamplesPerRecord() / file_.GetRecordDuration();
}

const float* EDFReaderBase::PhysicalSamples(int signal, int32_t r) {
  // The values are converted only when the record or signal changes, so consecutive windows inside
  // one record reuse them.
  if (r != physical_record_ || signal != physical_signal_) {
    if (!LoadRecord(r)) return nullptr;
    physical_.resize(static_cast<size_t>(record_->GetSamplesPerRecord(signal)));
    if (!record_->GetPhysicalSamples(signal, physical_.data())) return nullptr;
    physical_record_ = r;
    physical_signal_ = signal;
  }
  return physical_.data();
}

int EDFReaderBase::ReadTimeRange(cpHighTime& start, cpHighTime& end, ComplexArray& times, ComplexArray& values,
                                 int channel, int) {
  // -1 is never used as a signal: ReadSignalRange refuses a bad channel in AcceptsRange first.
  const int signal = channel >= 0 && channel < entry_count_ ? EntrySignal(channel) : -1;
  return ReadSignalRange(signal, start, end, channel, times, values);
}

int EDFReaderBase::ReadSignalRange(int signal, const cpHighTime& from, const cpHighTime& to, int channel,
                                   ComplexArray& times, ComplexArray& values) {
  times.Clear();
  values.Clear();
  if (!AcceptsRange(from, to, channel) || segments_.empty()) return -1;
  const int64_t k = file_.GetSignal(signal).GetSamplesPerRecord();
  if (k <= 0 || file_.GetRecordCount() <= 0) return 0;
  const int64_t first = SamplePosition(SecondsBetween(from, start_), k);
  const int64_t n =
      std::min<int64_t>(SamplePosition(SecondsBetween(to, start_), k) - first, std::numeric_limits<int>::max());
  if (n <= 0) return 0;
  times.Resize(static_cast<uint32_t>(n));
  values.Resize(static_cast<uint32_t>(n));
  complex_t* t = times.Data();
  complex_t* v = values.Data();
  if (!t || !v) return -1;
  const double d = file_.GetRecordDuration();
  int64_t stored = 0;
  // The first sample is split into its record and its offset j in that record; after the first
  // record, j restarts at 0.
  int64_t record = first / k;
  int64_t j = first % k;
  for (size_t s = SegmentOfRecord(record); stored < n; ++record, j = 0) {
    while (s + 1 < segments_.size() && segments_[s + 1].first_record <= record) ++s;
    // On failure the arrays are cleared so a caller never sees a partial window.
    const float* physical = PhysicalSamples(signal, static_cast<int32_t>(record));
    if (!physical) {
      times.Clear();
      values.Clear();
      return -1;
    }
    const Segment& segment = segments_[s];
    // Each sample's index within its segment over the rate.
    const int64_t base = (record - segment.first_record) * k;
    const int64_t take = std::min(k - j, n - stored);
    for (int64_t i = 0; i < take; ++i, ++stored) {
      v[stored] = {physical[j + i], 0.0};
      // For 10 samples per 1 s record and segment {5, 40.0}, sample 3 of record 7 gets 40 +
      // (20+3)·1/10 = 42.3 s.
      t[stored] = {segment.seconds + static_cast<double>(base + j + i) * d / static_cast<double>(k), 0.0};
    }
  }
  return static_cast<int>(stored);
}
