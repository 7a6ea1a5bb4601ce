// Registration helpers shared by the stream callback lists: each entry holds
// a function and its context. Callers hold the stream's lock.
#pragma once

#include <cstdint>

template <typename Record, typename Function>
void RemoveFirstCallback(Record& callbacks, Function function, void* context) {
  for (uint32_t i = 0; i < callbacks.count(); ++i) {
    typename Record::element_type entry{};
    callbacks.get(i, &entry);
    if (entry.function == function && entry.context == context) {
      callbacks.remove_at(i, nullptr);
      return;
    }
  }
}
