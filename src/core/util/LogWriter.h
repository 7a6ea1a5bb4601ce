// The run's log: one process-wide writer of time-stamped lines. The
// application opens the file and attaches it; the writer formats and writes.
#pragma once

#include <cstdio>
#include <string>

#include "core/util/PlainMutex.h"
#include "core/util/cpHighTime.h"

class LogWriter {
 public:
  // The process-wide writer.
  static LogWriter& Instance();

  LogWriter() = default;
  ~LogWriter();
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

  // Writes "<local %x %X>: <text>\n" and flushes; false when no file is attached.
  // Whole lines even with several writers. A null time means now.
  bool WriteLogLine(const char* text, const cpHighTime* time = nullptr);
  bool WriteLogLineString(const std::string& text, const cpHighTime* time = nullptr) {
    return WriteLogLine(text.c_str(), time);
  }

  // Takes ownership of the file (which may be null: then nothing is written).
  void AttachFile(FILE* file);
  void Close();
  bool HasFile() const;

 private:
  mutable PlainMutex lock_;
  FILE* file_ JEX_GUARDED_BY(lock_) = nullptr;
  bool owns_ JEX_GUARDED_BY(lock_) = false;
  char line_[1024] JEX_GUARDED_BY(lock_) = {};
};
