// What the two EDF readers share: the file opened read-only, one record
// buffer (made at the first read; a record is read once however many
// windows fall into it, and consecutive records come from one read), one
// channel proxy per entry, and the time-range read.
//
// The recording is a list of segments, runs of records that each continue
// their predecessor; a pause lies between two segments. A plain EDF file is
// one segment. Sample p of a signal with k samples per record is sample
// p mod k of record p div k; its time is its segment's start plus its index
// within the segment over the rate. A time range [from, to) holds the
// samples from the position of `from` up to that of `to`, the position of a
// time being the number of samples before it, so adjacent windows neither
// drop nor repeat a sample and a window inside a pause holds none.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "storage/datafiles/DataFileInterface.h"
#include "storage/datafiles/LinearDataFileChannelProxy.h"
#include "storage/edf/EDFFile.h"

class EDFReaderBase : public LinearDataFileInterface {
 public:
  EDFReaderBase(const EDFReaderBase&) = delete;
  EDFReaderBase& operator=(const EDFReaderBase&) = delete;

  bool IsOpen() const { return file_.IsOpen(); }
  // The file's header (records, their duration, the signals).
  const EDFFile& GetEDFFile() const { return file_; }

  int GetType(int) const override { return kDataFileLinear; }
  DataFileInterface* GetEntry(int index) override;
  int GetEntryCount() const override { return entry_count_; }
  cpHighTime GetStartTime() const override { return start_; }
  cpHighTime GetEndTime() const override { return end_; }
  bool Query(int) const override { return false; }
  std::string GetLastError() const override { return error_; }
  std::string GetNotice() const override { return notice_; }
  int AppendSample(const cpHighTime&, double, int) override { return -1; }
  // The samples of the entry whose times lie in [from, to).
  int ReadTimeRange(cpHighTime& start, cpHighTime& end, ComplexArray& times, ComplexArray& values, int channel,
                    int max_count) override;
  // `from`, when a range from it holds a sample within a second; else
  // where one would (after a pause: where the samples go on; for a signal
  // slower than 1 Hz: a second before the next sample's slot ends), or the
  // end time when no sample follows. Never before `from`.
  cpHighTime NextSampleTime(const cpHighTime& from, int channel) override;

  // The records taken from the file since it was opened (time stamps read
  // at the open included): the work its reads have cost.
  int64_t GetRecordsRead() const { return records_read_; }

 protected:
  // Records first_record on start `seconds` after the start time, each
  // continuing its predecessor, up to the next segment's first record.
  struct Segment {
    int32_t first_record;
    double seconds;
  };

  EDFReaderBase() = default;
  ~EDFReaderBase() override = default;

  // Opens the file read-only as one segment from the header's start time;
  // the caller then sets the entries (MakeEntries) and may replace the
  // segments and the times.
  bool OpenFile(const std::string& path);
  void CloseFile();
  void MakeEntries(int count);
  bool Refuse(const std::string& why);

  // The signal an entry reads.
  virtual int EntrySignal(int entry) const = 0;
  // Reads record r into the buffer unless it holds it already.
  bool LoadRecord(int32_t r);
  // The record holding the time `seconds` after the start (the last one
  // starting at or before it), and the seconds at which it starts.
  int32_t RecordAt(double seconds, double* record_seconds) const;
  double RecordSeconds(int32_t r) const;
  // Seconds from the start time to the end of the last record.
  double RecordedSeconds() const;
  double SignalRate(int signal) const;
  // The physical values of a signal in record r (kept for the next window).
  const float* PhysicalSamples(int signal, int32_t r);

  EDFFile file_;
  std::unique_ptr<EDFDataRecord> record_;
  int32_t record_index_ = -1;
  int entry_count_ = 0;
  cpHighTime start_;
  cpHighTime end_;
  std::vector<Segment> segments_;
  int64_t records_read_ = 0;
  std::string error_;
  std::string notice_;

 private:
  // Consecutive records are read 256 KiB at a time.
  static constexpr size_t kReadAheadBytes = 256 * 1024;

  bool AcceptsRange(const cpHighTime& from, const cpHighTime& to, int channel) const;
  // The signal's samples of the range, times in seconds from the start
  // time; -1 for a range that is refused (closed, out of order, beyond the
  // recording, no such channel) or a failed read.
  int ReadSignalRange(int signal, const cpHighTime& from, const cpHighTime& to, int channel, ComplexArray& times,
                      ComplexArray& values);
  // The segment holding the time (the last one starting at or before it).
  size_t SegmentAt(double seconds) const;
  int32_t SegmentEnd(size_t s) const;
  size_t SegmentOfRecord(int64_t r) const;
  // The sample a range from the time starts with: the one whose time is the
  // last at or before it (or the first after the pause it lies in).
  int64_t SamplePosition(double seconds, int64_t k) const;
  // Sample p's time, seconds from the start.
  double SampleSeconds(int64_t p, int64_t k) const;

  std::vector<LinearDataFileChannelProxy> proxies_;
  std::vector<int16_t> ahead_;  // records ahead_first_ .. ahead_first_ + ahead_count_ - 1
  int32_t ahead_first_ = 0;
  int32_t ahead_count_ = 0;
  std::vector<float> physical_;
  int32_t physical_record_ = -1;
  int physical_signal_ = -1;
};

// floor of the reads' sample arithmetic, taking a value within 1e-9 (and a
// millionth of a millionth of its size) of a whole number as that number:
// 799.9999999999 samples are 800. Held within half the range of int64.
int64_t FloorSamples(double x);
