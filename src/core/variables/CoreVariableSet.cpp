/*
 * Keeps an ordered set of variables in variables_, which owns them, and indexes them by name in
 * names_, which holds borrowed pointers to the same objects. Add is the one entry point that takes
 * ownership; the Add* helpers build a CoreVariable and pass it through Add. DeleteAll deletes the
 * kept objects and clears both containers together, so names_ never points at a freed variable.
 */
#include "core/variables/CoreVariableSet.h"

JEX_DATA_STORE_INSTANTIATE(CoreVariableArray_base);
JEX_DATA_STORE_WRAPPER_INSTANTIATE(CoreVariableArray_base);

// Reserves room for 100 names before the map has to rehash.
CoreVariableSet::CoreVariableSet() { names_.reserve(100); }

CoreVariableSet::~CoreVariableSet() { DeleteAll(); }

// Delegating first sets up both containers before operator= runs DeleteAll on them.
CoreVariableSet::CoreVariableSet(const CoreVariableSet& other) : CoreVariableSet() { *this = other; }

CoreVariableSet& CoreVariableSet::operator=(const CoreVariableSet& other) {
  if (this == &other) return *this;
  DeleteAll();
  for (uint32_t i = 0; i < other.GetCount(); ++i)
    if (CoreVariable* variable = other.At(i)) Add(new CoreVariable(*variable));
  return *this;
}

bool CoreVariableSet::Add(CoreVariable* variable) {
  if (!variable) return false;
  if (variables_.PushBack(variable) != DATA_STORE_OK) {
    delete variable;  // taken over, but there was no room to keep it
    return false;
  }
  // A duplicate name replaces only the map entry. The earlier variable stays in the list and is
  // still iterated and deleted, but Find no longer reaches it.
  names_[variable->GetName()] = variable;
  return true;
}

CoreVariable* CoreVariableSet::AddWithText(const std::string& name, const std::string& typeName,
                                           std::string_view text) {
  auto* variable = new CoreVariable(name, typeName);
  if (!variable->GetRecord()) {
    delete variable;
    return nullptr;
  }
  // A text the type refuses is ignored: the variable is still added with its zeroed default value.
  if (!text.empty()) variable->FromString(text);
  return Add(variable) ? variable : nullptr;
}

CoreVariable* CoreVariableSet::AddWithStorage(const std::string& name, const std::string& typeName, void* storage) {
  // A null `storage` gives a variable that owns a zeroed value.
  auto* variable = new CoreVariable(name, typeName, storage);
  if (!variable->GetRecord()) {
    delete variable;
    return nullptr;
  }
  return Add(variable) ? variable : nullptr;
}

CoreVariable* CoreVariableSet::AddUInt32(const std::string& name, uint32_t* storage) {
  return AddWithStorage(name, "uint32", storage);
}

CoreVariable* CoreVariableSet::Find(const std::string& name) const {
  auto found = names_.find(name);
  return found == names_.end() ? nullptr : found->second;
}

bool CoreVariableSet::SetValue(const std::string& name, const void* buffer) {
  CoreVariable* variable = Find(name);
  return variable && variable->SetValue(buffer);
}

bool CoreVariableSet::SetValueFromString(const std::string& name, std::string_view text) {
  CoreVariable* variable = Find(name);
  return variable && variable->FromString(text);
}

void CoreVariableSet::DeleteAll() {
  for (uint32_t i = 0; i < variables_.GetCount(); ++i) delete variables_.Get(i);
  variables_.Clear();
  names_.clear();
}
