/*
 * Holds one data record as a flat array of int16 samples, with each signal's starting offset in
 * that array and the signal headers that convert digital values to physical ones. The layout
 * constructor accepts offsets only when every signal's span lies inside the count; otherwise the
 * record keeps its zeroed samples but has no signals, so every per-signal accessor fails. Each
 * accessor passes HasSignal or HasSample before it touches SignalStart, which itself checks
 * nothing.
 */
#include "storage/edf/EDFDataRecord.h"

#include <algorithm>

// A negative count becomes 0. A null pointer leaves the vector empty while count_ stays as given,
// so HasSamples is false and every signal accessor refuses.
EDFDataRecord::EDFDataRecord(const int16_t* samples, int32_t count) : count_(std::max(count, 0)) {
  if (samples && count_ > 0) samples_.assign(samples, samples + count_);
}

EDFDataRecord::EDFDataRecord(int32_t count) : count_(std::max(count, 0)) {
  samples_.assign(static_cast<size_t>(count_), 0);
}

EDFDataRecord::EDFDataRecord(const EDFSignalArray& signals, const EDFOffsetArray& offsets, int32_t count)
    : EDFDataRecord(count) {
  // Keep only a layout that lies within the samples.
  if (signals.size() != offsets.size()) return;
  for (size_t i = 0; i < signals.size(); ++i) {
    // The sum is taken in 64 bits so it cannot overflow: offset 100 with 50 samples per record and
    // a count of 120 gives 150 > 120, so the layout is dropped.
    if (offsets[i] < 0 || static_cast<int64_t>(offsets[i]) + signals[i].GetSamplesPerRecord() > count_) return;
  }
  signals_ = signals;
  offsets_ = offsets;
}

// The HasSamples check keeps SignalStart from pointing into an empty vector.
bool EDFDataRecord::HasSignal(int i) const { return HasSamples() && i >= 0 && i < static_cast<int>(signals_.size()); }

bool EDFDataRecord::HasSample(int i, int j) const {
  return HasSignal(i) && j >= 0 && j < signals_[static_cast<size_t>(i)].GetSamplesPerRecord();
}

int EDFDataRecord::GetSamplesPerRecord(int i) const {
  return (i >= 0 && i < static_cast<int>(signals_.size())) ? signals_[static_cast<size_t>(i)].GetSamplesPerRecord() : 0;
}

int16_t EDFDataRecord::GetDigital(int i, int j) const { return HasSample(i, j) ? SignalStart(i)[j] : 0; }

bool EDFDataRecord::SetDigital(int i, int j, int16_t value) {
  if (!HasSample(i, j)) return false;
  SignalStart(i)[j] = value;
  return true;
}

bool EDFDataRecord::GetSignalSamples(int i, int16_t* out) const {
  if (!HasSignal(i) || !out) return false;
  // Exactly samples-per-record values are copied, so out must have room for that many.
  std::copy_n(SignalStart(i), GetSamplesPerRecord(i), out);
  return true;
}

bool EDFDataRecord::SetSignalSamples(int i, const int16_t* in) {
  if (!HasSignal(i) || !in) return false;
  std::copy_n(in, GetSamplesPerRecord(i), SignalStart(i));
  return true;
}

float EDFDataRecord::GetPhysical(int i, int j) const {
  return HasSample(i, j) ? signals_[static_cast<size_t>(i)].ToPhysical(SignalStart(i)[j]) : 0.0f;
}

bool EDFDataRecord::SetPhysical(int i, int j, double value) {
  if (!HasSample(i, j)) return false;
  SignalStart(i)[j] = signals_[static_cast<size_t>(i)].ToDigital(value);
  return true;
}

bool EDFDataRecord::SetPhysicalSamples(int i, const double* in, int count) {
  // A count of 0 is allowed even with a null pointer; a count below samples per record converts
  // only that many values and leaves the rest as they were.
  if (!HasSignal(i) || count < 0 || count > GetSamplesPerRecord(i) || (count > 0 && !in)) return false;
  signals_[static_cast<size_t>(i)].ToDigital(in, count, SignalStart(i));
  return true;
}

bool EDFDataRecord::GetPhysicalSamples(int i, float* out) const {
  if (!HasSignal(i) || !out) return false;
  const EDFSignal& signal = signals_[static_cast<size_t>(i)];
  const int16_t* samples = SignalStart(i);
  for (int j = 0; j < signal.GetSamplesPerRecord(); ++j) out[j] = signal.ToPhysical(samples[j]);
  return true;
}

char* EDFDataRecord::GetSignalBytes(int i) { return HasSignal(i) ? reinterpret_cast<char*>(SignalStart(i)) : nullptr; }

const char* EDFDataRecord::GetSignalBytes(int i) const {
  return HasSignal(i) ? reinterpret_cast<const char*>(SignalStart(i)) : nullptr;
}

bool EDFDataRecord::ReadAnnotations(int i, edf_annotation_list_t* list) const {
  if (!HasSignal(i) || !list) return false;
  // Each sample is 2 bytes, so the TAL text is twice the sample count, for example 30 samples give
  // 60 bytes.
  edf_tal_parse(2 * GetSamplesPerRecord(i), list, GetSignalBytes(i));
  return true;
}

int32_t EDFDataRecord::WriteAnnotations(int i, const edf_annotation_list_t* list, bool later_record,
                                        float record_onset) {
  if (!HasSignal(i) || !list) return -1;
  // The result of edf_tal_write is returned as is.
  return edf_tal_write(GetSignalBytes(i), 2 * GetSamplesPerRecord(i), list, later_record, record_onset);
}

bool EDFDataRecord::ClearSignal(int i) {
  if (!HasSignal(i)) return false;
  std::fill_n(SignalStart(i), GetSamplesPerRecord(i), 0);
  return true;
}

// Only the samples are zeroed; the signal headers and offsets stay.
void EDFDataRecord::Clear() { std::fill(samples_.begin(), samples_.end(), 0); }
