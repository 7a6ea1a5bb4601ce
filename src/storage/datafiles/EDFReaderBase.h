// What the two EDF readers share: the file opened read-only, one record
// buffer (made at the first read; a record is read once however many
// windows fall into it, and consecutive records come from one read), one
// channel proxy per entry, and the time-range read from a record and a first
// sample on.
#pragma once

#include <memory>
#include <vector>

#include "storage/datafiles/DataFileInterface.h"
#include "storage/datafiles/LinearDataFileChannelProxy.h"
#include "storage/edf/EDFFile.h"

class EDFReaderBase : public LinearDataFileInterface {
 public:
  EDFReaderBase(const EDFReaderBase&) = delete;
  EDFReaderBase& operator=(const EDFReaderBase&) = delete;

  bool IsOpen() const { return file_.IsOpen(); }

  int GetType(int) const override { return kDataFileLinear; }
  DataFileInterface* GetEntry(int index) override;
  int GetEntryCount() const override { return entry_count_; }
  cpHighTime GetStartTime() const override { return start_; }
  cpHighTime GetEndTime() const override { return end_; }
  bool Query(int) const override { return false; }
  wxString GetLastError() const override { return error_; }
  int AppendSample(const cpHighTime&, double, int) override { return -1; }

 protected:
  EDFReaderBase() = default;
  ~EDFReaderBase() override = default;

  // Opens the file read-only; the caller then sets the entries (MakeEntries)
  // and the times.
  bool OpenFile(const wxString& path);
  void CloseFile();
  void MakeEntries(int count);
  bool Refuse(const wxString& why);

  // Reads record r into the buffer unless it holds it already.
  bool LoadRecord(int32_t r);
  // Whether a range may be read: open, in order, within the recording, and
  // a channel that exists.
  bool AcceptsRange(const cpHighTime& from, const cpHighTime& to, int channel) const;
  // Stores up to n samples of the signal from sample `first` of record r on,
  // times uniformly from `offset` seconds at the signal's sample period.
  // Returns the count, or -1 when a record cannot be read.
  int Collect(int signal, int32_t r, int64_t first, int64_t n, double offset, ComplexArray& times,
              ComplexArray& values);
  double SignalRate(int signal) const;
  // The physical values of a signal in record r (kept for the next window).
  const float* PhysicalSamples(int signal, int32_t r);

  EDFFile file_;
  std::unique_ptr<EDFDataRecord> record_;
  int32_t record_index_ = -1;
  int entry_count_ = 0;
  cpHighTime start_;
  cpHighTime end_;
  wxString error_;

 private:
  // Consecutive records are read 256 KiB at a time.
  static constexpr size_t kReadAheadBytes = 256 * 1024;

  std::vector<LinearDataFileChannelProxy> proxies_;
  std::vector<int16_t> ahead_;  // records ahead_first_ .. ahead_first_ + ahead_count_ - 1
  int32_t ahead_first_ = 0;
  int32_t ahead_count_ = 0;
  std::vector<float> physical_;
  int32_t physical_record_ = -1;
  int physical_signal_ = -1;
};

// floor and truncation of the reads' sample arithmetic, forgiving the last
// bits of rounding (799.9999999 samples are 800).
int64_t FloorSamples(double x);
