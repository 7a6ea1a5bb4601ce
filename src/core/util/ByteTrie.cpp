#include "core/util/ByteTrie.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

byte_trie_t* byte_trie_new() { return static_cast<byte_trie_t*>(std::calloc(1, sizeof(byte_trie_t))); }

void* byte_trie_insert(byte_trie_t* root, const char* key, void* value) {
  if (!root || !key) return nullptr;
  byte_trie_t* node = root;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key); *p; ++p) {
    byte_trie_t*& child = node->children[*p];
    if (!child) {
      // A path left part-way when memory runs out holds no value: finds still miss.
      child = byte_trie_new();
      if (!child) return nullptr;
    }
    node = child;
  }
  void* previous = node->value;
  node->value = value;
  return previous;
}

void* byte_trie_find(const byte_trie_t* root, const char* key) {
  if (!root || !key) return nullptr;
  const byte_trie_t* node = root;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key); *p; ++p) {
    node = node->children[*p];
    if (!node) return nullptr;
  }
  return node->value;
}

void byte_trie_for_each(const byte_trie_t* node, const std::function<void(void*)>& function) {
  if (!node || !function) return;
  // Explicit stack: a long key must not exhaust the call stack.
  std::vector<const byte_trie_t*> pending{node};
  while (!pending.empty()) {
    const byte_trie_t* current = pending.back();
    pending.pop_back();
    if (current->value) function(current->value);
    for (int b = 255; b >= 0; --b)
      if (current->children[b]) pending.push_back(current->children[b]);
  }
}

void byte_trie_free(byte_trie_t* node) {
  if (!node) return;
  std::vector<byte_trie_t*> pending{node};
  while (!pending.empty()) {
    byte_trie_t* current = pending.back();
    pending.pop_back();
    for (byte_trie_t* child : current->children)
      if (child) pending.push_back(child);
    std::free(current);
  }
}

void byte_trie_clear(byte_trie_t* root) {
  if (!root) return;
  for (byte_trie_t*& child : root->children) {
    byte_trie_free(child);
    child = nullptr;
  }
}

// The walk keeps, per level, the node and the child position reached in it;
// the positions from the root down spell the current key.
struct byte_trie_iterator_t {
  std::vector<const byte_trie_t*> nodes;
  std::vector<int> positions;
};

byte_trie_iterator_t* byte_trie_iterator_new(const byte_trie_t* root) {
  auto* iterator = new (std::nothrow) byte_trie_iterator_t;
  if (iterator && root) {
    iterator->nodes.push_back(root);
    iterator->positions.push_back(-1);
  }
  return iterator;
}

void* byte_trie_iterator_next(byte_trie_iterator_t* iterator) {
  if (!iterator) return nullptr;
  auto& nodes = iterator->nodes;
  auto& positions = iterator->positions;
  while (!nodes.empty()) {
    const byte_trie_t* node = nodes.back();
    int& position = positions.back();
    // Find the next present child after the current position.
    ++position;
    while (position < 256 && !node->children[position]) ++position;
    if (position == 256) {  // this node is done: go back up
      nodes.pop_back();
      positions.pop_back();
      continue;
    }
    const byte_trie_t* child = node->children[position];
    nodes.push_back(child);
    positions.push_back(-1);
    if (child->value) return child->value;
  }
  return nullptr;
}

bool byte_trie_iterator_key(const byte_trie_iterator_t* iterator, char* buffer, std::size_t size) {
  if (!iterator || !buffer) return false;
  // Every level but the deepest one (the node just returned) holds a key byte.
  std::size_t depth = iterator->positions.empty() ? 0 : iterator->positions.size() - 1;
  if (depth > kByteTrieMaxKey || depth + 1 > size) return false;
  for (std::size_t i = 0; i < depth; ++i) buffer[i] = static_cast<char>(iterator->positions[i]);
  buffer[depth] = '\0';
  return true;
}

void byte_trie_iterator_free(byte_trie_iterator_t* iterator) { delete iterator; }

byte_trie_t* byte_trie_copy(const byte_trie_t* root) {
  if (!root) return nullptr;
  byte_trie_t* copy = byte_trie_new();
  if (!copy) return nullptr;
  // Node by node, so that keys of any length come across; the root's own
  // value (the empty key) is not copied.
  std::vector<std::pair<const byte_trie_t*, byte_trie_t*>> pending{{root, copy}};
  while (!pending.empty()) {
    auto [from, to] = pending.back();
    pending.pop_back();
    for (int b = 0; b < 256; ++b) {
      if (!from->children[b]) continue;
      byte_trie_t* child = byte_trie_new();
      if (!child) {
        byte_trie_free(copy);
        return nullptr;
      }
      child->value = from->children[b]->value;
      to->children[b] = child;
      pending.emplace_back(from->children[b], child);
    }
  }
  return copy;
}
