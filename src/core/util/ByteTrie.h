// A map from NUL-terminated keys to pointers with one 256-way node per key
// byte: the core type registry, allowed-value lists and stream name maps.
// The trie does not own its values; freeing it frees only the nodes.
// Nothing here locks: owners serialise access.
#pragma once

#include <cstddef>
#include <functional>

struct byte_trie_t {
  void* value;                 // value of the key that ends here; null when none
  byte_trie_t* children[256];  // child per next key byte
};

// A zeroed root (null when memory is short).
byte_trie_t* byte_trie_new();
// Stores the value under the key; returns what was stored there before.
// Returns null (and stores nothing) for a null root or key, or when memory runs out.
void* byte_trie_insert(byte_trie_t* root, const char* key, void* value);
// The value under the key; null when absent, or for a null root or key.
void* byte_trie_find(const byte_trie_t* root, const char* key);
// Calls `function` with every stored value of the subtree: the node's own first,
// then the children in byte order (keys in byte-wise order, prefixes first).
void byte_trie_for_each(const byte_trie_t* node, const std::function<void(void*)>& function);
// Frees the node and every node below it.
void byte_trie_free(byte_trie_t* node);
// Frees every child subtree of the root; the root and its own value stay.
void byte_trie_clear(byte_trie_t* root);
// A new trie with the same value pointers under the same keys (every non-empty
// key, whatever its length; the values are shared). Null for a null source or
// when memory is short.
byte_trie_t* byte_trie_copy(const byte_trie_t* root);

// Depth-first walk over the non-empty keys in byte-wise order.
struct byte_trie_iterator_t;
inline constexpr std::size_t kByteTrieMaxKey = 1024;  // deepest key the iterator writes

byte_trie_iterator_t* byte_trie_iterator_new(const byte_trie_t* root);
// The next stored value, or null at the end.
void* byte_trie_iterator_next(byte_trie_iterator_t* iterator);
// Writes the key of the value last returned, with its NUL, into `buffer`
// (`size` bytes). False, writing nothing, when it does not fit or is deeper
// than kByteTrieMaxKey levels.
bool byte_trie_iterator_key(const byte_trie_iterator_t* iterator, char* buffer, std::size_t size);
void byte_trie_iterator_free(byte_trie_iterator_t* iterator);
