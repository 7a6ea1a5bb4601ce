// The container on disk: its exact layout, inner files across block and
// index-split boundaries read back after reopening, seeking at the edges, and
// a read-only container that is never written.
#include <gtest/gtest.h>

#include <random>

#include "storage/container/ContainerTestFiles.h"
#include "storage/container/zvfs.h"
#include "support/TestPaths.h"

namespace {

using namespace container_test;

// Every block, the header included, is 1024 bytes under the default payload, so blocks start at 0,
// 1024, 2048 and so on.
constexpr int64_t kBlock = 1024;  // 29 + 995
// A 987-byte file fills one data block exactly, and byte 987 is the first byte of a second block.
constexpr int64_t kData = 987;    // 995 - 8

// Frees the container on scope exit, even when an ASSERT returns early. error is declared before
// c, so it is already constructed when the initializer hands its address to zvfs_open.
struct OpenContainer {
  explicit OpenContainer(const std::string& path) : c(zvfs_open(path.c_str(), &error)) {}
  ~OpenContainer() { zvfs_container_free(c); }
  std::string error;
  zvfs_container_t* c;
};

TEST(Zvfs, FreshContainerHasTheDocumentedLayout) {
  jex::test::TempDir dir;
  const std::string path = dir.File("new.zvfs");
  std::string error;
  zvfs_container_t* c = zvfs_create(path.c_str(), kZvfsDefaultPayload, &error);
  ASSERT_NE(c, nullptr) << error;
  zvfs_container_free(c);
  const std::string bytes = ReadFileBytes(path);
  // The 2049 bytes are the 1024-byte header block, the empty directory block at 1024, and one
  // trailing byte at 2048 that is checked last.
  ASSERT_EQ(bytes.size(), 2049u);
  EXPECT_EQ(bytes.substr(0, 4), "ZVFS");
  EXPECT_EQ(ValueAt<uint16_t>(bytes, 4), 0);
  EXPECT_EQ(ValueAt<uint16_t>(bytes, 6), 1);
  EXPECT_EQ(ValueAt<uint32_t>(bytes, 8), 995u);
  EXPECT_EQ(ValueAt<uint64_t>(bytes, 12), 1024u);
  // The header fields end at byte 20, with the first-block offset taking eight bytes from 12; the
  // rest of the header block is zero.
  EXPECT_EQ(bytes.find_first_not_of('\0', 20), 1024u);
  // The directory block reads: kind 3, previous link -1, own offset 1024, next link -1, used 0,
  // then a zero payload.
  EXPECT_EQ(bytes[1024], 3);
  EXPECT_EQ(ValueAt<int64_t>(bytes, 1025), -1);
  EXPECT_EQ(ValueAt<int64_t>(bytes, 1033), 1024);
  EXPECT_EQ(ValueAt<int64_t>(bytes, 1041), -1);
  EXPECT_EQ(ValueAt<uint32_t>(bytes, 1049), 0u);
  EXPECT_EQ(bytes.find_first_not_of('\0', 1053), 2048u);
  EXPECT_EQ(static_cast<uint8_t>(bytes[2048]), 0xFF);
}

TEST(Zvfs, CreatingRefusesAnExistingPathAndUnusablePayloads) {
  jex::test::TempDir dir;
  const std::string path = dir.File("user.zvfs");
  WriteFileBytes(path, "a user's file");
  std::string error;
  // The refusal must leave the existing file's bytes as they were, as the next lines check.
  EXPECT_EQ(zvfs_create(path.c_str(), kZvfsDefaultPayload, &error), nullptr);
  EXPECT_NE(error.find("exists already"), std::string::npos) << error;
  EXPECT_EQ(ReadFileBytes(path), "a user's file");
  // Each of these payloads must be refused with a null container.
  for (uint32_t payload : {0u, 271u, kZvfsMaxPayload + 1}) {
    EXPECT_EQ(zvfs_create(dir.File("p.zvfs").c_str(), payload, &error), nullptr) << payload;
  }
}

TEST(Zvfs, FourthInnerFileStartsASecondDirectoryBlock) {
  jex::test::TempDir dir;
  const std::string path = dir.File("four.zvfs");
  ASSERT_TRUE(MakeContainer(path, kZvfsDefaultPayload, {"a", "b", "c", "d"}, 10));
  const std::string bytes = ReadFileBytes(path);
  // This is the next link of the first directory block; the fourth name needs a new block because
  // the first block holds three entries.
  const int64_t second = ValueAt<int64_t>(bytes, 1024 + 17);
  ASSERT_GT(second, 1024);
  EXPECT_EQ(ValueAt<uint32_t>(bytes, 1024 + 25), 3u);
  EXPECT_EQ(bytes[static_cast<size_t>(second)], 3);
  // The second block's previous link points back to 1024, and its used count covers the single
  // entry d.
  EXPECT_EQ(ValueAt<int64_t>(bytes, static_cast<size_t>(second) + 1), 1024);
  EXPECT_EQ(ValueAt<uint32_t>(bytes, static_cast<size_t>(second) + 25), 1u);

  OpenContainer open(path);
  ASSERT_NE(open.c, nullptr) << open.error;
  // The listing returns all four names across both directory blocks.
  EXPECT_EQ(zvfs_list(open.c), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(ReadInner(open.c, "d"), Pattern(10));
  EXPECT_EQ(zvfs_file_open(open.c, "D"), nullptr);  // names are case-sensitive
  EXPECT_EQ(zvfs_file_open(open.c, "e"), nullptr);
}

// Sizes around the first block boundary, the first root split (62 data
// blocks) and the split of the new root (61 x 61 + 1 data blocks).
TEST(Zvfs, InnerFilesOfEverySizeReadBackAfterReopening) {
  // With kData at 987, the sizes 986, 987 and 988 straddle the first block end, and 60206 to 60208
  // straddle 61 x 987. 3672628 is 61 x 61 x 987 + 1, which needs 3722 data blocks.
  const int64_t sizes[] = {
      0, 1, kData - 1, kData, kData + 1, 61 * kData - 1, 61 * kData, 61 * kData + 1, 61 * 61 * kData + 1};
  // A fixed seed gives the same piece sizes and seek positions on every run.
  std::mt19937 random(7);
  for (const int64_t size : sizes) {
    SCOPED_TRACE(size);
    jex::test::TempDir dir;
    const std::string path = dir.File("sizes.zvfs");
    std::string error;
    zvfs_container_t* c = zvfs_create(path.c_str(), kZvfsDefaultPayload, &error);
    ASSERT_NE(c, nullptr) << error;
    zvfs_file_t* f = zvfs_file_create(c, "stream");
    ASSERT_NE(f, nullptr) << c->error;
    const std::vector<uint8_t> bytes = Pattern(size);
    // Uneven pieces, and single bytes through putc.
    int64_t written = 0;
    while (written < size) {
      // About one step in eight writes a single byte through putc.
      if (random() % 8 == 0) {
        ASSERT_EQ(zvfs_file_putc(f, bytes[static_cast<size_t>(written)]), 0);
        ++written;
        continue;
      }
      // Pieces of 1 to 3000 bytes, capped at what remains, so writes begin and end at arbitrary
      // points inside and across 987-byte blocks.
      const int64_t piece = std::min<int64_t>(size - written, 1 + random() % 3000);
      ASSERT_EQ(zvfs_file_write(f, bytes.data() + written, piece), piece) << c->error;
      written += piece;
    }
    ASSERT_EQ(zvfs_file_sync(f), 0) << c->error;
    const int64_t first_index = 2048;  // the root made with the file
    // The root must move off the index block made at 2048 for sizes of 60207 bytes or more, and
    // stay there for 60206 or less.
    EXPECT_EQ(f->entry.root != first_index, size >= 61 * kData) << "the root splits at the 62nd data block";
    zvfs_file_delete(f);
    zvfs_container_free(c);

    OpenContainer open(path);
    ASSERT_NE(open.c, nullptr) << open.error;
    zvfs_file_t* r = zvfs_file_open(open.c, "stream");
    ASSERT_NE(r, nullptr) << open.c->error;
    ASSERT_EQ(zvfs_file_length(r), size);
    // One byte more than the file is asked for, so a read that stops at the length returns exactly
    // size.
    std::vector<uint8_t> back(static_cast<size_t>(size) + 1);
    ASSERT_EQ(zvfs_file_read(r, back.data(), size + 1), size) << open.c->error;
    back.pop_back();
    EXPECT_TRUE(back == bytes);
    // The size > 0 guard keeps the modulo below from dividing by zero for the empty file.
    for (int i = 0; i < 50 && size > 0; ++i) {
      const int64_t at = static_cast<int64_t>(random() % static_cast<uint64_t>(size));
      ASSERT_EQ(zvfs_file_seek(r, at), 0);
      ASSERT_EQ(zvfs_file_getc(r), PatternByte(at)) << "at " << at;
    }
    // Only files longer than one block have a byte at position 987.
    if (size > kData) {
      ASSERT_EQ(zvfs_file_seek(r, kData), 0);
      EXPECT_EQ(r->data_start, kData) << "position 987 is the first byte of the second block";
    }
    zvfs_file_delete(r);
  }
}

TEST(Zvfs, SeekingAndReadingAtTheEnd) {
  jex::test::TempDir dir;
  const std::string path = dir.File("end.zvfs");
  ASSERT_TRUE(MakeContainer(path, kZvfsDefaultPayload, {"f"}, 2000));
  OpenContainer open(path);
  ASSERT_NE(open.c, nullptr);
  zvfs_file_t* f = zvfs_file_open(open.c, "f");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(zvfs_file_seek(f, 1500), 0);
  // Seeking past the length fails and leaves the position at 1500; seeking to the length itself is
  // allowed.
  EXPECT_EQ(zvfs_file_seek(f, 2001), -1);
  EXPECT_EQ(zvfs_file_tell(f), 1500);
  ASSERT_EQ(zvfs_file_seek(f, 2000), 0);
  uint8_t buffer[16];
  // A read at the end returns 0 and keeps status OK, while getc there returns 0 and sets
  // END_OF_FILE.
  EXPECT_EQ(zvfs_file_read(f, buffer, sizeof buffer), 0);
  EXPECT_EQ(f->status, ZVFS_OK);
  EXPECT_EQ(zvfs_file_getc(f), 0);
  EXPECT_EQ(f->status, ZVFS_END_OF_FILE);
  ASSERT_EQ(zvfs_file_seek(f, 1990), 0);
  // Asking for 16 bytes at 1990 of 2000 gives 10, and this short read at the end is not an error
  // status.
  EXPECT_EQ(zvfs_file_read(f, buffer, sizeof buffer), 10);
  EXPECT_EQ(f->status, ZVFS_OK);
  zvfs_file_delete(f);
}

TEST(Zvfs, InnerFileNamesAreCheckedWhenCreated) {
  jex::test::TempDir dir;
  std::string error;
  zvfs_container_t* c = zvfs_create(dir.File("n.zvfs").c_str(), kZvfsDefaultPayload, &error);
  ASSERT_NE(c, nullptr);
  zvfs_file_t* first = zvfs_file_create(c, "same");
  ASSERT_NE(first, nullptr);
  zvfs_file_delete(first);
  // The first handle was already deleted, yet the name stays taken in the container.
  EXPECT_EQ(zvfs_file_create(c, "same"), nullptr);
  EXPECT_NE(c->error.find("already"), std::string::npos) << c->error;
  // Names must be 1 to 255 bytes: empty and 256-byte names are refused, and 255 is accepted.
  EXPECT_EQ(zvfs_file_create(c, ""), nullptr);
  EXPECT_EQ(zvfs_file_create(c, std::string(256, 'x').c_str()), nullptr);
  zvfs_file_t* longest = zvfs_file_create(c, std::string(255, 'x').c_str());
  EXPECT_NE(longest, nullptr);
  zvfs_file_delete(longest);
  zvfs_container_free(c);
}

TEST(Zvfs, SetLengthLeavesNoStaleTail) {
  jex::test::TempDir dir;
  const std::string path = dir.File("cut.zvfs");
  std::string error;
  zvfs_container_t* c = zvfs_create(path.c_str(), kZvfsDefaultPayload, &error);
  ASSERT_NE(c, nullptr);
  zvfs_file_t* f = zvfs_file_create(c, "db");
  const std::vector<uint8_t> bytes = Pattern(5000);
  ASSERT_EQ(zvfs_file_write(f, bytes.data(), 5000), 5000);
  ASSERT_EQ(zvfs_file_seek(f, 0), 0);
  // Rewrites the first 1200 bytes with the same pattern, so the kept part matches Pattern(1200)
  // either way.
  ASSERT_EQ(zvfs_file_write(f, bytes.data(), 1200), 1200);
  // Cutting to 1200 drops bytes 1200 to 4999, and after reopening none of them may be read back.
  ASSERT_EQ(zvfs_file_set_length(f, 1200), 0);
  EXPECT_EQ(zvfs_file_set_length(f, 1201), ZVFS_FAILED) << "set_length only cuts";
  ASSERT_EQ(zvfs_file_sync(f), 0);
  zvfs_file_delete(f);
  zvfs_container_free(c);

  OpenContainer open(path);
  ASSERT_NE(open.c, nullptr);
  EXPECT_EQ(ReadInner(open.c, "db"), Pattern(1200));
}

TEST(Zvfs, ReadOnlyContainerIsNeverWritten) {
  jex::test::TempDir dir;
  const std::string path = dir.File("ro.zvfs");
  ASSERT_TRUE(MakeContainer(path, kZvfsDefaultPayload, {"f"}, 3000));
  const std::string before = ReadFileBytes(path);
  {
    OpenContainer open(path);
    ASSERT_NE(open.c, nullptr);
    // On a container from zvfs_open, creating, writing and cutting all fail, while seeking and
    // reading work and sync still returns 0.
    EXPECT_EQ(zvfs_file_create(open.c, "g"), nullptr);
    zvfs_file_t* f = zvfs_file_open(open.c, "f");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(zvfs_file_write(f, "x", 1), 0);
    EXPECT_EQ(zvfs_file_set_length(f, 10), ZVFS_FAILED);
    ASSERT_EQ(zvfs_file_seek(f, 2500), 0);
    EXPECT_EQ(zvfs_file_getc(f), PatternByte(2500));
    EXPECT_EQ(zvfs_file_sync(f), 0);
    zvfs_file_delete(f);
  }
  EXPECT_TRUE(ReadFileBytes(path) == before);
}

}  // namespace
