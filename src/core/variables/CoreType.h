// The registry of value types that core variables can hold. Twelve types are
// registered, from "void" to "void *"; the registry is built on first use (or
// by wxCoreModule at start-up) and freed by the module at exit.
#pragma once

#include <string>

// Type ids; 10 has no registered type ("struct" is only its text form).
enum CoreTypeId : int {
  CORE_TYPE_VOID = 0,
  CORE_TYPE_BOOL = 1,
  CORE_TYPE_UINT8 = 2,
  CORE_TYPE_SINT8 = 3,
  CORE_TYPE_UINT16 = 4,
  CORE_TYPE_SINT16 = 5,
  CORE_TYPE_UINT32 = 6,
  CORE_TYPE_SINT32 = 7,
  CORE_TYPE_FLOAT = 8,
  CORE_TYPE_DOUBLE = 9,
  CORE_TYPE_STRUCT = 10,
  CORE_TYPE_STRING = 11,
  CORE_TYPE_POINTER = 12,
};

// One registered type. `size` is the bytes of a value's storage: for "string"
// a char_buffer_t record, for "void *" a native pointer (sent as 4 bytes on
// the wire by the command codec).
struct core_type_t {
  std::string name;
  int id;
  std::string description;
  int size;
};

// A new record for CoreType(record) to register (the registry then owns it).
core_type_t* core_type_new(const char* name, int id, const char* description, int size);

// Builds the registry with the twelve types when it does not exist.
void EnsureCoreTypeRegistry();
// Frees the registry (what the module does at exit); the next use rebuilds it.
// The twelve built-in records themselves are never freed.
void FreeCoreTypeRegistry();
bool CoreTypeRegistryExists();
// The registered record of that name, or null. Builds the registry if needed.
const core_type_t* FindCoreType(const std::string& name);

// A handle on a registered type.
class CoreType {
 public:
  // "void".
  CoreType();
  // Registers the record under its name, replacing that name's entry, and
  // holds it; the registry owns the record. Null holds "void".
  explicit CoreType(core_type_t* record);
  // The type of that name; "void" when the name is not registered.
  static CoreType Find(const std::string& name);
  // A handle on a record already known (a variable's own type); null holds "void".
  static CoreType Of(const core_type_t* record);

  std::string GetName() const;  // empty when the record has none
  int GetId() const;
  int GetSize() const;
  std::string GetDescription() const;
  const core_type_t* GetRecord() const { return record_; }

 private:
  explicit CoreType(const core_type_t* record, int) : record_(record) {}
  const core_type_t* record_;
};
