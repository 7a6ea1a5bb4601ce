// A growable NUL-terminated text held by value: the text of "string" core
// variables, decoded command replies and the XML reader and writer.
// The holder frees it with char_buffer_free.
#pragma once

struct char_buffer_t {
  int length;    // characters held, without the terminating NUL
  int capacity;  // bytes of the text area usable for text and terminator
  char* data;    // the NUL-terminated text; null after char_buffer_free
};

// Length 0 in a 32-byte text area; all zero (no text area) when memory is short.
char_buffer_t char_buffer_new();
// Frees the text area and zeroes the record; nothing for null.
void char_buffer_free(char_buffer_t* buffer);
// A copy of the text with capacity strlen + 1; null text: char_buffer_new().
char_buffer_t char_buffer_from_string(const char* text);
// A buffer of the given capacity holding a copy of the text (at most
// capacity - 1 characters, and at most `length`); used to deep-copy a buffer.
char_buffer_t char_buffer_copy(int length, int capacity, const char* text);
// Replaces the content with a copy of the text; grows only when it must.
void char_buffer_set(char_buffer_t* buffer, const char* text);
// Appends one character (growing by 32 bytes) and returns a copy of the record.
char_buffer_t char_buffer_append_char(char_buffer_t* buffer, char character);
// Match callback of the XML module: the first two arguments are not used.
bool cstring_equal(const void* ignored1, const void* ignored2, const char* a, const char* b);
