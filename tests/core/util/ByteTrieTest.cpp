/*
 * Tests a C trie that maps null-terminated byte-string keys to `void*` values. Insert returns the
 * value it replaced, find returns null for a key that is only a prefix of stored keys, copy builds
 * a separate trie that points at the same values, and clear drops every key but the root's own
 * value. The iterator walks keys in unsigned byte order and writes the current key into a caller
 * buffer, refusing when the buffer is too small. Random keys are checked against `std::map`, which
 * orders strings the same way.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/util/ByteTrie.h"

namespace {

// Owns a trie for the length of a test.
struct Trie {
  // The root is created with the struct and freed by its destructor; a test may swap in another
  // root, which is then freed instead.
  byte_trie_t* root = byte_trie_new();
  ~Trie() { byte_trie_free(root); }
};

// Collects (key, value) pairs in iteration order. `byte_trie_iterator_next` returns null at the
// end, so stored values must never be null; the buffer holds the longest reportable key plus its
// terminator.
std::vector<std::pair<std::string, void*>> Walk(const byte_trie_t* root) {
  std::vector<std::pair<std::string, void*>> out;
  byte_trie_iterator_t* iterator = byte_trie_iterator_new(root);
  char key[kByteTrieMaxKey + 1];
  while (void* value = byte_trie_iterator_next(iterator)) {
    EXPECT_TRUE(byte_trie_iterator_key(iterator, key, sizeof key));
    out.emplace_back(key, value);
  }
  byte_trie_iterator_free(iterator);
  return out;
}

// Only the addresses matter: three distinct non-null values to store.
int values[3];

TEST(ByteTrieTest, InsertFindAndPrefixes) {
  Trie trie;
  EXPECT_EQ(byte_trie_insert(trie.root, "uint16", &values[0]), nullptr);
  // Inserting an existing key replaces its value and returns the one it replaced.
  EXPECT_EQ(byte_trie_insert(trie.root, "uint16", &values[1]), &values[0]);
  EXPECT_EQ(byte_trie_find(trie.root, "uint16"), &values[1]);
  EXPECT_EQ(byte_trie_find(trie.root, "uint1"), nullptr);  // a prefix without a value
  EXPECT_EQ(byte_trie_find(trie.root, "uint160"), nullptr);
  byte_trie_insert(trie.root, "uint1", &values[2]);
  EXPECT_EQ(byte_trie_find(trie.root, "uint1"), &values[2]);
  // The empty key names the root itself, which holds no value in this test.
  EXPECT_EQ(byte_trie_find(trie.root, ""), nullptr);
  EXPECT_EQ(byte_trie_find(nullptr, "uint1"), nullptr);
  EXPECT_EQ(byte_trie_find(trie.root, nullptr), nullptr);
  EXPECT_EQ(byte_trie_insert(nullptr, "x", &values[0]), nullptr);
}

TEST(ByteTrieTest, CopySharesTheValuesUnderTheSameKeys) {
  Trie trie;
  byte_trie_insert(trie.root, "uint8", &values[0]);
  byte_trie_insert(trie.root, "uint16", &values[1]);
  byte_trie_insert(trie.root, "bool", &values[2]);
  Trie copy;
  // The root made by `Trie` is freed first, so the destructor frees only the copy.
  byte_trie_free(copy.root);
  copy.root = byte_trie_copy(trie.root);
  ASSERT_NE(copy.root, nullptr);
  EXPECT_EQ(Walk(copy.root), Walk(trie.root));
  EXPECT_EQ(byte_trie_find(copy.root, "bool"), &values[2]);
  // A key added to the source after copying must not appear in the copy.
  byte_trie_insert(trie.root, "float", &values[0]);  // the copy is a trie of its own
  EXPECT_EQ(byte_trie_find(copy.root, "float"), nullptr);
  EXPECT_EQ(byte_trie_copy(nullptr), nullptr);
}

TEST(ByteTrieTest, ClearKeepsOnlyTheRootValue) {
  Trie trie;
  // The empty key stores its value on the root node.
  byte_trie_insert(trie.root, "", &values[0]);
  byte_trie_insert(trie.root, "a", &values[1]);
  byte_trie_insert(trie.root, "ab", &values[2]);
  EXPECT_EQ(byte_trie_find(trie.root, ""), &values[0]);
  byte_trie_clear(trie.root);
  EXPECT_EQ(byte_trie_find(trie.root, "a"), nullptr);
  EXPECT_EQ(byte_trie_find(trie.root, "ab"), nullptr);
  EXPECT_EQ(byte_trie_find(trie.root, ""), &values[0]);
  // Iteration starts below the root, so the root's value is never reported.
  EXPECT_TRUE(Walk(trie.root).empty());  // the root's own value is not walked
}

// Random keys (bytes 1-255, shared prefixes likely) against std::map: the
// walk, the iterator keys and for_each all follow the map's byte-wise order.
TEST(ByteTrieTest, OrderMatchesStdMapOverRandomKeys) {
  for (uint32_t seed : {5u, 6u, 7u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    Trie trie;
    std::map<std::string, void*> model;
    std::vector<int> storage(3000);
    // The bytes 0x7f, 0x80 and 0xff test the ordering: `std::string` compares bytes as unsigned
    // char, so 0x80 and 0xff sort after 0x7f, and the trie must order them the same way.
    const std::string alphabet = "ab\x01\x7f\x80\xff";
    for (int i = 0; i < 3000; ++i) {
      std::string key;
      int length = 1 + static_cast<int>(random() % 8);
      for (int j = 0; j < length; ++j)
        key += random() % 4 ? alphabet[random() % alphabet.size()] : static_cast<char>(1 + random() % 255);
      void* previous = byte_trie_insert(trie.root, key.c_str(), &storage[i]);
      auto found = model.find(key);
      // Repeated keys must return the value the model held for them.
      EXPECT_EQ(previous, found == model.end() ? nullptr : found->second);
      model[key] = &storage[i];
    }
    std::vector<std::pair<std::string, void*>> expected(model.begin(), model.end());
    EXPECT_EQ(Walk(trie.root), expected);

    std::vector<void*> visited;
    // `byte_trie_for_each` must visit the values in the same order as the iterator.
    byte_trie_for_each(trie.root, [&](void* value) { visited.push_back(value); });
    ASSERT_EQ(visited.size(), expected.size());
    for (size_t i = 0; i < visited.size(); ++i) EXPECT_EQ(visited[i], expected[i].second);

    for (const auto& [key, value] : model) ASSERT_EQ(byte_trie_find(trie.root, key.c_str()), value);
    byte_trie_t* copy = byte_trie_copy(trie.root);
    EXPECT_EQ(Walk(copy), expected);
    byte_trie_free(copy);
  }
}

TEST(ByteTrieTest, KeysBeyondTheIteratorDepthStillWork) {
  Trie trie;
  std::string deep(5000, 'k');
  byte_trie_insert(trie.root, deep.c_str(), &values[0]);
  byte_trie_insert(trie.root, "k", &values[1]);
  EXPECT_EQ(byte_trie_find(trie.root, deep.c_str()), &values[0]);

  byte_trie_iterator_t* iterator = byte_trie_iterator_new(trie.root);
  char key[kByteTrieMaxKey + 1];
  // `"k"` is a prefix of the deep key, so it comes first.
  EXPECT_EQ(byte_trie_iterator_next(iterator), &values[1]);
  char tiny[1];
  // A one-byte buffer has no room for `"k"` and its terminator, so the key is refused.
  EXPECT_FALSE(byte_trie_iterator_key(iterator, tiny, sizeof tiny));  // "k" needs two bytes
  EXPECT_EQ(byte_trie_iterator_next(iterator), &values[0]);
  // A key longer than the buffer is refused, but iteration still moves on to the end.
  EXPECT_FALSE(byte_trie_iterator_key(iterator, key, sizeof key));  // deeper than 1024
  EXPECT_EQ(byte_trie_iterator_next(iterator), nullptr);
  byte_trie_iterator_free(iterator);

  byte_trie_t* copy = byte_trie_copy(trie.root);  // copied node by node: the deep key comes too
  EXPECT_EQ(byte_trie_find(copy, deep.c_str()), &values[0]);
  byte_trie_free(copy);
}

}  // namespace
