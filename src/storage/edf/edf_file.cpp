/*
 * Reads, creates and writes EDF files through a POSIX descriptor held in edf_file_t. A reader goes
 * through edf_file_open, whose ReadHeader validates the main header and the signal block, derives
 * record_size and record_count, and then serves edf_file_read_record. A writer starts from
 * edf_file_create or edf_file_take, which take the recording lock on the new file. It then adds
 * every signal with edf_file_add_signal before the first record and appends with
 * edf_file_append_record, which writes the header first and afterwards only the record-count
 * field. edf_file_close rewrites the header, flushes and frees the record.
 */
#include "storage/edf/edf_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "core/util/PosixFile.h"
#include "storage/edf/edf_fields.h"
#include "storage/edf/recording_lock.h"

// Samples go to WriteAllAt and come from ReadAllAt as raw int16_t arrays, so a big-endian build is
// stopped here instead of writing swapped bytes.
static_assert(std::endian::native == std::endian::little,
              "EDF samples are little-endian; this layer writes them as they are in memory");

// Offsets inside one signal's image; the widths add up to 256. On disk each field is stored for
// all signals in turn, and ReadHeader and edf_file_render_header use this table to convert between
// that block and per-signal images.
const edf_signal_field_t edf_signal_field_layout[10] = {
    {0, 16},    // label
    {16, 80},   // transducer type
    {96, 8},    // physical dimension
    {104, 8},   // physical minimum
    {112, 8},   // physical maximum
    {120, 8},   // digital minimum
    {128, 8},   // digital maximum
    {136, 80},  // prefiltering
    {216, 8},   // samples per record
    {224, 32},  // reserved
};

namespace {

using jex::posix_file::ReadAllAt;
using jex::posix_file::WriteAllAt;

// Main header field offsets.
constexpr int kVersion = 0;
constexpr int kPatient = 8;
constexpr int kRecording = 88;
constexpr int kStartDate = 168;
constexpr int kStartTime = 176;
constexpr int kHeaderBytes = 184;
constexpr int kReserved = 192;
constexpr int kRecordCount = 236;
constexpr int kDuration = 244;
// Four bytes wide, so at most 9999 signals; it ends the 256-byte main header.
constexpr int kSignalCount = 252;

// A null error lets callers such as the rollback in edf_file_append_record ignore the message.
void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

std::string SystemError(const char* what, int code) { return std::string(what) + ": " + std::strerror(code); }

// Cuts the text at the width, so an over-long number loses its last characters rather than
// spilling into the next field.
void PutNumberText(char* field, int width, const std::string& text) {
  edf_fields::PutText(field, width, text.substr(0, static_cast<size_t>(width)));
}

void PutInteger(char* field, int width, int64_t value) { PutNumberText(field, width, std::to_string(value)); }

// The % 100 keeps two digits: a tm_year of 105 is written as 05.
void PutTwoDigits(char* field, int a, int b, int c) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d.%02d.%02d", a % 100, b % 100, c % 100);
  edf_fields::PutText(field, 8, text);
}

// "dd.mm.yy" or "hh.mm.ss" into three numbers.
bool ParseTriple(const char* field, int* a, int* b, int* c) {
  char text[9];
  edf_fields::GetText(text, field, 8);
  int consumed = 0;
  // %2d reads at most two digits, so "03.11.24" gives 3, 11 and 24. %n records where parsing
  // stopped, so anything but blanks after it fails the field.
  if (std::sscanf(text, "%2d.%2d.%2d%n", a, b, c, &consumed) != 3) return false;
  for (const char* rest = text + consumed; *rest; ++rest) {
    if (*rest != ' ') return false;
  }
  return true;
}

void RenderSignalImage(const edf_signal_t& signal, char* image) {
  using edf_fields::PutText;
  const edf_signal_field_t* f = edf_signal_field_layout;
  // The memset leaves the reserved field blank, since nothing else writes it.
  std::memset(image, ' ', kEdfSignalHeaderBytes);
  PutText(image + f[0].offset, f[0].width, signal.label);
  PutText(image + f[1].offset, f[1].width, signal.transducer);
  PutText(image + f[2].offset, f[2].width, signal.physical_dimension);
  // Physical limits are rendered by FormatNumberField and then cut to 8 characters;
  // edf_signal_check already refuses values whose whole number does not fit.
  PutNumberText(image + f[3].offset, f[3].width, edf_fields::FormatNumberField(signal.physical_minimum));
  PutNumberText(image + f[4].offset, f[4].width, edf_fields::FormatNumberField(signal.physical_maximum));
  PutInteger(image + f[5].offset, f[5].width, signal.digital_minimum);
  PutInteger(image + f[6].offset, f[6].width, signal.digital_maximum);
  PutText(image + f[7].offset, f[7].width, signal.prefiltering);
  PutInteger(image + f[8].offset, f[8].width, signal.samples_per_record);
}

// The index is zero-based, while messages count signals from 1.
std::string SignalName(int index, const edf_signal_t& signal) {
  return "signal " + std::to_string(index + 1) + " (\"" + signal.label + "\")";
}

bool ParseSignalImage(const char* image, int index, edf_signal_t* signal, std::string* error) {
  using edf_fields::GetText;
  const edf_signal_field_t* f = edf_signal_field_layout;
  *signal = edf_signal_t{};
  // The texts are read first so that the name in every error message carries the label.
  GetText(signal->label, image + f[0].offset, f[0].width);
  GetText(signal->transducer, image + f[1].offset, f[1].width);
  GetText(signal->physical_dimension, image + f[2].offset, f[2].width);
  GetText(signal->prefiltering, image + f[7].offset, f[7].width);
  double physical_min = 0, physical_max = 0;
  int64_t digital_min = 0, digital_max = 0, samples = 0;
  const std::string name = SignalName(index, *signal);
  if (!edf_fields::ParseNumber(image + f[3].offset, f[3].width, &physical_min) ||
      !edf_fields::ParseNumber(image + f[4].offset, f[4].width, &physical_max)) {
    SetError(error, name + " has a physical minimum or maximum that is not a number");
    return false;
  }
  // Samples are scaled by the pair the header holds into floats: both, and
  // their span, must be within a float's range and apart as floats.
  const double span = physical_max - physical_min;
  // These are written as negations so that a NaN would also fail. Example: -3e38 and 3e38 each fit
  // a float, but their span of 6e38 does not, so the pair is refused.
  if (!(std::fabs(physical_min) <= FLT_MAX) || !(std::fabs(physical_max) <= FLT_MAX) || !(std::fabs(span) <= FLT_MAX)) {
    SetError(error, name + " has a physical minimum or maximum out of range");
    return false;
  }
  // Distinct doubles can round to one float: 1.0 and 1.00000001 do, and would leave samples scaled
  // by a zero span.
  if (static_cast<float>(physical_min) == static_cast<float>(physical_max)) {
    SetError(error, name + " has equal physical minimum and maximum");
    return false;
  }
  // The range checks here make the int16_t casts below keep the values.
  if (!edf_fields::ParseInteger(image + f[5].offset, f[5].width, &digital_min) ||
      !edf_fields::ParseInteger(image + f[6].offset, f[6].width, &digital_max) || digital_min < INT16_MIN ||
      digital_max > INT16_MAX) {
    SetError(error, name + " has a digital minimum or maximum that is not a 16-bit number");
    return false;
  }
  if (digital_min >= digital_max) {
    SetError(error, name + " has a digital minimum that is not below its maximum");
    return false;
  }
  if (!edf_fields::ParseInteger(image + f[8].offset, f[8].width, &samples) || samples <= 0) {
    SetError(error, name + " has no samples per record");
    return false;
  }
  signal->physical_minimum = physical_min;
  signal->physical_maximum = physical_max;
  signal->digital_minimum = static_cast<int16_t>(digital_min);
  signal->digital_maximum = static_cast<int16_t>(digital_max);
  signal->samples_per_record = static_cast<int32_t>(samples);
  return true;
}

void CopyText(char* out, size_t size, const char* text) {
  std::memset(out, 0, size);
  if (text) std::strncpy(out, text, size - 1);
}

// Reads and validates everything after the descriptor is open.
edf_file_t* ReadHeader(int fd, std::string* error) {
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    SetError(error, SystemError("cannot read its size", errno));
    return nullptr;
  }
  if (!S_ISREG(info.st_mode)) {
    SetError(error, "it is not a regular file");
    return nullptr;
  }
  const int64_t size = info.st_size;
  char main[kEdfMainHeaderBytes];
  int code = 0;
  // The size check comes first so that a short file is named as such. code stays 0 when ReadAllAt
  // fails without a system error, and that case is reported the same way.
  if (size < kEdfMainHeaderBytes || !ReadAllAt(fd, main, sizeof main, 0, &code)) {
    SetError(error, code ? SystemError("cannot read the header", code)
                         : std::string("the file is shorter than an EDF header (256 bytes)"));
    return nullptr;
  }
  // The unique_ptr frees the record on every early return; the descriptor stays open, and
  // edf_file_open closes it.
  auto file = std::make_unique<edf_file_t>();
  file->descriptor = fd;
  edf_fields::GetText(file->version, main + kVersion, 8);
  // The version must be "0" followed only by blanks. find_first_not_of from index 1 finds any
  // other character, and an empty field fails on version[0].
  if (std::string_view(file->version).find_first_not_of(' ', 1) != std::string_view::npos || file->version[0] != '0') {
    SetError(error, "it is not an EDF file (the version field is not \"0\")");
    return nullptr;
  }
  edf_fields::GetText(file->patient_id, main + kPatient, 80);
  edf_fields::GetText(file->recording_id, main + kRecording, 80);

  int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
  if (!ParseTriple(main + kStartDate, &day, &month, &year) || day < 1 || day > 31 || month < 1 || month > 12 ||
      year < 0 || year > 99) {
    SetError(error, "the start date is not a date of the form dd.mm.yy");
    return nullptr;
  }
  // A second of 60 is accepted, for a leap second.
  if (!ParseTriple(main + kStartTime, &hour, &minute, &second) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 60) {
    SetError(error, "the start time is not a time of the form hh.mm.ss");
    return nullptr;
  }
  std::tm start{};
  start.tm_mday = day;
  start.tm_mon = month - 1;
  // Two-digit years below 85 count from 2000 and the others from 1900: yy 07 gives tm_year 107,
  // and yy 90 gives 90.
  start.tm_year = (year < 85 ? 2000 + year : 1900 + year) - 1900;
  start.tm_hour = hour;
  start.tm_min = minute;
  start.tm_sec = second;
  // -1 lets mktime decide daylight saving time; the fields are local time, as
  // edf_file_render_header writes them with localtime_r.
  start.tm_isdst = -1;
  file->start_time = static_cast<int64_t>(std::mktime(&start));

  int64_t signals = 0, header_bytes = 0, count = 0;
  double duration = 0;
  if (!edf_fields::ParseInteger(main + kSignalCount, 4, &signals) || signals < 1) {
    SetError(error, "the header declares no signals");
    return nullptr;
  }
  // The header must hold the main part plus one 256-byte part per signal: 3 signals need 1024
  // bytes.
  if (!edf_fields::ParseInteger(main + kHeaderBytes, 8, &header_bytes) ||
      header_bytes != kEdfMainHeaderBytes * (signals + 1)) {
    SetError(error, "the header size does not match its " + std::to_string(signals) + " signals");
    return nullptr;
  }
  if (size < header_bytes) {
    SetError(error, "the file ends inside its header");
    return nullptr;
  }
  // Shorter records would make sample rates no count can hold.
  if (!edf_fields::ParseNumber(main + kDuration, 8, &duration) || !(duration >= kEdfMinRecordSeconds) ||
      duration > kEdfMaxSeconds) {
    SetError(error, "the record duration is not a number of seconds between a microsecond and 35,000 years");
    return nullptr;
  }
  // A count field that is not an integer is not fatal; the count is then taken from the file size
  // below.
  bool count_known = edf_fields::ParseInteger(main + kRecordCount, 8, &count);
  // The uint16_t cast keeps the value because the 4-character field holds at most 9999.
  file->signal_count = static_cast<uint16_t>(signals);
  file->header_bytes = static_cast<int32_t>(header_bytes);
  file->record_duration = duration;

  std::vector<char> block(static_cast<size_t>(signals) * kEdfSignalHeaderBytes);
  // The signal block starts right after the main header, at offset 256.
  if (!ReadAllAt(fd, block.data(), block.size(), kEdfMainHeaderBytes, &code)) {
    SetError(error, code ? SystemError("cannot read the signal headers", code)
                         : std::string("the file ends inside its header"));
    return nullptr;
  }
  // The block holds each field for every signal in turn: rebuild per-signal images.
  std::vector<char> images(block.size());
  size_t position = 0;
  // position walks the block in file order. With two signals it reads the label of signal 1, the
  // label of signal 2, then transducer 1, and so on, placing each piece at its offset in that
  // signal's image.
  for (const edf_signal_field_t& field : edf_signal_field_layout) {
    for (int64_t s = 0; s < signals; ++s) {
      std::memcpy(images.data() + s * kEdfSignalHeaderBytes + field.offset, block.data() + position,
                  static_cast<size_t>(field.width));
      position += static_cast<size_t>(field.width);
    }
  }
  int64_t record_size = 0;
  file->signals.resize(static_cast<size_t>(signals));
  for (int64_t s = 0; s < signals; ++s) {
    if (!ParseSignalImage(images.data() + s * kEdfSignalHeaderBytes, static_cast<int>(s),
                          &file->signals[static_cast<size_t>(s)], error)) {
      return nullptr;
    }
    record_size += file->signals[static_cast<size_t>(s)].samples_per_record;
    // This is checked after each signal so that the running sum stays bounded; each sample takes 2
    // bytes.
    if (2 * record_size > kEdfMaxRecordBytes) {
      SetError(error, "its data records are larger than 256 MiB");
      return nullptr;
    }
  }
  file->record_size = static_cast<int32_t>(record_size);

  // A writer that was stopped early leaves -1 or a stale count: the size tells.
  const int64_t whole_records = (size - header_bytes) / (2 * record_size);
  if (!count_known || count != whole_records) {
    count = whole_records;
    file->record_count_from_size = true;
  }
  // The count is clamped to kEdfMaxRecords before the int32_t cast.
  file->record_count = static_cast<int32_t>(std::min<int64_t>(count, kEdfMaxRecords));
  // Every time within the recording must fit the time arithmetic.
  if (static_cast<double>(file->record_count) * duration > kEdfMaxSeconds) {
    SetError(error, "its " + std::to_string(file->record_count) +
                        " records last longer than 35,000 years: the record duration cannot be right");
    return nullptr;
  }
  // A file read from disk is never written, because every write entry point checks writable.
  file->writable = false;
  return file.release();
}

// The record of a new file on an open descriptor, before anything is written.
edf_file_t* NewFileRecord(int fd, int64_t start_time) {
  // Nothing is written to the descriptor here; the header reaches the disk with the first
  // edf_file_append_record or an edf_file_write_header call.
  auto* file = new edf_file_t;
  file->descriptor = fd;
  CopyText(file->version, sizeof file->version, "0");
  CopyText(file->patient_id, sizeof file->patient_id, "Unknown");
  CopyText(file->recording_id, sizeof file->recording_id, "Unknown");
  file->start_time = start_time;
  file->writable = true;
  return file;
}

// Bounds the retries of both RemoveUnlessRecorded and edf_file_create; each round looks again at
// what the path names.
constexpr int kCreateRounds = 4;

// Opens whatever the path names, without following a link or waiting on a
// named pipe, so that its lock can be asked; -1 with errno when it cannot be
// opened.
int OpenToAsk(const char* path) {
  // O_NOFOLLOW makes a symbolic link fail with ELOOP, which RemoveUnlessRecorded handles;
  // O_NONBLOCK keeps a named pipe from hanging the open.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0 || errno != EACCES) return fd;
  return open(path, O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);  // a file the user may only write
}

bool RefuseOtherKind(const std::string& kind, std::string* error) {
  SetError(error, jex::posix_file::NotRegularFile(kind) + ", so it is not replaced");
  return false;
}

// Frees the name: removes the file at the path unless a recording holds it.
// The file is removed only while this process holds its lock and the path
// still names it, so that of two runs replacing one file only one can win.
bool RemoveUnlessRecorded(const char* path, std::string* error) {
  for (int round = 0; round < kCreateRounds; ++round) {
    // Only a file is replaced: a device is never removed, and a named pipe
    // is not even opened.
    const std::string kind = jex::posix_file::OtherKind(path);
    if (!kind.empty()) return RefuseOtherKind(kind, error);
    const int old = OpenToAsk(path);
    if (old < 0) {
      // Nothing is at the path, so the name is already free.
      if (errno == ENOENT) return true;
      // A link is removed, not followed: a recording never writes through one.
      if (errno == ELOOP && (unlink(path) == 0 || errno == ENOENT)) return true;
      SetError(error, SystemError("cannot replace the existing file", errno));
      return false;
    }
    // Put there since the look (the open did not wait for it).
    const std::string opened = jex::posix_file::OtherKindOpen(old);
    if (!opened.empty()) {
      close(old);
      return RefuseOtherKind(opened, error);
    }
    // kHeld means another recording holds the file, so it is left in place.
    if (edf_lock::TakeRecordingLock(old) == edf_lock::Take::kHeld) {
      close(old);
      SetError(error, edf_lock::kBeingRecorded);
      return false;
    }
    // The path may name another file by now; the loop then asks about that one.
    if (!edf_lock::IsFileAtPath(old, path)) {
      close(old);  // replaced meanwhile: the new one is asked
      continue;
    }
    const bool removed = unlink(path) == 0 || errno == ENOENT;
    // errno is saved before close, which may change it.
    const int code = errno;
    close(old);
    if (!removed) SetError(error, SystemError("cannot replace the existing file", code));
    return removed;
  }
  // Reached only after kCreateRounds rounds in a row found the file replaced under this run.
  SetError(error, "other programs kept replacing the file");
  return false;
}

}  // namespace

// Only copies: CopyText cuts each text to its buffer and turns a null into an empty text. The
// values are checked separately by edf_signal_check.
edf_signal_t edf_signal_make(const char* label, const char* transducer, const char* dimension, double physical_minimum,
                             double physical_maximum, int16_t digital_minimum, int16_t digital_maximum,
                             const char* prefiltering, int32_t samples_per_record) {
  edf_signal_t signal{};
  CopyText(signal.label, sizeof signal.label, label);
  CopyText(signal.transducer, sizeof signal.transducer, transducer);
  CopyText(signal.physical_dimension, sizeof signal.physical_dimension, dimension);
  CopyText(signal.prefiltering, sizeof signal.prefiltering, prefiltering);
  signal.physical_minimum = physical_minimum;
  signal.physical_maximum = physical_maximum;
  signal.digital_minimum = digital_minimum;
  signal.digital_maximum = digital_maximum;
  signal.samples_per_record = samples_per_record;
  return signal;
}

bool edf_signal_check(const edf_signal_t& signal, std::string* error) {
  const std::string name = std::string("signal \"") + signal.label + "\"";
  if (signal.samples_per_record <= 0 || signal.samples_per_record > kEdfMaxRecords) {
    SetError(error, name + " needs at least one sample per record");
    return false;
  }
  if (signal.digital_minimum >= signal.digital_maximum) {
    SetError(error, name + " has a digital minimum that is not below its maximum");
    return false;
  }
  if (!edf_fields::NumberFieldFits(signal.physical_minimum) || !edf_fields::NumberFieldFits(signal.physical_maximum)) {
    SetError(error, name + " has a physical limit that does not fit the header's 8 characters");
    return false;
  }
  // The limits must stay apart after the round trip through the header: 0.0000001 and 0.0000002
  // both read back as 0, so such a signal is refused.
  if (edf_fields::NumberFieldValue(signal.physical_minimum) == edf_fields::NumberFieldValue(signal.physical_maximum)) {
    SetError(error, name + " has physical limits that are equal in the header's 8 characters");
    return false;
  }
  return true;
}

bool edf_duration_check(double duration, std::string* error) {
  // The read-back value must also be above 0: 0.0000001 renders as "0.000000" and is refused.
  if (!(duration > 0) || !edf_fields::NumberFieldFits(duration) || !(edf_fields::NumberFieldValue(duration) > 0)) {
    SetError(error, "the record duration must be above 0 and fit the header's 8 characters");
    return false;
  }
  return true;
}

edf_file_t* edf_file_create(const char* path, int64_t start_time, std::string* error) {
  if (!path || !*path) {
    SetError(error, "no file name was given");
    return nullptr;
  }
  // Another run may make or replace the file between the steps: each step
  // looks again at what the path names, and gives up after a few rounds.
  for (int round = 0; round < kCreateRounds; ++round) {
    if (!RemoveUnlessRecorded(path, error)) return nullptr;
    // Permissions as any program would create a document: the user's umask decides.
    const int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;  // made by another run meanwhile: look at it again
      SetError(error, SystemError("cannot create the file", errno));
      return nullptr;
    }
    // Marked before anything goes in. A run that took it or replaced it
    // meanwhile keeps it: this one gives way.
    if (edf_lock::TakeRecordingLock(fd) == edf_lock::Take::kHeld || !edf_lock::IsFileAtPath(fd, path)) {
      close(fd);
      SetError(error, edf_lock::kBeingRecorded);
      return nullptr;
    }
    return NewFileRecord(fd, start_time);
  }
  SetError(error, "other programs kept making a file of that name");
  return nullptr;
}

// Opens a file that must already exist, and once locked must be regular, empty and still at the
// path. O_NOFOLLOW and O_NONBLOCK keep a link from being followed and a named pipe from blocking.
edf_file_t* edf_file_take(const char* path, int64_t start_time, std::string* error) {
  if (!path || !*path) {
    SetError(error, "no file name was given");
    return nullptr;
  }
  int fd = open(path, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    SetError(error, SystemError("cannot open the file", errno));
    return nullptr;
  }
  if (edf_lock::TakeRecordingLock(fd) == edf_lock::Take::kHeld) {
    SetError(error, edf_lock::kBeingRecorded);
    close(fd);
    return nullptr;
  }
  struct stat info {};
  // These checks come after the lock, so the file they describe is the one this run now holds.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != 0 || !edf_lock::IsFileAtPath(fd, path)) {
    SetError(error, "it is no longer the empty file made for this run");
    close(fd);
    return nullptr;
  }
  return NewFileRecord(fd, start_time);
}

edf_file_t* edf_file_open(const char* path, std::string* error) {
  if (!path || !*path) {
    SetError(error, "no file name was given");
    return nullptr;
  }
  // Non-blocking so that a named pipe at the path cannot hang the open; it
  // is then refused as not a regular file.
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    SetError(error, SystemError("cannot open the file", errno));
    return nullptr;
  }
  // ReadHeader leaves the descriptor to the caller, so it is closed here on failure; otherwise it
  // belongs to the returned record.
  edf_file_t* file = ReadHeader(fd, error);
  if (!file) close(fd);
  return file;
}

bool edf_file_add_signal(edf_file_t* file, const edf_signal_t* signal, std::string* error) {
  if (!file || !signal) {
    SetError(error, "no file or no signal");
    return false;
  }
  if (!file->writable) {
    SetError(error, "the file is open for reading only");
    return false;
  }
  // Every record's layout depends on the signals, so the list is fixed once a record exists.
  if (file->record_count > 0) {
    SetError(error, "signals cannot be added once records are written");
    return false;
  }
  if (file->signal_count >= kEdfMaxSignals) {
    SetError(error, "an EDF file holds at most 9999 signals");
    return false;
  }
  if (!edf_signal_check(*signal, error)) return false;
  // int64_t arithmetic keeps the sum from overflowing before the comparison.
  if (2 * (static_cast<int64_t>(file->record_size) + signal->samples_per_record) > kEdfMaxRecordBytes) {
    SetError(error, "the data records would be larger than 256 MiB");
    return false;
  }
  edf_signal_t stored = *signal;
  // Keep what readers will get back from the header, so that samples are
  // converted with the same limits when writing and reading.
  stored.physical_minimum = edf_fields::NumberFieldValue(signal->physical_minimum);
  stored.physical_maximum = edf_fields::NumberFieldValue(signal->physical_maximum);
  // A NUL at each field width keeps every text within its header field, even when the caller
  // filled the struct without CopyText.
  stored.label[16] = stored.transducer[80] = stored.physical_dimension[8] = stored.prefiltering[80] = '\0';
  file->signals.push_back(stored);
  file->signal_count = static_cast<uint16_t>(file->signals.size());
  // Each signal adds 256 bytes to the header and its samples to every record.
  file->header_bytes += kEdfSignalHeaderBytes;
  file->record_size += signal->samples_per_record;
  return true;
}

std::vector<char> edf_file_render_header(const edf_file_t* file) {
  const size_t signals = file->signals.size();
  // The header starts all blank so that fields shorter than their width are padded.
  std::vector<char> header(kEdfMainHeaderBytes * (signals + 1), ' ');
  char* main = header.data();
  edf_fields::PutText(main + kVersion, 8, file->version);
  edf_fields::PutText(main + kPatient, 80, file->patient_id);
  edf_fields::PutText(main + kRecording, 80, file->recording_id);
  std::time_t start = static_cast<std::time_t>(file->start_time);
  std::tm local{};
  // When localtime_r cannot convert the start, a fixed start is written so that ReadHeader can
  // still parse the fields.
  if (localtime_r(&start, &local)) {
    PutTwoDigits(main + kStartDate, local.tm_mday, local.tm_mon + 1, local.tm_year);
    PutTwoDigits(main + kStartTime, local.tm_hour, local.tm_min, local.tm_sec);
  } else {
    edf_fields::PutText(main + kStartDate, 8, "01.01.85");
    edf_fields::PutText(main + kStartTime, 8, "00.00.00");
  }
  char header_bytes[16];
  // Eight digits with leading zeros: 3 signals give "00001024".
  std::snprintf(header_bytes, sizeof header_bytes, "%08d", kEdfMainHeaderBytes * static_cast<int>(signals + 1));
  edf_fields::PutText(main + kHeaderBytes, 8, header_bytes);
  std::memset(main + kReserved, ' ', 44);
  PutInteger(main + kRecordCount, 8, file->record_count);
  PutNumberText(main + kDuration, 8, edf_fields::FormatNumberField(file->record_duration));
  PutInteger(main + kSignalCount, 4, static_cast<int64_t>(signals));

  std::vector<char> images(signals * kEdfSignalHeaderBytes);
  for (size_t s = 0; s < signals; ++s) RenderSignalImage(file->signals[s], images.data() + s * kEdfSignalHeaderBytes);
  char* out = header.data() + kEdfMainHeaderBytes;
  // This reverses the split in ReadHeader, writing each field for all signals in turn.
  for (const edf_signal_field_t& field : edf_signal_field_layout) {
    for (size_t s = 0; s < signals; ++s) {
      std::memcpy(out, images.data() + s * kEdfSignalHeaderBytes + field.offset, static_cast<size_t>(field.width));
      out += field.width;
    }
  }
  return header;
}

bool edf_file_write_header(edf_file_t* file, std::string* error) {
  // Read-only files are refused here; the whole header goes to offset 0.
  if (!file || file->descriptor < 0 || !file->writable) {
    SetError(error, "the file is not open for writing");
    return false;
  }
  std::vector<char> header = edf_file_render_header(file);
  int code = 0;
  if (!WriteAllAt(file->descriptor, header.data(), header.size(), 0, &code)) {
    SetError(error, SystemError("cannot write the header", code));
    return false;
  }
  return true;
}

namespace {

// Once records exist only the record count changes: its 8 bytes are all that
// needs writing after each record.
bool WriteRecordCount(edf_file_t* file, std::string* error) {
  char field[8];
  // Example: 12 records give "12" followed by six blanks, written at offset 236.
  PutInteger(field, sizeof field, file->record_count);
  int code = 0;
  if (!WriteAllAt(file->descriptor, field, sizeof field, kRecordCount, &code)) {
    SetError(error, SystemError("cannot write the header", code));
    return false;
  }
  return true;
}

}  // namespace

int64_t edf_file_record_offset(const edf_file_t* file, int32_t n) {
  // int64_t arithmetic is used throughout: with a header of 768 and a record_size of 500, record 3
  // starts at 768 + 3 * 1000 = 3768.
  return static_cast<int64_t>(file->header_bytes) + static_cast<int64_t>(n) * 2 * file->record_size;
}

// samples must hold record_size 16-bit values. Returns the number of bytes written, or -1 with the
// file left as it was before the call.
int64_t edf_file_append_record(edf_file_t* file, const int16_t* samples, std::string* error) {
  if (!file || file->descriptor < 0 || !file->writable || !samples) {
    SetError(error, "the file is not open for writing");
    return -1;
  }
  if (file->record_size <= 0) {
    SetError(error, "the file has no signals");
    return -1;
  }
  if (file->record_count >= kEdfMaxRecords) {
    SetError(error, "the file holds the most records an EDF header can count");
    return -1;
  }
  const int64_t offset = edf_file_record_offset(file, file->record_count);
  const size_t bytes = 2 * static_cast<size_t>(file->record_size);
  int code = 0;
  // reason keeps the first error so that the rollback below can report it.
  std::string reason;
  // The first record must not land in a file without a header. Later on the
  // disk already holds this header: its fields are fixed once records exist.
  if (file->record_count == 0 && !edf_file_write_header(file, &reason)) {
    SetError(error, reason);
    return -1;
  }
  if (!WriteAllAt(file->descriptor, samples, bytes, offset, &code)) {
    reason = SystemError("cannot write the record", code);
  } else {
    // The count is raised before WriteRecordCount because that function writes file->record_count;
    // each failure after this point lowers it again.
    ++file->record_count;
    if (!WriteRecordCount(file, &reason)) {
      --file->record_count;
    } else if (file->flush_each_record && fdatasync(file->descriptor) != 0) {
      reason = SystemError("cannot flush the record to the disk", errno);
      --file->record_count;
    } else {
      return static_cast<int64_t>(bytes);
    }
  }
  // Leave the file as it was: without the record, its header counting the rest.
  if (ftruncate(file->descriptor, static_cast<off_t>(offset)) == 0) edf_file_write_header(file, nullptr);
  SetError(error, reason);
  return -1;
}

// Overwrites a record already counted. The count and header stay as they are, and the record is
// always flushed, whatever flush_each_record says.
bool edf_file_write_record(edf_file_t* file, int32_t n, const int16_t* samples, std::string* error) {
  if (!file || file->descriptor < 0 || !file->writable || !samples) {
    SetError(error, "the file is not open for writing");
    return false;
  }
  if (n < 0 || n >= file->record_count) {
    SetError(error, "record " + std::to_string(n) + " is not in the file");
    return false;
  }
  int code = 0;
  if (!WriteAllAt(file->descriptor, samples, 2 * static_cast<size_t>(file->record_size),
                  edf_file_record_offset(file, n), &code)) {
    SetError(error, SystemError("cannot write the record", code));
    return false;
  }
  if (fdatasync(file->descriptor) != 0) {
    SetError(error, SystemError("cannot flush the record to the disk", errno));
    return false;
  }
  return true;
}

// Works on read-only files too; buffer must hold record_size values. A read that ends early
// without a system error means the file is shorter than its count.
bool edf_file_read_record(const edf_file_t* file, int32_t n, int16_t* buffer, std::string* error) {
  if (!file || file->descriptor < 0 || !buffer) {
    SetError(error, "the file is not open");
    return false;
  }
  if (n < 0 || n >= file->record_count) {
    SetError(error, "record " + std::to_string(n) + " is not in the file");
    return false;
  }
  int code = 0;
  if (!ReadAllAt(file->descriptor, buffer, 2 * static_cast<size_t>(file->record_size), edf_file_record_offset(file, n),
                 &code)) {
    SetError(error,
             code ? SystemError("cannot read the record", code) : "record " + std::to_string(n) + " is cut short");
    return false;
  }
  return true;
}

// The record is always freed, so the pointer is invalid afterwards whatever is returned. A
// writable file gets its full header rewritten and flushed; a close failure is reported only when
// nothing failed before it, so the first error is kept.
bool edf_file_close(edf_file_t* file, std::string* error) {
  if (!file) return true;
  bool ok = true;
  if (file->writable && file->descriptor >= 0) {
    ok = edf_file_write_header(file, error);
    if (ok && fdatasync(file->descriptor) != 0) {
      SetError(error, SystemError("cannot flush the file to the disk", errno));
      ok = false;
    }
  }
  if (file->descriptor >= 0 && close(file->descriptor) != 0 && ok) {
    SetError(error, SystemError("cannot close the file", errno));
    ok = false;
  }
  delete file;
  return ok;
}
