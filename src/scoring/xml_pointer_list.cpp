/*
 * Keeps a growable array of untyped pointers: create makes an empty list with no storage, append
 * allocates four slots on first use and doubles them when full, get and for_each see only the
 * first count entries, and free releases the array and the list but never the values they point
 * to.
 */
#include "scoring/xml_pointer_list.h"

#include <cstdlib>

namespace {

// Storage starts small and doubles, so a list costs what it holds: a node
// with no children must not carry room for a thousand.
constexpr uint32_t kFirstCapacity = 4;

}  // namespace

pointer_list_t* pointer_list_create() {
  auto* list = static_cast<pointer_list_t*>(std::malloc(sizeof(pointer_list_t)));
  if (!list) return nullptr;
  list->count = 0;
  list->capacity = 0;
  list->data = nullptr;
  return list;
}

void pointer_list_free(pointer_list_t* list) {
  if (!list) return;
  std::free(list->data);
  std::free(list);
}

bool pointer_list_append(pointer_list_t* list, void* value) {
  if (!list) return false;
  // With no array, count and capacity are reset to zero, so the next step allocates afresh.
  if (!list->data) {
    list->capacity = 0;
    list->count = 0;
  }
  if (list->count == list->capacity) {
    // Doubling past half of UINT32_MAX would wrap the capacity, so append refuses instead;
    // capacity runs 4, 8, 16 and so on.
    if (list->capacity > UINT32_MAX / 2) return false;
    const uint32_t capacity = list->capacity == 0 ? kFirstCapacity : list->capacity * 2;
    auto* data = static_cast<void**>(std::realloc(list->data, static_cast<size_t>(capacity) * sizeof(void*)));
    // A failed realloc leaves the old array in place, so the list keeps its values.
    if (!data) return false;
    list->data = data;
    list->capacity = capacity;
  }
  list->data[list->count++] = value;
  return true;
}

void* pointer_list_get(const pointer_list_t* list, uint32_t index) {
  if (!list || !list->data || index >= list->count) return nullptr;
  return list->data[index];
}

void pointer_list_for_each(const pointer_list_t* list, void (*function)(void*)) {
  if (!list || !list->data || !function) return;
  for (uint32_t i = 0; i < list->count; ++i) function(list->data[i]);
}
