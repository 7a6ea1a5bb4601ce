// The windowed reading both baseline analyses share: channels of a recording
// read through the recorded-data interface, block by block over the
// stretches that hold samples (a pause is skipped), each block holding every
// channel's whole windows from its start; each window's samples resampled
// to one transform length when they are not that many, transformed, and
// measured by the channel's own measure. The rule editor's view reads one
// channel in blocks of one 2-second window; "Open Baseline" reads its three
// channels record by record.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/dsp/ComplexArray.h"
#include "core/util/cpHighTime.h"
#include "storage/datafiles/DataFileInterface.h"

struct BaselineChannel {
  LinearDataFileInterface* reader = nullptr;
  int entry = -1;  // the reader's channel
  double windowSeconds = 0.0;
  int windowsPerBlock = 1;
  // The value of one window, from its spectrum (the transform length's points).
  std::function<double(ComplexArray& spectrum)> measure;
  std::vector<double> values;  // one per window that held samples, in order
};

struct BaselineBlocks {
  cpHighTime start;  // the blocks start at the first sample from here
  cpHighTime end;    // and end with the last one that fits before this
  double blockSeconds = 0.0;
  // Samples per transform; 0: the fast length of the first window's samples.
  uint32_t transformLength = 0;
  // Called before each block with its number (from 0) and start, and with
  // block 0 and `start` before each slice of a reader's check that comes
  // first (IsCheckPending); false stops the reading.
  std::function<bool(int64_t block, const cpHighTime& from)> progress;
};

struct BaselineReadResult {
  enum End { kDone, kCancelled, kUnreadable, kNoMemory } end = kDone;
  int64_t block = 0;        // where it stopped
  int channel = -1;         // the channel that could not be read
  std::string readerError;  // what its reader said, if anything (UTF-8)
  uint32_t transformLength = 0;
};

// Reads the channels' windows; each channel's values grow by one per window
// that held samples.
BaselineReadResult ReadBaselineWindows(const BaselineBlocks& blocks, std::vector<BaselineChannel>& channels);

// The entry whose name is exactly `name`, -1 when none is.
int FindExactEntry(const DataFileInterface& file, const std::string& name);
