// The application's own experiment files: a "StartTime" stamp in every
// record and the channels "EEG1", "EEG2", "EMG", "Score" and optionally
// "BIO", offered as entries 0 to 4 in that order. Annotations come from the
// annotation signal, labelled "EDF Annotations" (what the recorder writes) or
// "Annotations", whose onsets count from the start of their own record.
//
// Times come from the records' stamps (whole seconds), read once at the
// open: a record continues its predecessor unless its stamp lies more than
// 1 s after the predecessor's stamp plus the record duration, when a pause
// (the recording was stopped) lies between them and the record starts at
// its stamp. A stamp more than 1 s before that (the computer's clock was set
// back) still continues its predecessor, so times never go back or repeat;
// GetNotice then says so. A stamp that is no time continues too.
#pragma once

#include <functional>
#include <string>

#include "storage/datafiles/EDFReaderBase.h"

class OrvellaEDFDataFile final : public EDFReaderBase {
 public:
  static constexpr int kEntries = 5;

  explicit OrvellaEDFDataFile(const std::string& path);
  ~OrvellaEDFDataFile() override = default;

  // False, and closed, for a file without the application's signals.
  bool Open(const std::string& path);
  void Close();

  // 1 for the EEG entries, 8 for EMG, 6 for Score, 2 for BIO.
  int GetEntryAttribute(int index) const override;
  std::string GetEntryName(int index) const override;
  // The entry whose name equals the name (no wildcards).
  int FindEntry(const std::string& name) const override;
  // Whether the file carries annotations.
  bool IsReady() const override { return has_annotations_; }
  // The annotations of the records from the one holding start to the first
  // that starts after end, at their records' times.
  int ReadEntry(const cpHighTime& start, const cpHighTime& end, ExperimentAnnotationArray& annotations,
                int channel) override;
  double GetSampleRate(int channel) const override;

 private:
  int EntrySignal(int entry) const override { return entry_signals_[entry]; }
  // Calls `take` with every record's stamp in order; false when the file
  // cannot be read.
  bool ReadStamps(const std::function<void(int32_t, int64_t)>& take);
  // The segments from the stamps; false when the first stamp is no time.
  bool MakeSegments();

  int entry_signals_[kEntries] = {-1, -1, -1, -1, -1};
  int start_time_signal_ = -1;
  int annotation_signal_ = -1;
  bool has_bio_ = false;
  bool has_annotations_ = false;
};
