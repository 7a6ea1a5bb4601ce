// Any EDF or EDF+ file, one entry per signal with samples, opened read-only:
// an "EDF Annotations" signal holds annotation text, not samples, and gets
// no entry (the entries after it keep the signals' order). Times are uniform
// from the header's start: a range reaching before the start or past the
// end of the recording is refused.
#pragma once

#include <string>
#include <vector>

#include "storage/datafiles/EDFReaderBase.h"

class EDFDataFile final : public EDFReaderBase {
 public:
  explicit EDFDataFile(const std::string& path);
  ~EDFDataFile() override = default;

  bool Open(const std::string& path);
  void Close() { CloseFile(); }

  // 1 for every entry.
  int GetEntryAttribute(int index) const override;
  // The signal's label without trailing blanks.
  std::string GetEntryName(int index) const override;
  // The first entry whose label matches the mask.
  int FindEntry(const std::string& mask) const override;
  bool IsReady() const override { return false; }
  int ReadEntry(const cpHighTime&, const cpHighTime&, ExperimentAnnotationArray&, int) override { return -1; }
  double GetSampleRate(int channel) const override;

 private:
  int EntrySignal(int entry) const override { return signals_[static_cast<size_t>(entry)]; }

  // The signal of each entry.
  std::vector<int> signals_;
};
