#include "video/MultiPartIndexFile.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <wx/filename.h>

#include "core/util/PosixFile.h"
#include "core/util/TextFormat.h"
#include "core/util/Utf8String.h"

namespace {

using jex::posix_file::NotRegularFile;
using jex::posix_file::OpenRegularFile;
using jex::posix_file::OtherKindBehind;
using jex::posix_file::ReadAllAt;
using jex::posix_file::WriteAllAt;
using jex::text::Format;

constexpr int kTimeBytes = 16;  // int64 seconds + double fraction

void PutU64(uint8_t* at, uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t GetU64(const uint8_t* at) {
  uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value |= static_cast<uint64_t>(at[i]) << (8 * i);
  return value;
}

uint32_t GetU32(const uint8_t* at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(at[i]) << (8 * i);
  return value;
}

void PutTime(uint8_t* at, const cpHighTime& time) {
  PutU64(at, static_cast<uint64_t>(time.GetSeconds()));
  PutU64(at + 8, std::bit_cast<uint64_t>(time.GetFraction()));
}

// False for a time outside +-2^40 s or a fraction outside [0, 1) or not a
// number: no time we wrote, and one whose arithmetic would overflow.
bool GetTime(const uint8_t* at, cpHighTime* time) {
  double fraction = std::bit_cast<double>(GetU64(at + 8));
  if (!std::isfinite(fraction) || fraction < 0.0 || fraction >= 1.0) return false;
  const cpHighTime read(static_cast<int64_t>(GetU64(at)), fraction);
  if (!IsUsableTime(read)) return false;
  *time = read;
  return true;
}

std::string Native(const std::string& path) { return jex::utf8::ToFileName(path); }

bool SameTime(const cpHighTime& a, const cpHighTime& b) { return !(a < b) && !(b < a); }

const char* SystemText(int code) { return code ? std::strerror(code) : "the file ends early"; }

// The stored name up to its first NUL, reduced to its last path component.
// A name not in UTF-8 (written by another program) is read as Latin-1.
std::string BareName(const char* field) {
  size_t length = strnlen(field, MultiPartIndexFile::kNameBytes);
  std::string raw(field, length);
  size_t cut = raw.find_last_of("/\\");
  if (cut != std::string::npos) raw.erase(0, cut + 1);
  return jex::utf8::FromWx(jex::utf8::ToWx(raw));
}

}  // namespace

MultiPartIndexFile::MultiPartIndexFile(const std::string& path, bool create) {
  if (path.empty()) return;
  if (create)
    Create(path);
  else
    Open(path);
}

MultiPartIndexFile::~MultiPartIndexFile() { Close(); }

bool MultiPartIndexFile::Fail(const std::string& text) {
  error_ = text;
  return false;
}

bool MultiPartIndexFile::Open(const std::string& path, bool writable) {
  if (path.empty()) {
    Close();
    return Fail("No video index file named.");
  }
  if (IsOpen() && path == path_ && (writable_ || !writable)) return true;
  Close();
  std::string native = Native(path);
  writable_ = writable;
  int64_t size = 0;
  std::string reason;
  fd_ = OpenRegularFile(native.c_str(), writable, &size, &reason);
  if (fd_ < 0) {
    writable_ = false;
    return Fail(Format("The video index %s: %s.", path.c_str(), reason.c_str()));
  }
  path_ = path;
  const wxString folder = wxFileName(jex::utf8::ToWx(path)).GetPath();
  folder_ = folder.empty() ? std::string(".") : jex::utf8::FromWx(folder);
  if (!ReadHeader() || !CheckOpenFile(size)) {
    reason = error_;
    Close();
    return Fail(reason);
  }
  return true;
}

// The header must fit the file: every counted record present, times in
// order. The work does not grow with the count the header claims: the parts
// between the first and the last are checked as they are read (every read
// checks its times, every answer of a search its neighbours), never all at
// the open.
bool MultiPartIndexFile::CheckOpenFile(int64_t size) {
  int64_t room = (size - kHeaderBytes) / kRecordBytes;
  if (count_ > 0 && count_ <= room) {
    // Records are only ever written one after the other, so a hole (a
    // sparse stretch never written) among the counted ones means they are
    // not there. Where the file system cannot say, the size stands.
    const off_t hole = lseek(fd_, kHeaderBytes, SEEK_HOLE);
    if (hole >= kHeaderBytes)
      room = std::min<int64_t>(room, (static_cast<int64_t>(hole) - kHeaderBytes) / kRecordBytes);
  }
  // Room only: the records in it are not read, and zeros fill a block.
  if (count_ < 0 || count_ > room)
    return Fail(Format("The video index %s is damaged: it counts %d parts but has room for at most %lld.",
                       path_.c_str(), count_, static_cast<long long>(room < 0 ? 0 : room)));
  if (count_ > 0 && lastEnd_ < firstStart_)
    return Fail(Format("The video index %s is damaged: its recording ends before it starts.", path_.c_str()));
  // The first and the last part bound every search: theirs are checked now.
  // The header repeats the first part's start and the last part's end.
  if (count_ == 0) return true;
  cpHighTime firstStart, firstEnd, lastStart, lastEnd;
  if (!ReadRecordTimes(0, &firstStart, &firstEnd, nullptr) ||
      !ReadRecordTimes(count_ - 1, &lastStart, &lastEnd, nullptr))
    return false;
  if (!SameTime(firstStart, firstStart_) || !SameTime(lastEnd, lastEnd_))
    return Fail(
        Format("The video index %s is damaged: its header does not match its first and last parts.", path_.c_str()));
  if (count_ > 1 && lastStart < firstEnd)
    return Fail(Format("The video index %s is damaged: part %d starts before part 0 ends.", path_.c_str(), count_ - 1));
  return true;
}

bool MultiPartIndexFile::Create(const std::string& path) {
  Close();
  if (path.empty()) return Fail("No video index file named.");
  std::string native = Native(path);
  const std::string kind = OtherKindBehind(native.c_str());
  if (!kind.empty())
    return Fail(Format("Cannot replace the video index %s: %s.", path.c_str(), NotRegularFile(kind).c_str()));
  if (::unlink(native.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR)
    return Fail(Format("Cannot replace the video index %s: %s", path.c_str(), std::strerror(errno)));
  int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return Fail(Format("Cannot create the video index %s: %s", path.c_str(), std::strerror(errno)));
  uint8_t header[kHeaderBytes] = {};
  int code = 0;
  bool written = WriteAllAt(fd, header, sizeof header, 0, &code);
  if (written && fdatasync(fd) != 0) {
    written = false;
    code = errno;
  }
  ::close(fd);
  if (!written) {
    ::unlink(native.c_str());
    return Fail(Format("Cannot write the video index %s: %s", path.c_str(), SystemText(code)));
  }
  return Open(path, true);
}

bool MultiPartIndexFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  writable_ = false;
  path_.clear();
  folder_.clear();
  firstStart_ = cpHighTime();
  lastEnd_ = cpHighTime();
  count_ = 0;
  return true;
}

bool MultiPartIndexFile::ReadHeader() {
  if (!IsOpen()) return Fail("No video index is open.");
  uint8_t header[kHeaderBytes];
  int code = 0;
  if (!ReadAllAt(fd_, header, sizeof header, 0, &code))
    return Fail(Format("Cannot read the header of the video index %s: %s", path_.c_str(), SystemText(code)));
  cpHighTime first, last;
  if (!GetTime(header, &first) || !GetTime(header + kTimeBytes, &last))
    return Fail(Format("The video index %s is damaged: its header holds no valid times.", path_.c_str()));
  firstStart_ = first;
  lastEnd_ = last;
  count_ = static_cast<int32_t>(GetU32(header + 2 * kTimeBytes));
  return true;
}

bool MultiPartIndexFile::WriteHeader() {
  if (!IsOpen()) return Fail("No video index is open.");
  if (!writable_) return Fail(Format("The video index %s is read-only.", path_.c_str()));
  uint8_t header[kHeaderBytes];
  PutTime(header, firstStart_);
  PutTime(header + kTimeBytes, lastEnd_);
  uint32_t count = static_cast<uint32_t>(count_);
  for (int i = 0; i < 4; ++i) header[2 * kTimeBytes + i] = static_cast<uint8_t>(count >> (8 * i));
  int code = 0;
  if (!WriteAllAt(fd_, header, sizeof header, 0, &code) || fdatasync(fd_) != 0) {
    if (code == 0) code = errno;
    return Fail(Format("Cannot write the video index %s: %s", path_.c_str(), SystemText(code)));
  }
  return true;
}

bool MultiPartIndexFile::ReadRecordTimes(int index, cpHighTime* start, cpHighTime* end, char* name) {
  if (!IsOpen()) return Fail("No video index is open.");
  if (index < 0 || index >= count_) return Fail(Format("The video index %s has no part %d.", path_.c_str(), index));
  uint8_t record[kRecordBytes];
  int code = 0;
  int64_t offset = kHeaderBytes + static_cast<int64_t>(kRecordBytes) * index;
  if (!ReadAllAt(fd_, record, sizeof record, offset, &code))
    return Fail(Format("Cannot read part %d of the video index %s: %s", index, path_.c_str(), SystemText(code)));
  if (!GetTime(record, start) || !GetTime(record + kTimeBytes, end))
    return Fail(Format("The video index %s is damaged: part %d holds no valid times.", path_.c_str(), index));
  if (*end < *start)
    return Fail(Format("The video index %s is damaged: part %d ends before it starts.", path_.c_str(), index));
  if (name) std::memcpy(name, record + 2 * kTimeBytes, kNameBytes);
  return true;
}

bool MultiPartIndexFile::ReadPart(int index, std::string* path, cpHighTime* start, cpHighTime* end) {
  char name[kNameBytes];
  cpHighTime s, e;
  if (!ReadRecordTimes(index, &s, &e, name)) return false;
  std::string bare = BareName(name);
  if (bare.empty() || bare == "." || bare == "..")
    return Fail(Format("The video index %s is damaged: part %d has no file name.", path_.c_str(), index));
  if (path) *path = folder_ + "/" + bare;
  if (start) *start = s;
  if (end) *end = e;
  return true;
}

bool MultiPartIndexFile::AppendPart(const std::string& name, const cpHighTime& start, const cpHighTime& end) {
  if (!IsOpen()) return Fail("No video index is open.");
  if (!writable_) return Fail(Format("The video index %s is read-only.", path_.c_str()));
  if (name.empty() || name.size() >= static_cast<size_t>(kNameBytes) || name.find_first_of("/\\") != std::string::npos)
    return Fail(Format("The part name \"%s\" cannot be stored in a video index.", name.c_str()));
  if (count_ == INT32_MAX) return Fail(Format("The video index %s is full.", path_.c_str()));

  uint8_t record[kRecordBytes] = {};
  PutTime(record, start);
  PutTime(record + kTimeBytes, end);
  std::memcpy(record + 2 * kTimeBytes, name.data(), name.size());
  int code = 0;
  int64_t offset = kHeaderBytes + static_cast<int64_t>(kRecordBytes) * count_;
  if (!WriteAllAt(fd_, record, sizeof record, offset, &code))
    return Fail(Format("Cannot write to the video index %s: %s", path_.c_str(), SystemText(code)));

  // The record beyond the count is harmless until the header counts it.
  const cpHighTime oldFirst = firstStart_, oldLast = lastEnd_;
  ++count_;
  if (firstStart_.GetSeconds() == 0) firstStart_ = start;
  lastEnd_ = end;
  if (!WriteHeader()) {
    --count_;
    firstStart_ = oldFirst;
    lastEnd_ = oldLast;
    return false;
  }
  return true;
}

bool MultiPartIndexFile::CheckOrder(int first, int last) {
  const int from = std::max(first - 1, 0), to = std::min(last + 1, count_ - 1);
  cpHighTime start, end, previousEnd;
  for (int i = from; i <= to; ++i) {
    if (!ReadRecordTimes(i, &start, &end, nullptr)) return false;
    if (i > from && start < previousEnd)
      return Fail(
          Format("The video index %s is damaged: part %d starts before part %d ends.", path_.c_str(), i, i - 1));
    previousEnd = end;
  }
  return true;
}

bool MultiPartIndexFile::FindPart(const cpHighTime& time, int* index, int* next) {
  if (!IsOpen()) return Fail("No video index is open.");
  if (count_ <= 0 || time < firstStart_ || time > lastEnd_)
    return Fail(Format("The video index %s holds no part at that time.", path_.c_str()));
  // The first part that ends at or after the time, were the parts in order.
  int low = 0, high = count_;
  cpHighTime s, e;
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (!ReadRecordTimes(middle, &s, &e, nullptr)) return false;
    if (e < time) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low >= count_) return Fail(Format("The video index %s holds no part at that time.", path_.c_str()));
  if (!ReadRecordTimes(low, &s, &e, nullptr)) return false;
  // The search trusts the order: parts out of order would send it to a
  // wrong part or a gap that another part fills. The parts the answer
  // names must lie in order with their neighbours.
  const bool inGap = time < s;  // before part `low`, after part low - 1
  if (!CheckOrder(inGap ? low - 1 : low, low)) return false;
  *index = inGap ? -1 : low;
  if (next) *next = low;
  return true;
}
