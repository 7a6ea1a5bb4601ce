// One EDF data record in memory: the samples of every signal of the record,
// each signal's place in it and its header.
//
// Records made by EDFFile::MakeRecord or NewRecord carry copies of the file's
// signal headers, so they stay usable after the file is closed. Every
// accessor checks its signal index i and sample index j; a bad index reads 0
// and writes nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "storage/edf/EDFSignal.h"
#include "storage/edf/edf_annotations.h"

class EDFDataRecord {
 public:
  EDFDataRecord() = default;
  // A record holding its own copy of count samples (none when samples is null).
  EDFDataRecord(const int16_t* samples, int32_t count);
  // count samples, all 0.
  explicit EDFDataRecord(int32_t count);
  // The layout of a file: signal headers, each signal's first sample, zeros.
  EDFDataRecord(const EDFSignalArray& signals, const EDFOffsetArray& offsets, int32_t count);

  bool HasSamples() const { return !samples_.empty(); }
  int32_t GetCount() const { return count_; }
  const int16_t* GetSamples() const { return samples_.empty() ? nullptr : samples_.data(); }
  int16_t* GetSamples() { return samples_.empty() ? nullptr : samples_.data(); }
  int GetSignalCount() const { return static_cast<int>(signals_.size()); }
  const EDFSignalArray& GetSignals() const { return signals_; }
  const EDFOffsetArray& GetOffsets() const { return offsets_; }
  // Samples per record of signal i (0 for a bad index).
  int GetSamplesPerRecord(int i) const;

  int16_t GetDigital(int i, int j) const;
  bool SetDigital(int i, int j, int16_t value);
  // All samples of signal i, out of or into the record.
  bool GetSignalSamples(int i, int16_t* out) const;
  bool SetSignalSamples(int i, const int16_t* in);

  // Through the signal's scale; SetPhysical rounds to the nearest digital
  // step and holds the value within the signal's digital range.
  float GetPhysical(int i, int j) const;
  bool SetPhysical(int i, int j, double value);
  // The first count samples of signal i from physical values, in one pass;
  // false (and nothing changed) when count is negative or above the
  // signal's samples per record.
  bool SetPhysicalSamples(int i, const double* in, int count);
  bool GetPhysicalSamples(int i, float* out) const;

  // The samples of signal i as 2 x samples-per-record bytes of TAL text.
  char* GetSignalBytes(int i);
  const char* GetSignalBytes(int i) const;

  // Parses the TALs of signal i into the list (false for a bad index).
  bool ReadAnnotations(int i, edf_annotation_list_t* list) const;
  // Writes the list as TALs into signal i; returns how many annotations fit
  // (the rest belong in the next record), -1 for a bad index or no list.
  int32_t WriteAnnotations(int i, const edf_annotation_list_t* list, bool later_record = true,
                           float record_onset = 0.0f);

  bool ClearSignal(int i);
  void Clear();

 private:
  bool HasSignal(int i) const;
  bool HasSample(int i, int j) const;
  int16_t* SignalStart(int i) { return samples_.data() + offsets_[static_cast<size_t>(i)]; }
  const int16_t* SignalStart(int i) const { return samples_.data() + offsets_[static_cast<size_t>(i)]; }

  std::vector<int16_t> samples_;
  int32_t count_ = 0;
  EDFOffsetArray offsets_;
  EDFSignalArray signals_;
};
