/*
 * Builds and reads test containers through the zvfs calls. Pattern fills a buffer from
 * PatternByte. MakeContainer creates a container, writes and syncs one inner file per name, and
 * frees each handle and then the container. ReadInner sizes a buffer by the inner file's length
 * and keeps only the bytes actually read.
 */
#include "storage/container/ContainerTestFiles.h"

#include <gtest/gtest.h>

namespace container_test {

std::vector<uint8_t> Pattern(int64_t n) {
  std::vector<uint8_t> bytes(static_cast<size_t>(n));
  // Traced values: i = 2 gives 262 & 0xFF = 6, and i = 251 gives 32881 + 1 = 32882, whose low byte
  // is 114.
  for (int64_t i = 0; i < n; ++i) bytes[static_cast<size_t>(i)] = PatternByte(i);
  return bytes;
}

bool MakeContainer(const std::string& path, uint32_t payload, const std::vector<std::string>& names, int64_t n) {
  std::string error;
  zvfs_container_t* c = zvfs_create(path.c_str(), payload, &error);
  // EXPECT rather than ASSERT, because gtest's ASSERT returns void and cannot leave a bool
  // function; the failure is recorded and false is returned by hand.
  EXPECT_NE(c, nullptr) << error;
  if (!c) return false;
  const std::vector<uint8_t> bytes = Pattern(n);
  bool ok = true;
  for (const std::string& name : names) {
    zvfs_file_t* f = zvfs_file_create(c, name.c_str());
    EXPECT_NE(f, nullptr) << c->error;
    if (!f) {
      ok = false;
      break;
    }
    // A name counts only if all n bytes are accepted and sync returns 0.
    ok = zvfs_file_write(f, bytes.data(), n) == n && zvfs_file_sync(f) == 0;
    EXPECT_TRUE(ok) << c->error;
    zvfs_file_delete(f);
  }
  zvfs_container_free(c);
  return ok;
}

std::vector<uint8_t> ReadInner(zvfs_container_t* container, const char* name) {
  std::vector<uint8_t> bytes;
  zvfs_file_t* f = zvfs_file_open(container, name);
  if (!f) return bytes;
  bytes.resize(static_cast<size_t>(zvfs_file_length(f)));
  const int64_t got = zvfs_file_read(f, bytes.data(), static_cast<int64_t>(bytes.size()));
  // A short read shrinks the buffer to what arrived, and a zero or negative result leaves it
  // empty.
  bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
  zvfs_file_delete(f);
  return bytes;
}

}  // namespace container_test
