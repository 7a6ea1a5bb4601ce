// A device's command table: commands by name, in the order of registration,
// and the lock that keeps two threads from mixing one command's values.
//
// Most devices register their commands while they are built; some add more
// later (the wireless receiver takes on the commands of the RF pod it is
// connected to) while other threads look commands up. Adding and looking up
// are therefore safe from any thread. A command handed out stays valid until
// a command of the same name replaces it; devices replace only commands that
// no other thread uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/pod/PodCommand.h"
#include "core/util/PlainMutex.h"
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
  size_t GetCount() const;
  PodCommand* At(size_t index) const;

  // Held from filling a registered command's arguments to reading its reply
  // values, by every thread that uses a command of this registry. Commands
  // are registered without it.
  cpMutex& GetLock() { return lock_; }

 private:
  mutable PlainMutex tableLock_;
  std::vector<std::unique_ptr<PodCommand>> commands_ JEX_GUARDED_BY(tableLock_);
  std::unordered_map<std::string, PodCommand*> byName_ JEX_GUARDED_BY(tableLock_);
  cpMutex lock_;
};
