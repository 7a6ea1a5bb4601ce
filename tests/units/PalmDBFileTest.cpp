// The reader of the LCD firmware file: record bounds from the record list,
// pieces of at most one block, and files whose list cannot be trusted.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "support/TestPaths.h"
#include "units/PalmDBFile.h"

namespace {

// Stores the low `width` bytes of the value at `at`, most significant byte first; at() throws
// rather than write past the vector.
void PutBigEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int width) {
  for (int i = width - 1; i >= 0; --i) bytes.at(at++) = static_cast<uint8_t>(value >> (8 * i));
}

// A file of `size` bytes (byte i holds i & 0xFF) listing records at `offsets`.
std::string WritePalmFile(const jex::test::TempDir& dir, const std::vector<uint32_t>& offsets, size_t size,
                          int declaredCount = -1) {
  std::vector<uint8_t> bytes(size);
  // Each byte holds its own position mod 256, so the contents of a piece show which file offset it
  // came from.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i);
  const uint32_t count =
      declaredCount < 0 ? static_cast<uint32_t>(offsets.size()) : static_cast<uint32_t>(declaredCount);
  // The record count is a two-byte field at offset 76, and list entries are eight-byte slots from
  // 78 with the offset in their first four bytes; a file too short for the count gets none.
  if (size >= 78) PutBigEndian(bytes, 76, count, 2);
  // Entries that would run past the end of the file are skipped, so the declared list can be
  // longer than what fits.
  for (size_t i = 0; i < offsets.size() && 78 + 8 * i + 8 <= size; ++i) PutBigEndian(bytes, 78 + 8 * i, offsets[i], 4);
  const std::string path = dir.File("lcd.pdb");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

TEST(PalmDBFileTest, RecordsRunToTheNextOffsetAndTheLastToTheEnd) {
  jex::test::TempDir dir;
  PalmDBFile file;
  // With offsets 100 and 300 in a 400-byte file, record 0 spans 100 to 300 (200 bytes) and record
  // 1 runs from 300 to the end of the file (100 bytes).
  ASSERT_TRUE(file.Open(WritePalmFile(dir, {100, 300}, 400)));
  ASSERT_EQ(file.GetRecordCount(), 2u);
  palm_db_file_record_t first{}, second{}, none{};
  ASSERT_TRUE(file.GetRecord(0, &first));
  ASSERT_TRUE(file.GetRecord(1, &second));
  EXPECT_FALSE(file.GetRecord(2, &none));
  EXPECT_EQ(first.start, 100u);
  EXPECT_EQ(first.end, 300u);
  EXPECT_EQ(first.size, 200u);
  EXPECT_EQ(second.start, 300u);
  EXPECT_EQ(second.end, 400u);
  EXPECT_EQ(second.size, 100u);

  // The first record goes out as 128 bytes and then 72.
  ASSERT_TRUE(file.StartRecord(first));
  uint8_t piece[PalmDBFile::kPieceSize];
  ASSERT_EQ(file.ReadPiece(piece), 128);
  EXPECT_EQ(piece[0], 100);
  // Byte 127 of the first piece is offset 227; the second piece covers offsets 228 to 299, and 299
  // is stored mod 256.
  EXPECT_EQ(piece[127], static_cast<uint8_t>(227));
  ASSERT_EQ(file.ReadPiece(piece), 72);
  EXPECT_EQ(piece[71], static_cast<uint8_t>(299));
  // Once the record's bytes are used up, the reader is no longer in a record and further reads
  // return 0.
  EXPECT_FALSE(file.InRecord());
  EXPECT_EQ(file.ReadPiece(piece), 0);
}

TEST(PalmDBFileTest, AnEmptyListAndAnEmptyPath) {
  jex::test::TempDir dir;
  PalmDBFile file;
  ASSERT_TRUE(file.Open(WritePalmFile(dir, {}, 78)));
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(file.GetRecordCount(), 0u);
  // An empty path returns true but leaves no file open.
  EXPECT_TRUE(file.Open(""));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(file.Open(dir.File("missing.pdb")));
}

TEST(PalmDBFileTest, RefusesListsThatDoNotFitTheFile) {
  struct Case {
    const char* what;
    std::vector<uint32_t> offsets;
    size_t size;
    int declared;
  };
  // A 60-byte file is too short for the 78-byte header, and a declared 40 entries need 78 + 320 =
  // 398 bytes, far more than 100.
  const Case cases[] = {
      {"shorter than the header", {}, 60, -1},
      {"offsets decrease", {300, 100}, 400, -1},
      {"offset past the end", {100, 500}, 400, -1},
      {"list longer than the file", {}, 100, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    jex::test::TempDir dir;
    PalmDBFile file;
    EXPECT_FALSE(file.Open(WritePalmFile(dir, c.offsets, c.size, c.declared)));
    EXPECT_FALSE(file.IsOpen());
    // A refused file reports no records at all, not a partial list.
    EXPECT_EQ(file.GetRecordCount(), 0u);
  }
}

}  // namespace
