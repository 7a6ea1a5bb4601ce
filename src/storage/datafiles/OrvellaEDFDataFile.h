// The application's own experiment files: a "StartTime" stamp in every
// record and the channels "EEG1", "EEG2", "EMG", "Score" and optionally
// "BIO", offered as entries 0 to 4 in that order. Times come from the
// records' stamps; annotations from the annotation signal, labelled
// "EDF Annotations" (what the recorder writes) or "Annotations", whose onsets
// count from the start of their own record.
#pragma once

#include "storage/datafiles/EDFReaderBase.h"

class OrvellaEDFDataFile final : public EDFReaderBase {
 public:
  static constexpr int kEntries = 5;

  explicit OrvellaEDFDataFile(const wxString& path);
  ~OrvellaEDFDataFile() override = default;

  // False, and closed, for a file without the application's signals.
  bool Open(const wxString& path);
  void Close();

  // 1 for the EEG entries, 8 for EMG, 6 for Score, 2 for BIO.
  int GetEntryAttribute(int index) const override;
  wxString GetEntryName(int index) const override;
  // The entry whose name equals the name (no wildcards).
  int FindEntry(const wxString& name) const override;
  // Whether the file carries annotations.
  bool IsReady() const override { return has_annotations_; }
  // The annotations of the records from the one holding start to the first
  // whose stamp lies after end.
  int ReadEntry(const cpHighTime& start, const cpHighTime& end, ExperimentAnnotationArray& annotations,
                int channel) override;
  int ReadTimeRange(cpHighTime& start, cpHighTime& end, ComplexArray& times, ComplexArray& values, int channel,
                    int max_count) override;
  double GetSampleRate(int channel) const override;

 private:
  bool Stamp(int32_t r, int64_t* seconds);
  // The record holding `from` by the stamps, and the stamp of that record.
  bool FirstRecord(const cpHighTime& from, int32_t* r, int64_t* stamp);

  int entry_signals_[kEntries] = {-1, -1, -1, -1, -1};
  int start_time_signal_ = -1;
  int annotation_signal_ = -1;
  bool has_bio_ = false;
  bool has_annotations_ = false;
};
