#include "storage/datafiles/EDFReaderBase.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/util/PosixFile.h"

int64_t FloorSamples(double x) {
  const double floored = std::floor(x + 1e-6);
  if (!(floored > -9e18)) return std::numeric_limits<int64_t>::min() / 2;  // NaN too
  if (floored > 9e18) return std::numeric_limits<int64_t>::max() / 2;
  return static_cast<int64_t>(floored);
}

DataFileInterface* EDFReaderBase::GetEntry(int index) {
  if (index < 0 || index >= entry_count_ || index >= static_cast<int>(proxies_.size())) return nullptr;
  return &proxies_[static_cast<size_t>(index)];
}

bool EDFReaderBase::Refuse(const wxString& why) {
  error_ = why;
  CloseFile();
  return false;
}

bool EDFReaderBase::OpenFile(const wxString& path) {
  CloseFile();
  error_.clear();
  if (!file_.Open(path, false)) {
    error_ = file_.GetLastError().empty() ? wxString("no file name was given") : file_.GetLastError();
    return false;
  }
  start_ = end_ = cpHighTime(file_.GetStartTime(), 0.0);
  return true;
}

void EDFReaderBase::CloseFile() {
  file_.Close();
  record_.reset();
  record_index_ = physical_record_ = -1;
  ahead_count_ = 0;
  entry_count_ = 0;
  proxies_.clear();
}

void EDFReaderBase::MakeEntries(int count) {
  proxies_.clear();
  proxies_.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) proxies_.emplace_back(this, i);
  entry_count_ = count;
}

bool EDFReaderBase::LoadRecord(int32_t r) {
  if (r == record_index_) return true;
  record_index_ = physical_record_ = -1;
  const edf_file_t* file = file_.GetFileRecord();
  if (!file || r < 0 || r >= file->record_count) {
    error_ = wxString::Format("record %d is not in the file", r);
    return false;
  }
  // Made at the first read: only a file that holds a record pays for its buffer.
  if (!record_) record_ = file_.NewRecord();
  const size_t record_samples = static_cast<size_t>(file->record_size);
  const int32_t fit = static_cast<int32_t>(kReadAheadBytes / (2 * record_samples));
  if (fit <= 1) {
    // Records larger than the read-ahead are read one by one.
    if (!file_.ReadRecord(r, *record_)) {
      error_ = file_.GetLastError();
      return false;
    }
  } else {
    if (r < ahead_first_ || r >= ahead_first_ + ahead_count_) {
      const int32_t count = std::min(fit, file->record_count - r);
      ahead_.resize(record_samples * static_cast<size_t>(count));
      int code = 0;
      if (!jex::posix_file::ReadAllAt(file->descriptor, ahead_.data(), 2 * ahead_.size(),
                                      edf_file_record_offset(file, r), &code)) {
        ahead_count_ = 0;
        error_ = wxString::FromUTF8(
            jex::posix_file::DescribeFailure(("cannot read record " + std::to_string(r)).c_str(), code));
        return false;
      }
      ahead_first_ = r;
      ahead_count_ = count;
    }
    std::copy_n(ahead_.data() + record_samples * static_cast<size_t>(r - ahead_first_), record_samples,
                record_->GetSamples());
  }
  record_index_ = r;
  return true;
}

bool EDFReaderBase::AcceptsRange(const cpHighTime& from, const cpHighTime& to, int channel) const {
  return file_.IsOpen() && !(to < from) && !(from < start_) && !(to > end_) && channel >= 0 && channel < entry_count_;
}

double EDFReaderBase::SignalRate(int signal) const {
  return file_.GetSignal(signal).GetSamplesPerRecord() / static_cast<double>(file_.GetRecordDuration());
}

const float* EDFReaderBase::PhysicalSamples(int signal, int32_t r) {
  if (r != physical_record_ || signal != physical_signal_) {
    if (!LoadRecord(r)) return nullptr;
    physical_.resize(static_cast<size_t>(record_->GetSamplesPerRecord(signal)));
    if (!record_->GetPhysicalSamples(signal, physical_.data())) return nullptr;
    physical_record_ = r;
    physical_signal_ = signal;
  }
  return physical_.data();
}

int EDFReaderBase::Collect(int signal, int32_t r, int64_t first, int64_t n, double offset, ComplexArray& times,
                           ComplexArray& values) {
  times.Clear();
  values.Clear();
  const int64_t k = file_.GetSignal(signal).GetSamplesPerRecord();
  const int64_t count = file_.GetRecordCount();
  if (k <= 0) return 0;
  first = std::max<int64_t>(first, 0);
  int64_t record = std::max<int64_t>(r, 0) + first / k;
  first %= k;
  // No more than the file holds from there (and than a count can say).
  n = std::min({n, (count - record) * k - first, int64_t{std::numeric_limits<int>::max()}});
  if (n <= 0) return 0;
  times.Resize(static_cast<uint32_t>(n));
  values.Resize(static_cast<uint32_t>(n));
  complex_t* t = times.Data();
  complex_t* v = values.Data();
  const double period = file_.GetRecordDuration() / static_cast<double>(k);
  int64_t stored = 0;
  for (; t && v && record < count && stored < n; ++record, first = 0) {
    const float* physical = PhysicalSamples(signal, static_cast<int32_t>(record));
    if (!physical) break;
    const int64_t take = std::min(k - first, n - stored);
    for (int64_t j = 0; j < take; ++j, ++stored) {
      v[stored] = {physical[first + j], 0.0};
      t[stored] = {offset + static_cast<double>(stored) * period, 0.0};
    }
  }
  if (stored < n) {
    times.Clear();
    values.Clear();
    return -1;
  }
  return static_cast<int>(stored);
}
