// The index of a multi-part video recording ("<name>.avi.multi"): when each
// AVI part started and stopped, and the part's file name. The parts lie in the
// index's own folder.
//
// On disk, little-endian, no magic:
//   header, 36 bytes:  int64 seconds + double fraction  first start
//                      int64 seconds + double fraction  last end
//                      int32                            part count
//   part i at 36 + 1056 i, 1056 bytes:
//                      int64 + double                   part start
//                      int64 + double                   part end
//                      1024 bytes                       file name, NUL-padded
// Times are wall-clock seconds since 1970 (UTC). Records are only appended;
// the header is rewritten after each append.
//
// A file from elsewhere is checked before it is used: it must be a regular
// file (nothing waits on a named pipe or a device), its size must hold the
// header and every record it counts (a sparse stretch holds none), every
// time read must be sane, the parts must follow each other in time, and a
// stored name is reduced to a bare file name, so that an index never leads
// outside its folder. Opening takes the same few reads whatever count the
// header claims: the order of the parts in between is checked where they
// are used.
//
// No lock of its own: the video control uses it from the GUI thread.
#pragma once

#include <cstdint>
#include <string>

#include "core/util/cpHighTime.h"

class MultiPartIndexFile {
 public:
  static constexpr int kHeaderBytes = 36;
  static constexpr int kRecordBytes = 1056;
  static constexpr int kNameBytes = 1024;

  // An object with no file open; a non-empty path is then created or opened
  // (the result is left to IsOpen).
  explicit MultiPartIndexFile(const std::string& path = std::string(), bool create = false);
  ~MultiPartIndexFile();
  MultiPartIndexFile(const MultiPartIndexFile&) = delete;
  MultiPartIndexFile& operator=(const MultiPartIndexFile&) = delete;

  // Opens an existing index, read-only unless `writable` (playing a
  // recording never writes it), and checks it: a regular file (anything
  // else is refused before anything waits on it), its size against its
  // count, the header's, the first and the last part's times within +-2^40 s
  // (any other part's when it is read), the header's times the first part's
  // start and the last part's end, and the last part after the first. The
  // path already open (writable when asked): true at once. A file that
  // fails the checks is closed again: false, and GetLastError says why.
  bool Open(const std::string& path, bool writable = false);
  // Replaces any file of that name by an empty index (36 zero bytes) and
  // opens it. Callers ask the user before replacing a recording. A path
  // that is a named pipe, a device, a socket or a folder is refused.
  bool Create(const std::string& path);
  // Closes the file: path, count and times are cleared. True.
  bool Close();

  bool ReadHeader();
  bool WriteHeader();
  // Record `index`: `path` receives the part's file in the index's folder.
  // A part that ends before it starts is refused as damage.
  bool ReadPart(int index, std::string* path, cpHighTime* start, cpHighTime* end);
  // Writes record number GetPartCount() and the header. `name` is a bare file
  // name of at most 1023 bytes. Nothing is counted unless both reach the disk.
  bool AppendPart(const std::string& name, const cpHighTime& start, const cpHighTime& end);

  // The part that holds `time`: true with its number in *index, true with
  // *index -1 when the time falls in a gap between two parts (then *next, when
  // given, is the part after the gap), false when no file is open, the time
  // lies outside the recording, or the parts of the answer are out of order
  // with their neighbours (a damaged index, said by GetLastError). The first
  // start and the last end belong to the first and the last part. A binary
  // search: O(log parts) reads.
  bool FindPart(const cpHighTime& time, int* index, int* next = nullptr);
  // Parts first..last and their neighbours follow each other in time: each
  // starts at or after the end of the one before. False for a damaged index.
  // Reads last - first + 3 records.
  bool CheckOrder(int first, int last);

  cpHighTime GetFirstStart() const { return firstStart_; }
  cpHighTime GetLastEnd() const { return lastEnd_; }
  int GetPartCount() const { return count_; }
  bool IsOpen() const { return fd_ >= 0; }
  bool IsWritable() const { return fd_ >= 0 && writable_; }
  const std::string& GetPath() const { return path_; }
  // The folder the parts lie in ("." for an index named without a folder).
  const std::string& GetFolder() const { return folder_; }
  // Why the last failed operation failed, in words for the user.
  const std::string& GetLastError() const { return error_; }

 private:
  bool Fail(const std::string& text);
  bool CheckOpenFile(int64_t size);
  bool ReadRecordTimes(int index, cpHighTime* start, cpHighTime* end, char* name);

  int fd_ = -1;
  bool writable_ = false;
  std::string path_;  // UTF-8, as are the folder and the error
  std::string folder_;
  cpHighTime firstStart_;
  cpHighTime lastEnd_;
  int32_t count_ = 0;
  std::string error_;
};
