#include "storage/datafiles/EDFReaderBase.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
  record_index_ = -1;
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
  record_index_ = -1;
  // Made at the first read: only a file that holds a record pays for its buffer.
  if (!record_ && r >= 0 && r < file_.GetRecordCount()) record_ = file_.NewRecord();
  if (!record_ || !file_.ReadRecord(r, *record_)) {
    error_ = file_.GetLastError();
    return false;
  }
  record_index_ = r;
  return true;
}

bool EDFReaderBase::AcceptsRange(const cpHighTime& from, const cpHighTime& to, int channel) const {
  return file_.IsOpen() && !(to < from) && !(from < start_) && !(to > end_) && channel >= 0 &&
         channel < entry_count_;
}

double EDFReaderBase::SignalRate(int signal) const {
  return file_.GetSignal(signal).GetSamplesPerRecord() / static_cast<double>(file_.GetRecordDuration());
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
  times.GetStore().reserve(static_cast<uint32_t>(n));
  values.GetStore().reserve(static_cast<uint32_t>(n));
  const double period = file_.GetRecordDuration() / static_cast<double>(k);
  int64_t stored = 0;
  for (; record < count && stored < n; ++record, first = 0) {
    if (!LoadRecord(static_cast<int32_t>(record))) {
      times.Clear();
      values.Clear();
      return -1;
    }
    for (int64_t j = first; j < k && stored < n; ++j, ++stored) {
      values.Append({record_->GetPhysical(signal, static_cast<int>(j)), 0.0});
      times.Append({offset + static_cast<double>(stored) * period, 0.0});
    }
  }
  return static_cast<int>(stored);
}
