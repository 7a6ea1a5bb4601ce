// A device's command table: commands by name, in the order of registration,
// and the lock that keeps two threads from mixing one command's values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/pod/PodCommand.h"
#include "core/util/cpMutex.h"

class PodCommandRegistry {
 public:
  PodCommandRegistry() = default;
  PodCommandRegistry(const PodCommandRegistry&) = delete;
  PodCommandRegistry& operator=(const PodCommandRegistry&) = delete;

  // Stores a copy. A name already present: the copy takes its place in the
  // name lookup and goes to the end of the list, and the old command is
  // handed back (null for a new name).
  std::unique_ptr<PodCommand> Add(const PodCommand& command);
  // Adds each entry in order; replaced commands are destroyed.
  void AddAll(const PodCommand* table, size_t count);

  // The command of that name (case-sensitive), or null.
  PodCommand* Find(const std::string& name) const;
  size_t GetCount() const { return commands_.size(); }
  PodCommand* At(size_t index) const { return index < commands_.size() ? commands_[index].get() : nullptr; }

  // Held from filling a registered command's arguments to reading its reply
  // values, by every thread that uses a command of this registry. Commands
  // are registered before other threads use the device, and not under it.
  cpMutex& GetLock() { return lock_; }

 private:
  std::vector<std::unique_ptr<PodCommand>> commands_;
  std::unordered_map<std::string, PodCommand*> byName_;
  cpMutex lock_;
};
