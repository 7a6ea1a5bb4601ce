// An ordered, named set of core variables: command arguments and replies,
// stream parameters, device settings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/util/DataStore.h"
#include "core/variables/CoreVariable.h"

JEX_DATA_STORE_RECORD(CoreVariableArray_base, CoreVariable*, "CoreVariablePtr");
JEX_DATA_STORE_WRAPPER(CoreVariableArray, CoreVariableArray_base);

class CoreVariableSet {
 public:
  CoreVariableSet();
  ~CoreVariableSet();
  // Copies are deep: every variable is cloned and owns its storage.
  CoreVariableSet(const CoreVariableSet& other);
  CoreVariableSet& operator=(const CoreVariableSet& other);

  // Appends the variable and takes it over; its name now finds it (a later
  // variable of the same name wins). False for null, or when there was no
  // room (the variable is then deleted).
  bool Add(CoreVariable* variable);
  // Creates and adds an owned variable, set from `text` unless empty. Null
  // (nothing added) for an unregistered type name.
  CoreVariable* AddWithText(const std::string& name, const std::string& typeName, std::string_view text);
  // Creates and adds a variable bound to the caller's storage.
  CoreVariable* AddWithStorage(const std::string& name, const std::string& typeName, void* storage);
  CoreVariable* AddUInt32(const std::string& name, uint32_t* storage);

  // The variable of that name (the last added), or null.
  CoreVariable* Find(const std::string& name) const;
  // The variable's SetValue / FromString; false when no variable has that name.
  bool SetValue(const std::string& name, const void* buffer);
  bool SetValueFromString(const std::string& name, std::string_view text);

  // Deletes every variable.
  void DeleteAll();

  // Iteration in the order of addition.
  uint32_t GetCount() const { return variables_.GetCount(); }
  CoreVariable* At(uint32_t index) const { return variables_.Get(index); }  // null when out of range
  CoreVariableArray& GetArray() { return variables_; }

 private:
  CoreVariableArray variables_;
  std::unordered_map<std::string, CoreVariable*> names_;
};
