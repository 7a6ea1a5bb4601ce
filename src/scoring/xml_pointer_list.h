// A growable list of pointers, the node and attribute lists of the XML module.
#pragma once

#include <cstdint>

struct pointer_list_t {
  uint32_t count;
  uint32_t capacity;
  void** data;
};

// An empty list without storage; null when memory runs out. Storage comes
// with the first value and doubles when full.
pointer_list_t* pointer_list_create();
void pointer_list_free(pointer_list_t* list);
// Appends a value; false when the list is missing or cannot grow.
bool pointer_list_append(pointer_list_t* list, void* value);
// The value at index, or null for a missing list or an index past the end.
void* pointer_list_get(const pointer_list_t* list, uint32_t index);
void pointer_list_for_each(const pointer_list_t* list, void (*function)(void*));
