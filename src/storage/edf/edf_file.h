// The EDF file layer: a plain record describing one open EDF file and the
// functions that create, open, read and write it.
//
// On disk: a 256-byte main header, 256 bytes per signal stored field by field
// (all labels, then all transducers, ...), then fixed-size data records of
// 16-bit little-endian samples. Every number in the header is ASCII text.
//
// A file made by edf_file_create is written record by record and is always
// valid on disk between appends: the header's record count is rewritten and
// the data flushed after each one, so a crash loses at most the record being
// written. A file made by edf_file_open is read-only and is never written.
//
// The layer takes no thread lock; callers serialise access to one file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kEdfMainHeaderBytes = 256;
constexpr int kEdfSignalHeaderBytes = 256;
constexpr int kEdfMaxSignals = 9999;                 // the signal count field has 4 characters
constexpr int32_t kEdfMaxRecords = 99999999;         // the record count field has 8 characters
constexpr int64_t kEdfMaxRecordBytes = 256LL << 20;  // larger records are refused
// A recording longer than this (about 35,000 years) is refused: its times
// would not fit the time arithmetic of those who read it.
constexpr double kEdfMaxSeconds = 1099511627776.0;  // 2^40
constexpr double kEdfMinRecordSeconds = 1e-6;

// One signal header in memory.
struct edf_signal_t {
  char label[17];
  char transducer[81];
  char physical_dimension[9];
  double physical_minimum;  // as the header's text gives them
  double physical_maximum;
  int16_t digital_minimum;
  int16_t digital_maximum;
  int32_t samples_per_record;
  char prefiltering[81];
};

// One open file.
struct edf_file_t {
  int descriptor = -1;
  char version[9] = {};
  char patient_id[81] = {};
  char recording_id[81] = {};
  int64_t start_time = 0;  // seconds since 1970 (UTC)
  int32_t header_bytes = kEdfMainHeaderBytes;
  int32_t record_count = 0;
  double record_duration = 0.0;  // seconds, as the header's text gives it
  uint16_t signal_count = 0;
  std::vector<edf_signal_t> signals;
  int32_t record_size = 0;  // samples in one record, all signals

  bool writable = false;  // made by edf_file_create
  // Flush each appended record to the disk (fdatasync) before reporting
  // success. Only bulk writers that can redo their work turn this off.
  bool flush_each_record = true;
  // The header's record count was -1 or disagreed with the file's size; the
  // count was taken from the size.
  bool record_count_from_size = false;
};

// Place and width of each field within a signal's 256-byte image; the signal
// block stores field 0 of every signal, then field 1 of every signal, ...
struct edf_signal_field_t {
  int offset;
  int width;
};
extern const edf_signal_field_t edf_signal_field_layout[10];

// Creates (or replaces) the file and returns its record: version "0",
// identifications "Unknown", the given start time, no signals. Nothing is
// written yet. The record holds the file's recording lock until it is
// closed (see recording_lock.h): a file another recording holds is never
// replaced, nor is anything but a regular file or a link (a named pipe, a
// device, a socket, a folder: never opened nor removed). Null, with the
// reason in *error, when the file cannot be made.
edf_file_t* edf_file_create(const char* path, int64_t start_time, std::string* error = nullptr);

// The same for a file the caller created empty a moment ago, to hold the
// name for this run: it is written in place, never removed and made again
// (another process could take the name in between), and locked as a
// created one is. Null, with the reason, when it is not an empty regular
// file that can be written, or another recording holds it.
edf_file_t* edf_file_take(const char* path, int64_t start_time, std::string* error = nullptr);

// Opens an existing file read-only and validates its header. Null, with the
// reason in *error, when the file cannot be read or is not a usable EDF file.
edf_file_t* edf_file_open(const char* path, std::string* error = nullptr);

// A signal header filled with the given texts and limits (texts cut to their widths).
edf_signal_t edf_signal_make(const char* label, const char* transducer, const char* dimension, double physical_minimum,
                             double physical_maximum, int16_t digital_minimum, int16_t digital_maximum,
                             const char* prefiltering, int32_t samples_per_record);

// Checks that a signal can be stored so that readers get it back: samples per
// record above 0, digital minimum below maximum, physical limits that fit
// their 8-character fields and stay apart.
bool edf_signal_check(const edf_signal_t& signal, std::string* error = nullptr);

// Checks that a record duration is above 0 and survives its 8-character field.
bool edf_duration_check(double duration, std::string* error = nullptr);

// Appends a signal to a writable file that has no records yet. The physical
// limits are stored as the header will carry them. Nothing is written.
bool edf_file_add_signal(edf_file_t* file, const edf_signal_t* signal, std::string* error = nullptr);

// The 256 x (signal count + 1) header bytes of the record's current fields.
std::vector<char> edf_file_render_header(const edf_file_t* file);

// Writes the header at byte 0 of a writable file.
bool edf_file_write_header(edf_file_t* file, std::string* error = nullptr);

// Appends one record of record_size samples, then rewrites the header's
// record count (the whole header before the first record, when its fields are
// settled) and flushes the data to the disk (see flush_each_record).
// Returns the record bytes written, or -1 when anything failed: the file is
// then left as it was before the call (the record is not counted).
int64_t edf_file_append_record(edf_file_t* file, const int16_t* samples, std::string* error = nullptr);

// Overwrites record n (0 <= n < record count) in place.
bool edf_file_write_record(edf_file_t* file, int32_t n, const int16_t* samples, std::string* error = nullptr);

// Reads record n (0 <= n < record count) into a buffer of record_size samples.
bool edf_file_read_record(const edf_file_t* file, int32_t n, int16_t* buffer, std::string* error = nullptr);

// Byte offset of record n.
int64_t edf_file_record_offset(const edf_file_t* file, int32_t n);

// Writes the header of a writable file, closes the descriptor and frees the
// record; a read-only file is closed without writing. False when the last
// header write or the close failed (the record is freed in any case).
bool edf_file_close(edf_file_t* file, std::string* error = nullptr);
