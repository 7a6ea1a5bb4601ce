// Any EDF or EDF+ file, one entry per signal, opened read-only. Times are
// uniform from the header's start: a range reaching before the start or past
// the end of the recording is refused.
#pragma once

#include "storage/datafiles/EDFReaderBase.h"

class EDFDataFile final : public EDFReaderBase {
 public:
  explicit EDFDataFile(const wxString& path);
  ~EDFDataFile() override = default;

  bool Open(const wxString& path);
  void Close() { CloseFile(); }

  // 1 for every signal.
  int GetEntryAttribute(int index) const override;
  // The signal's label without trailing blanks.
  wxString GetEntryName(int index) const override;
  // The first signal whose label matches the mask.
  int FindEntry(const wxString& mask) const override { return file_.FindSignal(mask); }
  bool IsReady() const override { return false; }
  int ReadEntry(const cpHighTime&, const cpHighTime&, ExperimentAnnotationArray&, int) override { return -1; }
  int ReadTimeRange(cpHighTime& start, cpHighTime& end, ComplexArray& times, ComplexArray& values, int channel,
                    int max_count) override;
  double GetSampleRate(int channel) const override;
};
