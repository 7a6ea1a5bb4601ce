// Damaged and hostile containers: every one is refused with a reason at the
// first step that meets the damage (opening the container, opening the inner
// file, or reading it), never with a crash or a hang.
#include <gtest/gtest.h>

#include <functional>

#include "storage/container/ContainerTestFiles.h"
#include "storage/container/zvfs.h"
#include "support/TestPaths.h"

namespace {

using namespace container_test;

// The container MakeContainer writes with P = 995 and one inner file "a" of
// 2000 bytes: directory block at 1024 (entry: root at 1053, length at 1061),
// root index block at 2048 (parent at 2077, entries from 2085), data blocks
// at 3072, 4096 and 5120.
constexpr size_t kDirectory = 1024, kRoot = 2048, kFirstData = 3072;
// Offsets inside every block, as the fresh-layout test reads them: kind byte, own offset, next
// link, used count, then the payload start. Block 1024, for example, holds its own offset at 1033
// and its payload from 1053.
constexpr size_t kKind = 0, kNext = 17, kSelf = 9, kUsed = 25, kPayload = 29;

// One damage case: apply edits a copy of the good container's bytes, and the case passes when
// reason appears anywhere in the first error FirstError returns for name.
struct Damage {
  const char* what;
  std::function<void(std::string&)> apply;
  const char* reason;      // a piece of the error text
  const char* name = "a";  // the inner file to open
};

// Opens, opens the inner file, reads it all: the first failure's text.
std::string FirstError(const std::string& path, const char* name) {
  // Starts empty, so a container that opens, finds the file and reads it whole yields the empty
  // string the good-container check expects.
  std::string error;
  zvfs_container_t* c = zvfs_open(path.c_str(), &error);
  // Until a container exists, only the out-parameter holds the reason; every later step reports
  // through c->error.
  if (!c) return error;
  zvfs_file_t* f = zvfs_file_open(c, name);
  if (f) {
    // Asks for exactly the claimed length, so a chain that ends early or a refused block shows up
    // as a short read or a non-OK status.
    std::vector<uint8_t> bytes(static_cast<size_t>(zvfs_file_length(f)));
    const int64_t got = zvfs_file_read(f, bytes.data(), static_cast<int64_t>(bytes.size()));
    if (got != static_cast<int64_t>(bytes.size()) || f->status != ZVFS_OK) error = c->error;
    zvfs_file_delete(f);
  } else {
    error = c->error;
  }
  zvfs_container_free(c);
  return error;
}

TEST(ZvfsBadInput, DamagedContainersAreRefusedWithAReason) {
  // Used 4 exceeds a directory block's three entries, 62 exceeds an index block's 61, and 988
  // exceeds a data block's 987 bytes. 3500 lies inside the first data block (3072 to 4095). 2000
  // and 2050 sit off the 1024-byte grid, 1024 is a directory block rather than an index, and 0 is
  // the header. The directory loop only shows when the lookup follows the next link, which opening
  // the absent name "missing" forces. A payload of 996 makes blocks of 1025 bytes, so the blocks
  // no longer line up with the file.
  const Damage damages[] = {
      {"bad magic", [](std::string& b) { b[0] = 'X'; }, "not a container"},
      {"shorter than a header", [](std::string& b) { b.resize(10); }, "not a container"},
      {"unknown version", [](std::string& b) { PatchAt<uint16_t>(b, 6, 2); }, "version"},
      {"payload 0", [](std::string& b) { PatchAt<uint32_t>(b, 8, 0); }, "payload"},
      {"payload 4 GiB", [](std::string& b) { PatchAt<uint32_t>(b, 8, 0xFFFFFFFF); }, "payload"},
      {"payload off by one", [](std::string& b) { PatchAt<uint32_t>(b, 8, 996); }, "cut short"},
      {"first block beyond the file", [](std::string& b) { PatchAt<uint64_t>(b, 12, 1ull << 40); }, "first block"},
      {"cut by one byte", [](std::string& b) { b.pop_back(); }, "cut short"},
      {"cut inside a block", [](std::string& b) { b.resize(3500); }, "cut short"},
      {"directory chain loops", [](std::string& b) { PatchAt<int64_t>(b, kDirectory + kNext, kDirectory); }, "loops",
       "missing"},
      {"directory link outside the file", [](std::string& b) { PatchAt<int64_t>(b, kDirectory + kNext, 1 << 30); },
       "links outside"},
      {"directory link off a boundary", [](std::string& b) { PatchAt<int64_t>(b, kDirectory + kNext, 2000); },
       "links outside"},
      {"directory used above capacity", [](std::string& b) { PatchAt<uint32_t>(b, kDirectory + kUsed, 4); },
       "counts more"},
      {"root off a block boundary", [](std::string& b) { PatchAt<int64_t>(b, kDirectory + kPayload, 2050); },
       "no block starts"},
      {"root names a directory block", [](std::string& b) { PatchAt<int64_t>(b, kDirectory + kPayload, 1024); },
       "expected kind"},
      {"length beyond every block", [](std::string& b) { PatchAt<int64_t>(b, kDirectory + kPayload + 8, 1ll << 40); },
       "claims more"},
      {"negative length", [](std::string& b) { PatchAt<int64_t>(b, kDirectory + kPayload + 8, -5); }, "claims more"},
      {"index names itself", [](std::string& b) { PatchAt<int64_t>(b, kRoot + kPayload + 16, kRoot); },
       "loops or is too deep"},
      {"index without entries", [](std::string& b) { PatchAt<uint32_t>(b, kRoot + kUsed, 0); }, "without entries"},
      {"index used above capacity", [](std::string& b) { PatchAt<uint32_t>(b, kRoot + kUsed, 62); }, "counts more"},
      {"index entry names the header", [](std::string& b) { PatchAt<int64_t>(b, kRoot + kPayload + 16, 0); },
       "no block starts"},
      {"data used above capacity", [](std::string& b) { PatchAt<uint32_t>(b, kFirstData + kUsed, 988); },
       "counts more"},
      {"data block at a wrong own offset", [](std::string& b) { PatchAt<int64_t>(b, kFirstData + kSelf, 4096); },
       "links outside"},
      {"data block of an unknown kind", [](std::string& b) { b[kFirstData + kKind] = 9; }, "expected kind"},
      {"data chain ends before the length", [](std::string& b) { PatchAt<int64_t>(b, kFirstData + kNext, -1); },
       "ends before its length"},
  };
  jex::test::TempDir dir;
  const std::string good = dir.File("good.zvfs");
  // 2000 bytes need three 987-byte data blocks, which gives the data blocks at 3072, 4096 and 5120
  // that the offsets above assume.
  ASSERT_TRUE(MakeContainer(good, kZvfsDefaultPayload, {"a"}, 2000));
  const std::string bytes = ReadFileBytes(good);
  // The undamaged file must pass every step, so each refusal below comes from its damage alone.
  ASSERT_EQ(FirstError(good, "a"), "");
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    // Each case damages a fresh copy of the good bytes, so no damage carries over into the next
    // case.
    std::string damaged = bytes;
    damage.apply(damaged);
    const std::string path = dir.File("damaged.zvfs");
    WriteFileBytes(path, damaged);
    const std::string error = FirstError(path, damage.name);
    // Only a piece of the message is matched, so the rest of each text may differ.
    EXPECT_NE(error.find(damage.reason), std::string::npos) << "error: " << error;
  }
}

TEST(ZvfsBadInput, PathsThatAreNotFilesAreRefused) {
  jex::test::TempDir dir;
  std::string error;
  // A directory and an absent path both give a null container, but with different reasons.
  EXPECT_EQ(zvfs_open(dir.path().c_str(), &error), nullptr);
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  EXPECT_EQ(zvfs_open(dir.File("missing.zvfs").c_str(), &error), nullptr);
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

}  // namespace
