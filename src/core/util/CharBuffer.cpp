/*
 * Manages char_buffer_t records in malloc'd storage: each function sets length, capacity and data
 * together and keeps the text NUL-terminated. When memory runs out, a function falls back to
 * char_buffer_new's result or leaves the buffer as it was. Appending grows the area by fixed
 * 32-byte steps; setting grows it to the size the text needs.
 */
#include "core/util/CharBuffer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
constexpr int kInitialCapacity = 32;
constexpr int kGrowth = 32;
}  // namespace

char_buffer_t char_buffer_new() {
  char_buffer_t buffer{0, 0, nullptr};
  buffer.data = static_cast<char*>(std::calloc(kInitialCapacity, 1));
  if (buffer.data) buffer.capacity = kInitialCapacity;
  return buffer;
}

void char_buffer_free(char_buffer_t* buffer) {
  if (!buffer) return;
  std::free(buffer->data);
  buffer->data = nullptr;
  buffer->length = 0;
  buffer->capacity = 0;
}

char_buffer_t char_buffer_from_string(const char* text) {
  if (!text) return char_buffer_new();
  size_t n = std::strlen(text);
  // Lengths that would not fit the int fields give an empty buffer instead.
  if (n >= static_cast<size_t>(INT32_MAX)) return char_buffer_new();
  char_buffer_t buffer{0, 0, static_cast<char*>(std::malloc(n + 1))};
  if (!buffer.data) return char_buffer_new();
  std::memcpy(buffer.data, text, n + 1);
  buffer.length = static_cast<int>(n);
  buffer.capacity = static_cast<int>(n + 1);
  return buffer;
}

char_buffer_t char_buffer_copy(int length, int capacity, const char* text) {
  if (!text) return char_buffer_new();
  // Never read or write past either area: the copy holds at most capacity - 1
  // characters of the text and never more than `length`.
  size_t limit = capacity > 0 ? static_cast<size_t>(capacity) - 1 : 0;
  // Example: length 5, capacity 16 and text "hello world" copy "hello" into a 16-byte area;
  // capacity 0 gives an empty text in a 1-byte area.
  if (length >= 0 && static_cast<size_t>(length) < limit) limit = static_cast<size_t>(length);
  // strnlen stops at the limit, so a text without a NUL inside it is not read further.
  size_t n = strnlen(text, limit);
  size_t area = capacity > 0 ? static_cast<size_t>(capacity) : n + 1;
  char_buffer_t buffer{0, 0, static_cast<char*>(std::calloc(area, 1))};
  if (!buffer.data) return char_buffer_new();
  std::memcpy(buffer.data, text, n);
  buffer.length = static_cast<int>(n);
  buffer.capacity = static_cast<int>(area);
  return buffer;
}

void char_buffer_set(char_buffer_t* buffer, const char* text) {
  if (!buffer || !text) return;
  size_t n = std::strlen(text);
  // The n + 2 bound keeps the allocation size and the capacity inside int.
  if (n + 2 >= static_cast<size_t>(INT32_MAX)) return;
  if (!buffer->data || n + 1 > static_cast<size_t>(buffer->capacity)) {
    // The text may lie inside the old area: copy it out of the way first.
    char* grown = static_cast<char*>(std::malloc(n + 2));
    if (!grown) return;
    std::memcpy(grown, text, n + 1);
    std::free(buffer->data);
    buffer->data = grown;
    buffer->capacity = static_cast<int>(n + 1);
  } else {
    std::memmove(buffer->data, text, n + 1);
  }
  buffer->length = static_cast<int>(n);
}

char_buffer_t char_buffer_append_char(char_buffer_t* buffer, char character) {
  if (!buffer) return char_buffer_new();
  if (!buffer->data) {
    buffer->data = static_cast<char*>(std::calloc(kInitialCapacity, 1));
    if (!buffer->data) return char_buffer_new();
    buffer->length = 0;
    buffer->capacity = kInitialCapacity;
  }
  // Two bytes must stay free, for the new character and the NUL: a fresh 32-byte buffer grows to
  // 64 when the 31st character arrives, at length 30.
  if (buffer->length + 2 >= buffer->capacity) {
    // A step past INT32_MAX is not taken: the buffer is returned unchanged.
    if (buffer->capacity > INT32_MAX - kGrowth) return *buffer;
    char* grown = static_cast<char*>(std::realloc(buffer->data, static_cast<size_t>(buffer->capacity) + kGrowth));
    if (!grown) return *buffer;  // unchanged: the character is not appended
    buffer->data = grown;
    buffer->capacity += kGrowth;
  }
  buffer->data[buffer->length++] = character;
  buffer->data[buffer->length] = '\0';
  return *buffer;
}

bool cstring_equal(const void*, const void*, const char* a, const char* b) {
  // Two null pointers compare equal; a null and a text do not.
  if (!a || !b) return a == b;
  return std::strcmp(a, b) == 0;
}
