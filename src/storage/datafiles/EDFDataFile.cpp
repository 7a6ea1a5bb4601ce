#include "storage/datafiles/EDFDataFile.h"

#include "core/util/Utf8String.h"
#include "storage/edf/ExperimentSignalSet.h"

EDFDataFile::EDFDataFile(const wxString& path) { Open(path); }

bool EDFDataFile::Open(const wxString& path) {
  signals_.clear();
  if (!OpenFile(path)) return false;
  for (int s = 0; s < file_.GetSignalCount(); ++s) {
    if (file_.GetSignal(s).GetLabel() != kAnnotationSignalLabel) signals_.push_back(s);
  }
  MakeEntries(static_cast<int>(signals_.size()));
  return true;
}

int EDFDataFile::GetEntryAttribute(int index) const {
  return index >= 0 && index < entry_count_ ? kSampledDataAttribute : 0;
}

wxString EDFDataFile::GetEntryName(int index) const {
  return index >= 0 && index < entry_count_
             ? jex::utf8::ToWx(file_.GetSignal(signals_[static_cast<size_t>(index)]).GetLabel())
             : wxString();
}

int EDFDataFile::FindEntry(const wxString& mask) const {
  for (int e = 0; e < entry_count_; ++e) {
    if (GetEntryName(e).Matches(mask)) return e;
  }
  return -1;
}

double EDFDataFile::GetSampleRate(int channel) const {
  return channel >= 0 && channel < entry_count_ ? SignalRate(signals_[static_cast<size_t>(channel)]) : 0.0;
}
