/*
 * Exposes each sample-carrying signal of an EDF file as one entry, in signal order, through the
 * index map signals_. Open rebuilds that map after OpenFile succeeds and then makes one proxy per
 * entry. Each lookup checks the index against entry_count_, which CloseFile resets to 0, so after
 * a failed open names come back empty and attributes and rates come back 0.
 */
#include "storage/datafiles/EDFDataFile.h"

#include "core/util/Utf8String.h"
#include "storage/edf/ExperimentSignalSet.h"

EDFDataFile::EDFDataFile(const std::string& path) { Open(path); }

bool EDFDataFile::Open(const std::string& path) {
  signals_.clear();
  if (!OpenFile(path)) return false;
  for (int s = 0; s < file_.GetSignalCount(); ++s) {
    // Skipping the annotation signal shifts the later entries: with signals A, annotations, B,
    // entry 1 reads signal 2.
    if (file_.GetSignal(s).GetLabel() != kAnnotationSignalLabel) signals_.push_back(s);
  }
  MakeEntries(static_cast<int>(signals_.size()));
  return true;
}

int EDFDataFile::GetEntryAttribute(int index) const {
  return index >= 0 && index < entry_count_ ? kSampledDataAttribute : 0;
}

std::string EDFDataFile::GetEntryName(int index) const {
  return index >= 0 && index < entry_count_ ? file_.GetSignal(signals_[static_cast<size_t>(index)]).GetLabel()
                                            : std::string();
}

int EDFDataFile::FindEntry(const std::string& mask) const {
  for (int e = 0; e < entry_count_; ++e) {
    // Labels are tried in entry order, so the lowest matching entry wins.
    if (jex::utf8::Matches(GetEntryName(e), mask)) return e;
  }
  return -1;
}

double EDFDataFile::GetSampleRate(int channel) const {
  return channel >= 0 && channel < entry_count_ ? SignalRate(signals_[static_cast<size_t>(channel)]) : 0.0;
}
