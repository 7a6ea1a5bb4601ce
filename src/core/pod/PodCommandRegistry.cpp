/*
 * Keeps owned copies of commands in registration order, together with a name-to-pointer map. Both
 * are guarded by tableLock_. Add and the lookups hold that lock only while they run, and the
 * pointers they return are used after it is released.
 */
#include "core/pod/PodCommandRegistry.h"

#include <algorithm>

std::unique_ptr<PodCommand> PodCommandRegistry::Add(const PodCommand& command) {
  // The copy is made before the table lock is taken, so the copy constructor runs outside it.
  auto copy = std::make_unique<PodCommand>(command);
  PodCommand* added = copy.get();
  std::unique_ptr<PodCommand> old;
  PlainLock lock(tableLock_);
  auto named = byName_.find(command.GetName());
  if (named != byName_.end()) {
    // The list holds no names, so the replaced entry is found by comparing pointers with the map's
    // entry.
    auto entry = std::find_if(commands_.begin(), commands_.end(),
                              [&](const std::unique_ptr<PodCommand>& c) { return c.get() == named->second; });
    if (entry != commands_.end()) {
      old = std::move(*entry);
      commands_.erase(entry);
    }
  }
  commands_.push_back(std::move(copy));
  // The map entry is overwritten to point at the new copy; an old pointer held elsewhere now
  // refers to the returned command.
  byName_[command.GetName()] = added;
  return old;
}

void PodCommandRegistry::AddAll(const PodCommand* table, size_t count) {
  // A null table adds nothing. Each command that Add hands back is discarded, which destroys it.
  for (size_t i = 0; table && i < count; ++i) Add(table[i]);
}

PodCommand* PodCommandRegistry::Find(const std::string& name) const {
  PlainLock lock(tableLock_);
  auto named = byName_.find(name);
  return named != byName_.end() ? named->second : nullptr;
}

size_t PodCommandRegistry::GetCount() const {
  PlainLock lock(tableLock_);
  return commands_.size();
}

PodCommand* PodCommandRegistry::At(size_t index) const {
  PlainLock lock(tableLock_);
  // An index past the end gives null rather than failing.
  return index < commands_.size() ? commands_[index].get() : nullptr;
}
