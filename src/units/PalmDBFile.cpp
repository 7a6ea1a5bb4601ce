/*
 * Reads the Palm database's record list once at Open and keeps it as heap entries in records_,
 * which the upload then uses to read each record. StartRecord seeks to a record, and InRecord and
 * ReadPiece compare the file position with that record's end so that reading stops at the record
 * boundary. Close runs from the destructor and at the start of Open; it closes the file, frees
 * every entry and resets the current record.
 */
#include "units/PalmDBFile.h"

JEX_DATA_STORE_INSTANTIATE(PalmDBFileRecordDataStore_base);
JEX_DATA_STORE_WRAPPER_INSTANTIATE(PalmDBFileRecordDataStore_base);

namespace {

// Builds the value most significant byte first, so the bytes 00 03 give 3; at the end of the file
// it fails and leaves *value unchanged.
bool ReadBigEndian(std::FILE* file, int bytes, uint32_t* value) {
  uint32_t result = 0;
  for (int i = 0; i < bytes; ++i) {
    const int c = std::fgetc(file);
    if (c == EOF) return false;
    result = (result << 8) | static_cast<uint32_t>(c);
  }
  *value = result;
  return true;
}

}  // namespace

PalmDBFile::PalmDBFile() = default;

PalmDBFile::~PalmDBFile() { Close(); }

bool PalmDBFile::Open(const std::string& path) {
  Close();
  if (path.empty()) return true;
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) return false;
  if (!ReadRecordList()) {
    Close();
    return false;
  }
  return true;
}

void PalmDBFile::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  current_ = {0, 0, 0};
  ClearRecords();
}

bool PalmDBFile::ReadRecordList() {
  ClearRecords();
  if (!file_) return false;
  // The file size is found by seeking to the end; the list size and every offset below are checked
  // against it.
  if (std::fseek(file_, 0, SEEK_END) != 0) return false;
  const long size = std::ftell(file_);
  uint32_t count = 0;
  if (size < kRecordListOffset || std::fseek(file_, kRecordCountOffset, SEEK_SET) != 0 ||
      !ReadBigEndian(file_, 2, &count))
    return false;
  // The whole list must fit in the file: for example, 3 entries need 78 + 3 × 8 = 102 bytes.
  if (kRecordListOffset + kRecordEntrySize * static_cast<long>(count) > size) return false;

  palm_db_file_record_t* previous = nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t start = 0;
    uint32_t skipped = 0;
    // Each start must lie within the file and not below the previous start; equal starts are
    // allowed and give an empty record.
    if (!ReadBigEndian(file_, 4, &start) || !ReadBigEndian(file_, 4, &skipped) || start > static_cast<uint32_t>(size) ||
        (previous && start < previous->start)) {
      ClearRecords();
      return false;
    }
    // A record's end is only known once the next entry is read, so each entry completes the
    // previous one.
    if (previous) {
      previous->end = start;
      previous->size = start - previous->start;
    }
    // The entry starts empty (end equal to start) until the next entry or the file's end sets its
    // end; records_ holds it and ClearRecords deletes it.
    auto* record = new palm_db_file_record_t{start, start, 0};
    records_.PushBack(record);
    previous = record;
  }
  // The last record runs to the end of the file.
  if (previous) {
    previous->end = static_cast<uint32_t>(size);
    previous->size = previous->end - previous->start;
  }
  return true;
}

bool PalmDBFile::GetRecord(uint16_t index, palm_db_file_record_t* record) const {
  const palm_db_file_record_t* entry = index < records_.GetCount() ? records_.Get(index) : nullptr;
  if (!entry) return false;
  *record = *entry;
  return true;
}

void PalmDBFile::ClearRecords() {
  while (records_.GetCount() > 0) delete records_.PopBack();
}

bool PalmDBFile::StartRecord(const palm_db_file_record_t& record) {
  current_ = record;
  return file_ && std::fseek(file_, static_cast<long>(record.start), SEEK_SET) == 0;
}

bool PalmDBFile::InRecord() const {
  if (!file_) return false;
  const long position = std::ftell(file_);
  // A failed ftell (-1) counts as outside the record; the end offset itself is already outside.
  return position >= 0 && static_cast<uint64_t>(position) < current_.end;
}

int PalmDBFile::ReadPiece(uint8_t* buffer) {
  int count = 0;
  // InRecord is checked before each byte, so a piece stops at the record's end; a 300-byte record
  // reads as pieces of 128, 128 and 44 bytes.
  while (count < kPieceSize && InRecord()) {
    const int c = std::fgetc(file_);
    if (c == EOF) break;
    buffer[count++] = static_cast<uint8_t>(c);
  }
  return count;
}
