#include "storage/datafiles/EDFDataFile.h"

EDFDataFile::EDFDataFile(const wxString& path) { Open(path); }

bool EDFDataFile::Open(const wxString& path) {
  if (!OpenFile(path)) return false;
  MakeEntries(file_.GetSignalCount());
  end_ = start_ + static_cast<double>(file_.GetRecordDuration()) * file_.GetRecordCount();
  return true;
}

int EDFDataFile::GetEntryAttribute(int index) const {
  return index >= 0 && index < entry_count_ ? kSampledDataAttribute : 0;
}

wxString EDFDataFile::GetEntryName(int index) const {
  return index >= 0 && index < entry_count_ ? file_.GetSignal(index).GetLabel() : wxString();
}

double EDFDataFile::GetSampleRate(int channel) const {
  return channel >= 0 && channel < entry_count_ ? SignalRate(channel) : 0.0;
}

int EDFDataFile::ReadTimeRange(cpHighTime& start, cpHighTime& end, ComplexArray& times, ComplexArray& values,
                               int channel, int) {
  if (!AcceptsRange(start, end, channel)) {
    times.Clear();
    values.Clear();
    return -1;
  }
  const double d = file_.GetRecordDuration();
  const double k = file_.GetSignal(channel).GetSamplesPerRecord();
  const double offset = SecondsBetween(start, start_);
  const int64_t r = FloorSamples(offset / d);
  const int64_t first = FloorSamples(k * (offset - static_cast<double>(r) * d) / d);
  const int64_t n = FloorSamples(k / d * SecondsBetween(end, start));
  return Collect(channel, static_cast<int32_t>(std::min<int64_t>(r, file_.GetRecordCount())), first, n, offset, times,
                 values);
}
