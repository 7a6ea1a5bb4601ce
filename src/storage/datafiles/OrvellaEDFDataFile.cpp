#include "storage/datafiles/OrvellaEDFDataFile.h"

#include <algorithm>
#include <cmath>

#include "storage/edf/ExperimentSignalSet.h"

namespace {

const char* const kEntryNames[OrvellaEDFDataFile::kEntries] = {"EEG1", "EEG2", "EMG", "Score", "BIO"};
constexpr int kEntryAttributes[OrvellaEDFDataFile::kEntries] = {1, 1, 8, 6, 2};
// Annotation onsets and durations count seconds within a recording.
constexpr double kLatestAnnotation = 1e9;

}  // namespace

OrvellaEDFDataFile::OrvellaEDFDataFile(const wxString& path) { Open(path); }

void OrvellaEDFDataFile::Close() {
  CloseFile();
  has_bio_ = has_annotations_ = false;
  start_time_signal_ = annotation_signal_ = -1;
}

bool OrvellaEDFDataFile::Open(const wxString& path) {
  Close();
  if (!OpenFile(path)) return false;
  for (const char* label : {"Score", "EEG1", "EEG2", "EMG", kStartTimeSignalLabel}) {
    if (file_.FindSignal(label) < 0) {
      return Refuse(wxString("it is not a recording of this application: it has no \"") + label + "\" signal");
    }
  }
  start_time_signal_ = file_.FindSignal(kStartTimeSignalLabel);
  if (file_.GetSignal(start_time_signal_).GetSamplesPerRecord() != kStartTimeSamples) {
    return Refuse("its \"StartTime\" signal does not hold a time stamp");
  }
  for (int e = 0; e < kEntries; ++e) entry_signals_[e] = file_.FindSignal(kEntryNames[e]);
  has_bio_ = entry_signals_[4] >= 0;
  annotation_signal_ = file_.FindSignal(kAnnotationSignalLabel);
  if (annotation_signal_ < 0) annotation_signal_ = file_.FindSignal("Annotations");
  has_annotations_ = annotation_signal_ >= 0;

  // From the first record's stamp to the end of the last record.
  if (file_.GetRecordCount() > 0) {
    int64_t first = 0, last = 0;
    if (!Stamp(0, &first) || !Stamp(file_.GetRecordCount() - 1, &last)) return Refuse(error_);
    start_ = cpHighTime(first, 0.0);
    end_ = cpHighTime(static_cast<int64_t>(std::floor(static_cast<double>(last) + file_.GetRecordDuration())), 0.0);
  }
  MakeEntries(has_bio_ ? 5 : 4);
  return true;
}

bool OrvellaEDFDataFile::Stamp(int32_t r, int64_t* seconds) {
  if (!LoadRecord(r)) return false;
  if (!GetRecordStartStamp(*record_, start_time_signal_, seconds) || !IsUsableTime(cpHighTime(*seconds, 0.0))) {
    error_ = wxString::Format("the time stamp of record %d is not a time", r);
    return false;
  }
  return true;
}

bool OrvellaEDFDataFile::FirstRecord(const cpHighTime& from, int32_t* r, int64_t* stamp) {
  const int64_t guess = FloorSamples(SecondsBetween(from, start_) / file_.GetRecordDuration());
  *r = static_cast<int32_t>(std::clamp<int64_t>(guess, 0, file_.GetRecordCount() - 1));
  if (!Stamp(*r, stamp)) return false;
  while (cpHighTime(*stamp, 0.0) > from && *r > 0) {
    if (!Stamp(--*r, stamp)) return false;
  }
  return true;
}

int OrvellaEDFDataFile::GetEntryAttribute(int index) const {
  if (index < 0 || index >= kEntries || (index == 4 && !has_bio_)) return 0;
  return kEntryAttributes[index];
}

wxString OrvellaEDFDataFile::GetEntryName(int index) const {
  return index >= 0 && index < kEntries ? wxString(kEntryNames[index]) : wxString();
}

int OrvellaEDFDataFile::FindEntry(const wxString& name) const {
  for (int e = 0; e < kEntries; ++e) {
    if (name == kEntryNames[e]) return e;
  }
  return -1;
}

double OrvellaEDFDataFile::GetSampleRate(int channel) const {
  return channel >= 0 && channel < entry_count_ ? SignalRate(entry_signals_[channel]) : 0.0;
}

int OrvellaEDFDataFile::ReadTimeRange(cpHighTime& start, cpHighTime& end, ComplexArray& times, ComplexArray& values,
                                      int channel, int) {
  int32_t r = 0;
  int64_t stamp = 0;
  if (!AcceptsRange(start, end, channel) || file_.GetRecordCount() == 0 || !FirstRecord(start, &r, &stamp)) {
    times.Clear();
    values.Clear();
    return -1;
  }
  const int signal = entry_signals_[channel];
  const double d = file_.GetRecordDuration();
  const double k = file_.GetSignal(signal).GetSamplesPerRecord();
  const int64_t first = FloorSamples(k * SecondsBetween(start, cpHighTime(stamp, 0.0)) / d);
  const int64_t n = FloorSamples(k / d * SecondsBetween(end, start));
  return Collect(signal, r, first, n, SecondsBetween(start, start_), times, values);
}

int OrvellaEDFDataFile::ReadEntry(const cpHighTime& start, const cpHighTime& end,
                                  ExperimentAnnotationArray& annotations, int) {
  int32_t r = 0;
  int64_t stamp = 0;
  if (!has_annotations_ || end < start || start < start_ || end > end_ || file_.GetRecordCount() == 0 ||
      !FirstRecord(start, &r, &stamp)) {
    return -1;
  }
  const int32_t id = NextExperimentAnnotationId();
  edf_annotation_list_t list;
  for (; r < file_.GetRecordCount(); ++r) {
    if (!Stamp(r, &stamp) || !record_->ReadAnnotations(annotation_signal_, &list)) return -1;
    const cpHighTime record_start(stamp, 0.0);
    for (size_t a = 0; a < static_cast<size_t>(list.count); ++a) {
      // Time-keeping entries carry no text; times beyond a recording's reach are not times.
      const double onset = list.onsets[a], duration = list.durations[a];
      if (list.texts[a].empty() || !(std::fabs(onset) < kLatestAnnotation) ||
          !(std::fabs(duration) < kLatestAnnotation)) {
        continue;
      }
      wxString text = wxString::FromUTF8(list.texts[a]);
      if (text.empty()) text = wxString(list.texts[a].c_str(), wxConvISO8859_1);
      const cpHighTime at = record_start + onset;
      annotations.emplace_back(-1, text, id, at, at + duration);
    }
    if (record_start > end) break;
  }
  return static_cast<int>(annotations.size());
}
