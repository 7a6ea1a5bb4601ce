// What an experiment's recording holds at its end, as its own writer
// counted it, and how the run log and the run command say so.
#pragma once

#include <cstdint>
#include <string>

struct RecordedFile {
  std::string path;
  int64_t records = 0;  // this experiment's, the partial last one included
  // At the end, before the file was closed, the path still named the file
  // written: not so once it was removed or moved meanwhile.
  bool stillAtPath = true;
  bool closed = true;  // the last header write and the close succeeded
};

// "<N records> in <path>", or, for a file that left its path, "the
// recording <path> was removed or moved while it was written: <N records>
// were written to it".
std::string DescribeRecordedFile(const RecordedFile& file);
