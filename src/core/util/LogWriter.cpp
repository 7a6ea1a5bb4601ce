/*
 * Writes time-stamped lines to an attached FILE under one mutex. The mutex keeps lines from
 * several threads whole and guards line_, the shared buffer that holds the stamp.
 */
#include "core/util/LogWriter.h"

LogWriter& LogWriter::Instance() {
  static LogWriter writer;
  return writer;
}

LogWriter::~LogWriter() { Close(); }

bool LogWriter::WriteLogLine(const char* text, const cpHighTime* time) {
  PlainLock guard(lock_);
  if (!file_) return false;
  cpHighTime stamp = time ? *time : cpHighTime::Now();
  if (stamp.FormatLocal(line_, sizeof line_, "%x %X") == 0 && line_[0] != 'E') line_[0] = '\0';
  std::fprintf(file_, "%s: %s\n", line_, text ? text : "");
  std::fflush(file_);
  return true;
}

void LogWriter::AttachFile(FILE* file) {
  PlainLock guard(lock_);
  // Only an owned file is closed; the new file becomes owned, even when it is null.
  if (owns_ && file_) std::fclose(file_);
  file_ = file;
  owns_ = true;
}

void LogWriter::Close() {
  PlainLock guard(lock_);
  // Close ends the file whether or not it is owned.
  if (file_) std::fclose(file_);
  file_ = nullptr;
  owns_ = false;
}

bool LogWriter::HasFile() const {
  PlainLock guard(lock_);
  return file_ != nullptr;
}
