// The one interface behind which every reader of recorded data stands, so
// that a client opens a recording by its path (CreateDataFile) and reads a
// channel's samples over a time range without knowing the format.
//
// A file has numbered entries. A container (a chunk directory, a "*.zvfs"
// recording) is entry 0 itself, then its channels 1..C in the order of its
// experiment database, then its video-frame files; a single file has one
// entry, itself, and ignores the index it is given.
//
// Entry attribute: the channel's kind as the recording stores it; 1 is
// sampled data, which the baseline analysis reads. Names are matched with
// FindEntry as wildcard masks (* and ?, case-sensitive): the first match wins.
//
// Names, masks and messages are UTF-8 text.
//
// Sample arrays hold each value, and each time, in the real part of a
// complex number whose imaginary part is 0.
#pragma once

#include <string>

#include "core/dsp/ComplexArray.h"
#include "core/util/cpHighTime.h"
#include "storage/database/ExperimentRecords.h"

class wxImage;

// Results of GetType.
enum DataFileType : int {
  kDataFileNoEntry = 0,
  kDataFileLinear = 1,
  kDataFileImage = 2,
  kDataFileContainer = 4,
};

// The entry attribute of sampled data.
constexpr int kSampledDataAttribute = 1;

class DataFileInterface {
 public:
  virtual ~DataFileInterface() = default;

  virtual int GetType(int index) const = 0;
  // The entry; null when it does not exist.
  virtual DataFileInterface* GetEntry(int index) = 0;
  virtual int GetEntryCount() const = 0;
  // 0 when the entry does not exist.
  virtual int GetEntryAttribute(int index) const = 0;
  // Empty when the entry does not exist.
  virtual std::string GetEntryName(int index) const = 0;
  // The first entry whose name matches the mask, -1 when none does.
  virtual int FindEntry(const std::string& mask) const = 0;
  virtual cpHighTime GetStartTime() const = 0;
  virtual cpHighTime GetEndTime() const = 0;
  // True for a container.
  virtual bool IsReady() const = 0;
  // Appends the channel's annotations between the two times; returns the
  // array's count, -1 where a file keeps none.
  virtual int ReadEntry(const cpHighTime& start, const cpHighTime& end, ExperimentAnnotationArray& annotations,
                        int channel) = 0;
  // False in every class of the system.
  virtual bool Query(int what) const = 0;
  // Why the last open or read failed; empty when nothing failed.
  virtual std::string GetLastError() const = 0;
  // What the reader's caller should say once in its run log about a file
  // that was read all the same (its clock went back while recording); empty
  // when there is nothing to say.
  virtual std::string GetNotice() const { return {}; }
};

class LinearDataFileInterface : public DataFileInterface {
 public:
  // The samples of a channel between start and end; times in seconds from
  // the entry's start time. maxCount -1 asks for every sample. Returns the
  // count, or -1 when the range is refused or the read fails. Chunk streams
  // clamp start and end to the stream (and say so through them); EDF files
  // refuse a range reaching past the recording and leave them alone.
  virtual int ReadTimeRange(cpHighTime& start, cpHighTime& end, ComplexArray& times, ComplexArray& values, int channel,
                            int max_count) = 0;
  // 0, or -1 where the file is not being written.
  virtual int AppendSample(const cpHighTime& time, double value, int channel) = 0;
  // Samples per second; 0 for a channel that does not exist.
  virtual double GetSampleRate(int channel) const = 0;
  // Where the channel's samples go on from `from`: `from` itself when it
  // lies within recorded data, else the start of the next stretch of data
  // (the end time when none follows), so that a client reading window by
  // window skips a pause instead of reading it empty. Readers that know of
  // no pauses answer `from`.
  virtual cpHighTime NextSampleTime(const cpHighTime& from, int /*channel*/) { return from; }
  // A reader whose first read of a channel checks the whole of it first (a
  // chunk stream: the time order of all its blocks) lets a caller run that
  // check ahead, slice by slice, to report progress and stop between
  // slices; a read that comes first still runs it whole. Whether any of it
  // is left (reads nothing); readers without such a check answer false.
  virtual bool IsCheckPending(int /*channel*/) { return false; }
  // Runs one slice of the check, reading a bounded part of the file (well
  // under a megabyte). False, with the reason in GetLastError(), when the
  // channel cannot be read; its reads then fail with the same reason.
  virtual bool CheckSlice(int /*channel*/) { return true; }
};

class ImageDataFileInterface : public DataFileInterface {
 public:
  virtual bool IsImageFile() const = 0;
  // True when the frame shown at that time was loaded or is loaded already.
  virtual bool ReadFrame(const cpHighTime& time, wxImage& image) = 0;
  virtual bool AppendFrame(const cpHighTime& time, const wxImage& image) = 0;
};
