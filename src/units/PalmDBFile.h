// Reader of the LCD firmware file of the deprivation unit, a Palm database:
// a 76-byte header, the record count N (big-endian uint16) at offset 76, N
// record entries of 8 bytes from offset 78 (a big-endian uint32 offset of the
// record's data, then 4 bytes not used here), and the records' data. A
// record runs from its offset to the next record's offset, the last one to
// the end of the file.
//
// A file whose record list does not fit in it, or whose offsets decrease or
// point past its end, is refused: every record read stays inside the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/util/DataStore.h"

struct palm_db_file_record_t {
  uint32_t start;  // offset of the record's data from the start of the file
  uint32_t end;    // offset just past its data
  uint32_t size;   // end - start
};

JEX_DATA_STORE_RECORD(PalmDBFileRecordDataStore_base, palm_db_file_record_t*, "palm_db_file_record_t_ptr");
JEX_DATA_STORE_WRAPPER(PalmDBFileRecordDataStore, PalmDBFileRecordDataStore_base);

class PalmDBFile {
 public:
  // Bytes ReadPiece fills at most: one block of the transfer.
  static constexpr int kPieceSize = 128;
  // Where the record count lies, and the first record entry.
  static constexpr long kRecordCountOffset = 76;
  static constexpr long kRecordListOffset = 78;
  static constexpr long kRecordEntrySize = 8;

  PalmDBFile();
  ~PalmDBFile();
  PalmDBFile(const PalmDBFile&) = delete;
  PalmDBFile& operator=(const PalmDBFile&) = delete;

  // Closes an open file and forgets its records; an empty path ends there
  // (true). Otherwise opens the file and reads its record list: false when
  // the file cannot be opened or its record list is not sound (then nothing
  // stays open).
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }

  // Reads the record list of the open file; false (and no records) when the
  // list does not fit in the file or its offsets are not in order.
  bool ReadRecordList();
  uint32_t GetRecordCount() const { return records_.GetCount(); }
  // A copy of record `index`; false beyond the last.
  bool GetRecord(uint16_t index, palm_db_file_record_t* record) const;
  // Frees every record entry.
  void ClearRecords();

  // Makes `record` the one ReadPiece reads and moves to its first byte.
  bool StartRecord(const palm_db_file_record_t& record);
  // Whether the file position is still inside the current record.
  bool InRecord() const;
  // Reads the current record's next bytes, up to kPieceSize; the count (0 at
  // the record's end or on a read error).
  int ReadPiece(uint8_t* buffer);

 private:
  std::FILE* file_ = nullptr;
  palm_db_file_record_t current_{0, 0, 0};
  PalmDBFileRecordDataStore records_;
};
