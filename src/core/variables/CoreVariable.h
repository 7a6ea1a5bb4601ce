// A named value of one registered type, owning its storage or bound to a
// field of another object, converted to and from text. Variables take no
// lock: their owners serialise access.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/util/ByteTrie.h"
#include "core/util/CharBuffer.h"
#include "core/variables/CoreType.h"

// Optional value limits; kept and copied with the variable, checked by nothing.
struct core_limits_t {
  uint8_t has_minimum;
  double minimum;
  uint8_t has_maximum;
  double maximum;
  int maximum_length;
  char_buffer_t pattern;
  byte_trie_t* allowed_values;  // keys are the allowed texts
};

// Defaults: no minimum or maximum (the double range), length 2147483647,
// pattern "*", no allowed values. Null when memory is short.
core_limits_t* core_limits_new();
core_limits_t* core_limits_clone(const core_limits_t* limits);
void core_limits_free(core_limits_t* limits);

struct core_variable_t {
  std::string name;
  const core_type_t* type;  // never null in a live record
  std::string description;
  void* data;  // the value's storage: owned or bound; for "string" a char_buffer_t
  int owns;    // 1 when data was allocated for the variable
  core_limits_t* limits;
};

// Null when a name is missing or the type is not registered. Without storage
// the variable allocates a zeroed value ("string": an empty char buffer).
core_variable_t* core_variable_new(const char* type_name, const char* name, void* storage, const core_limits_t* limits);
// A deep copy that owns its data. Null for null.
core_variable_t* core_variable_clone(const core_variable_t* variable);
void core_variable_free(core_variable_t* variable);
// Copies a value from `value`: the type's size of bytes; for "string",
// `value` is a char_buffer_t whose text is copied. A record without data
// adopts the pointer. False for null arguments.
bool core_variable_set_value(core_variable_t* variable, const void* value);

class CoreVariable {
 public:
  // A variable named "NULL" of type "void".
  CoreVariable();
  // A variable of a registered type; an unregistered type name leaves the
  // handle without a record and with the "void" type. With `storage` the value
  // lives in the caller's storage, which must outlive the variable.
  CoreVariable(const std::string& name, const std::string& typeName, void* storage = nullptr,
               const core_limits_t* limits = nullptr);
  // Wraps an existing record; frees it at the end when `ownsRecord`.
  CoreVariable(core_variable_t* record, bool ownsRecord);
  // Copies are deep and own their storage.
  CoreVariable(const CoreVariable& other);
  CoreVariable& operator=(const CoreVariable& other);
  CoreVariable(CoreVariable&& other) noexcept;
  CoreVariable& operator=(CoreVariable&& other) noexcept;
  ~CoreVariable();

  // True without a record or for the "void" type.
  bool IsNull() const;
  std::string GetName() const;         // "Unknown" without a record
  std::string GetTypeName() const;     // "Unknown" without a record
  std::string GetDescription() const;  // "NULL" without a record
  // The record's own type; "void" without a record.
  CoreType GetType() const { return CoreType::Of(record_ ? record_->type : nullptr); }
  int GetTypeId() const { return record_ ? record_->type->id : CORE_TYPE_VOID; }
  int GetSize() const { return record_ ? record_->type->size : 0; }

  // Copies the value into `buffer` (the type's size; for "string" a
  // char_buffer_t that receives a copy of the text). False without a record,
  // buffer or data.
  bool GetValue(void* buffer) const;
  // Sets the value from `buffer` (as core_variable_set_value).
  bool SetValue(const void* buffer);

  // The value as text: "true"/"false", decimal integers, floats with "%.9g",
  // doubles with "%.17g" (both read back exactly), the string's text,
  // "0x..." for pointers, "struct", and "NULL" for "void" or no record.
  std::string ToString() const;
  // Sets the value from text. Refused (false, value kept) when the text does
  // not fit the type: not a whole base-10 number, outside the type's range,
  // a float out of range, a bool other than 0, 1, "true" or "false", or a
  // type that takes no text ("void", "void *").
  bool FromString(std::string_view text);

  // The value's storage (bound or owned); null without a record.
  void* GetData() const;
  core_variable_t* GetRecord() const { return record_; }

 private:
  void Release();

  core_variable_t* record_ = nullptr;
  bool ownsRecord_ = true;
};
