#include "scoring/xml_pointer_list.h"

#include <cstdlib>

namespace {

constexpr uint32_t kInitialCapacity = 1024;
constexpr uint32_t kGrowth = 4096;

}  // namespace

pointer_list_t* pointer_list_create() {
  auto* list = static_cast<pointer_list_t*>(std::malloc(sizeof(pointer_list_t)));
  if (!list) return nullptr;
  list->data = static_cast<void**>(std::calloc(kInitialCapacity, sizeof(void*)));
  if (!list->data) {
    std::free(list);
    return nullptr;
  }
  list->count = 0;
  list->capacity = kInitialCapacity;
  return list;
}

void pointer_list_free(pointer_list_t* list) {
  if (!list) return;
  std::free(list->data);
  std::free(list);
}

bool pointer_list_append(pointer_list_t* list, void* value) {
  if (!list) return false;
  if (!list->data) {
    list->data = static_cast<void**>(std::calloc(kInitialCapacity, sizeof(void*)));
    if (!list->data) return false;
    list->capacity = kInitialCapacity;
    list->count = 0;
  }
  // Grow before the last slot is used.
  if (list->count + 1 >= list->capacity) {
    if (list->capacity > UINT32_MAX - kGrowth) return false;
    uint32_t capacity = list->capacity + kGrowth;
    auto* data = static_cast<void**>(std::realloc(list->data, capacity * sizeof(void*)));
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
