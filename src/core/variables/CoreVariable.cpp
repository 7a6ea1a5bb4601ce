/*
 * Builds, copies and frees the value records behind CoreVariable, and implements the handle that
 * wraps one record. A record gets its type from the registry by name, either owns zeroed storage
 * or borrows the caller's, and carries its own deep copy of any limits. CoreVariable clones the
 * record on copy and transfers it on move, and frees it only when the handle owns it. Text
 * conversion switches on the type id: ToString formats the stored bytes, while FromString parses
 * strictly and then writes through core_variable_set_value, so owned and bound storage are updated
 * the same way. String values are char_buffer_t records whose text is copied between variables,
 * never shared.
 */
#include "core/variables/CoreVariable.h"

#include <cfloat>
#include <charconv>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

// ---- limits ----

core_limits_t* core_limits_new() {
  // Field order: no minimum (at -DBL_MAX), no maximum (at DBL_MAX), length INT_MAX, pattern "*",
  // and the allowed-values trie created on the next line.
  auto* limits =
      new (std::nothrow) core_limits_t{0, -DBL_MAX, 0, DBL_MAX, INT_MAX, char_buffer_from_string("*"), nullptr};
  if (limits) limits->allowed_values = byte_trie_new();
  return limits;
}

core_limits_t* core_limits_clone(const core_limits_t* limits) {
  if (!limits) return nullptr;
  // The member-wise copy shares the source's pattern buffer and trie. The two assignments below
  // replace them with copies, so freeing one limits object leaves the other intact.
  auto* copy = new (std::nothrow) core_limits_t(*limits);
  if (!copy) return nullptr;
  copy->pattern = char_buffer_copy(limits->pattern.length, limits->pattern.capacity, limits->pattern.data);
  copy->allowed_values = byte_trie_copy(limits->allowed_values);
  return copy;
}

void core_limits_free(core_limits_t* limits) {
  if (!limits) return;
  char_buffer_free(&limits->pattern);
  byte_trie_free(limits->allowed_values);
  delete limits;
}

// ---- records ----

namespace {

bool IsString(const core_type_t* type) { return type && type->id == CORE_TYPE_STRING; }

// Owned storage: a zeroed value, or an empty char buffer for "string".
void* NewStorage(const core_type_t* type) {
  if (IsString(type)) {
    auto* text = static_cast<char_buffer_t*>(std::malloc(sizeof(char_buffer_t)));
    if (text) *text = char_buffer_new();
    return text;
  }
  // A size-zero type such as "void" gets no storage. Callers tell this apart from a failed
  // allocation by checking the type's size.
  return type->size > 0 ? std::calloc(1, static_cast<size_t>(type->size)) : nullptr;
}

void FreeStorage(const core_type_t* type, void* data) {
  // For a string, the text area is released first, then the char_buffer_t record itself.
  if (IsString(type)) char_buffer_free(static_cast<char_buffer_t*>(data));
  std::free(data);
}

}  // namespace

core_variable_t* core_variable_new(const char* type_name, const char* name, void* storage,
                                   const core_limits_t* limits) {
  if (!type_name || !name) return nullptr;
  const core_type_t* type = FindCoreType(type_name);
  if (!type) return nullptr;
  // The record starts out borrowing the caller's storage (owns 0). Only when it allocates its own
  // value below does owns become 1.
  auto* variable = new (std::nothrow) core_variable_t{name, type, std::string(), storage, 0, nullptr};
  if (!variable) return nullptr;
  if (!storage) {
    variable->owns = 1;
    variable->data = NewStorage(type);
    // Null data is a failure only when the type needs storage. A "void" variable keeps null data,
    // and core_variable_set_value later lets it adopt a pointer.
    if (!variable->data && (type->size > 0 || IsString(type))) {
      delete variable;
      return nullptr;
    }
  }
  // Limits are cloned, so the caller keeps ownership of the limits it passed in.
  if (limits) variable->limits = core_limits_clone(limits);
  return variable;
}

core_variable_t* core_variable_clone(const core_variable_t* variable) {
  if (!variable) return nullptr;
  auto* copy =
      new (std::nothrow) core_variable_t{variable->name, variable->type, variable->description, nullptr, 1, nullptr};
  if (!copy) return nullptr;
  // A missing source record or text gives the copy an empty buffer instead of a copied one.
  if (IsString(variable->type)) {
    auto* text = static_cast<char_buffer_t*>(std::malloc(sizeof(char_buffer_t)));
    if (text) {
      const auto* from = static_cast<const char_buffer_t*>(variable->data);
      *text = from && from->data ? char_buffer_copy(from->length, from->capacity, from->data) : char_buffer_new();
    }
    copy->data = text;
  } else if (variable->type->size > 0) {
    copy->data = std::calloc(1, static_cast<size_t>(variable->type->size));
    if (copy->data && variable->data)
      std::memcpy(copy->data, variable->data, static_cast<size_t>(variable->type->size));
  }
  if (!copy->data && (variable->type->size > 0 || IsString(variable->type))) {
    delete copy;
    return nullptr;
  }
  // Cloning null limits gives null, so a source without limits yields a copy without limits.
  copy->limits = core_limits_clone(variable->limits);
  return copy;
}

void core_variable_free(core_variable_t* variable) {
  if (!variable) return;
  // Bound storage belongs to its owner and is left alone. Only the record and its limits are
  // freed.
  if (variable->owns) FreeStorage(variable->type, variable->data);
  core_limits_free(variable->limits);
  delete variable;
}

bool core_variable_set_value(core_variable_t* variable, const void* value) {
  if (!variable || !value) return false;
  if (!variable->data) {
    // A value without storage ("void") takes the caller's pointer as its data.
    variable->data = const_cast<void*>(value);
    variable->owns = 0;
    return true;
  }
  if (IsString(variable->type)) {
    // Copy the text, never the record: two records must not share one text area.
    const auto* text = static_cast<const char_buffer_t*>(value);
    char_buffer_set(static_cast<char_buffer_t*>(variable->data), text->data ? text->data : "");
    return true;
  }
  // The number of bytes copied is the type's size. The copy is skipped when `value` is the storage
  // itself, and memmove also handles areas that partly overlap.
  if (variable->data != value) std::memmove(variable->data, value, static_cast<size_t>(variable->type->size));
  return true;
}

// ---- the handle ----

CoreVariable::CoreVariable() : record_(core_variable_new("void", "NULL", nullptr, nullptr)) {}

CoreVariable::CoreVariable(const std::string& name, const std::string& typeName, void* storage,
                           const core_limits_t* limits)
    : record_(core_variable_new(typeName.c_str(), name.c_str(), storage, limits)) {}

// With ownsRecord false the handle only borrows the record: Release forgets the pointer without
// freeing it.
CoreVariable::CoreVariable(core_variable_t* record, bool ownsRecord) : record_(record), ownsRecord_(ownsRecord) {}

// The new handle owns its clone (ownsRecord_ keeps its default of true) whether or not the source
// owned its record. A handle without a record copies to another one without a record.
CoreVariable::CoreVariable(const CoreVariable& other) : record_(core_variable_clone(other.record_)) {}

CoreVariable& CoreVariable::operator=(const CoreVariable& other) {
  if (this == &other) return *this;
  Release();
  record_ = core_variable_clone(other.record_);
  ownsRecord_ = true;
  return *this;
}

// The source keeps its ownsRecord_ flag but now holds null, so its destructor frees nothing.
CoreVariable::CoreVariable(CoreVariable&& other) noexcept
    : record_(std::exchange(other.record_, nullptr)), ownsRecord_(other.ownsRecord_) {}

CoreVariable& CoreVariable::operator=(CoreVariable&& other) noexcept {
  if (this == &other) return *this;
  Release();
  record_ = std::exchange(other.record_, nullptr);
  ownsRecord_ = other.ownsRecord_;
  return *this;
}

CoreVariable::~CoreVariable() { Release(); }

void CoreVariable::Release() {
  if (ownsRecord_) core_variable_free(record_);
  record_ = nullptr;
}

bool CoreVariable::IsNull() const { return GetTypeId() == CORE_TYPE_VOID; }

std::string CoreVariable::GetName() const { return record_ ? record_->name : "Unknown"; }

std::string CoreVariable::GetTypeName() const { return record_ ? record_->type->name : "Unknown"; }

std::string CoreVariable::GetDescription() const { return record_ ? record_->description : "NULL"; }

void* CoreVariable::GetData() const { return record_ ? record_->data : nullptr; }

bool CoreVariable::GetValue(void* buffer) const {
  // A "void" variable that has not adopted a pointer has no data, so this returns false.
  if (!record_ || !buffer || !record_->data) return false;
  if (IsString(record_->type)) {
    const auto* text = static_cast<const char_buffer_t*>(record_->data);
    char_buffer_set(static_cast<char_buffer_t*>(buffer), text->data ? text->data : "");
    return true;
  }
  // `buffer` must hold at least the type's size in bytes, e.g. 8 for "double".
  std::memcpy(buffer, record_->data, static_cast<size_t>(record_->type->size));
  return true;
}

bool CoreVariable::SetValue(const void* buffer) { return record_ && core_variable_set_value(record_, buffer); }

namespace {

template <typename T>
T Load(const void* data) {
  // memcpy reads the bytes without needing the storage to be aligned for T.
  T value;
  std::memcpy(&value, data, sizeof value);
  return value;
}

template <typename T>
std::string FloatText(T value, int digits) {
  char text[64];
  // General format with 9 significant digits for float and 17 for double reads back to the same
  // value. For example, 0.1f gives "0.100000001". 64 characters hold any such result.
  auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits);
  return std::string(text, result.ptr);
}

// Drops one leading '+' (from_chars takes none); false when nothing, or a
// second '+', is left.
bool DropPlusSign(std::string_view& text) {
  // "+5" becomes "5", while "++5" and "" are refused.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  return !text.empty() && text.front() != '+';
}

// A whole base-10 integer (optional sign, no blanks) within [low, high].
bool ParseInteger(std::string_view text, int64_t low, int64_t high, int64_t* out) {
  // Example for uint8: "255" is accepted, "256" is above `high` and refused, and " 5" is refused
  // because from_chars takes no leading blank.
  if (!DropPlusSign(text)) return false;
  int64_t value = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  // A parse that stops before the end means trailing characters, as in "12abc". That text is
  // refused, not truncated to 12.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
  if (value < low || value > high) return false;
  *out = value;
  return true;
}

template <typename T>
bool ParseFloat(std::string_view text, T* out) {
  if (!DropPlusSign(text)) return false;
  T value{};
  // A value beyond the type's range reports an error and is refused. For example, "1e39" is too
  // large for float.
  auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
  *out = value;
  return true;
}

struct IntegerRange {
  int64_t low, high;
  int bytes;
};

// `bytes` is the width FromString narrows the parsed number to. All six ranges fit in int64_t,
// including UINT32_MAX.
bool IntegerRangeOf(int id, IntegerRange* range) {
  switch (id) {
    case CORE_TYPE_UINT8: *range = {0, UINT8_MAX, 1}; return true;
    case CORE_TYPE_SINT8: *range = {INT8_MIN, INT8_MAX, 1}; return true;
    case CORE_TYPE_UINT16: *range = {0, UINT16_MAX, 2}; return true;
    case CORE_TYPE_SINT16: *range = {INT16_MIN, INT16_MAX, 2}; return true;
    case CORE_TYPE_UINT32: *range = {0, UINT32_MAX, 4}; return true;
    case CORE_TYPE_SINT32: *range = {INT32_MIN, INT32_MAX, 4}; return true;
    default: return false;
  }
}

}  // namespace

std::string CoreVariable::ToString() const {
  if (!record_) return "NULL";
  const void* data = record_->data;
  const int id = GetTypeId();
  // This test comes before the data check, so such a record reports "struct" even without data.
  if (id == CORE_TYPE_STRUCT) return "struct";
  if (id == CORE_TYPE_VOID || !data) return "NULL";
  switch (id) {
    // Any non-zero byte reads as "true".
    case CORE_TYPE_BOOL: return Load<uint8_t>(data) ? "true" : "false";
    case CORE_TYPE_UINT8: return std::to_string(Load<uint8_t>(data));
    case CORE_TYPE_SINT8: return std::to_string(Load<int8_t>(data));
    case CORE_TYPE_UINT16: return std::to_string(Load<uint16_t>(data));
    case CORE_TYPE_SINT16: return std::to_string(Load<int16_t>(data));
    case CORE_TYPE_UINT32: return std::to_string(Load<uint32_t>(data));
    case CORE_TYPE_SINT32: return std::to_string(Load<int32_t>(data));
    case CORE_TYPE_FLOAT: return FloatText(Load<float>(data), 9);
    case CORE_TYPE_DOUBLE: return FloatText(Load<double>(data), 17);
    case CORE_TYPE_STRING: {
      const auto* text = static_cast<const char_buffer_t*>(data);
      return text->data ? std::string(text->data) : std::string();
    }
    case CORE_TYPE_POINTER: {
      char text[32];
      std::snprintf(text, sizeof text, "0x%" PRIXPTR, Load<uintptr_t>(data));
      return text;
    }
    default: return "NULL";
  }
}

bool CoreVariable::FromString(std::string_view text) {
  // A record without data refuses every text. A "void" record with adopted data reaches the final
  // false.
  if (!record_ || !record_->data) return false;
  const int id = GetTypeId();
  if (id == CORE_TYPE_BOOL) {
    uint8_t value;
    // Only these exact spellings are accepted: "True" or "yes" are refused.
    if (text == "1" || text == "true")
      value = 1;
    else if (text == "0" || text == "false")
      value = 0;
    else
      return false;
    return core_variable_set_value(record_, &value);
  }
  IntegerRange range;
  if (IntegerRangeOf(id, &range)) {
    int64_t value;
    if (!ParseInteger(text, range.low, range.high, &value)) return false;
    // The low bytes of the number in machine order are the value of the type.
    uint8_t bytes[8];
    uint64_t bits = static_cast<uint64_t>(value);
    switch (range.bytes) {
      case 1: {
        // Example for sint16 "-2": the 64-bit bits end in 0xFFFE, the narrowed uint16 is 0xFFFE,
        // and reading the storage as int16 gives back -2.
        uint8_t v = static_cast<uint8_t>(bits);
        std::memcpy(bytes, &v, 1);
        break;
      }
      case 2: {
        uint16_t v = static_cast<uint16_t>(bits);
        std::memcpy(bytes, &v, 2);
        break;
      }
      default: {
        uint32_t v = static_cast<uint32_t>(bits);
        std::memcpy(bytes, &v, 4);
        break;
      }
    }
    return core_variable_set_value(record_, bytes);
  }
  if (id == CORE_TYPE_FLOAT) {
    float value;
    return ParseFloat(text, &value) && core_variable_set_value(record_, &value);
  }
  if (id == CORE_TYPE_DOUBLE) {
    double value;
    return ParseFloat(text, &value) && core_variable_set_value(record_, &value);
  }
  if (id == CORE_TYPE_STRING) {
    if (text.find('\0') != std::string_view::npos) return false;  // the text area ends at a NUL
    // The copy supplies the terminating NUL that a string_view does not guarantee.
    std::string copy(text);
    auto* buffer = static_cast<char_buffer_t*>(record_->data);
    char_buffer_set(buffer, copy.c_str());
    return buffer->data && copy == buffer->data;  // false when memory ran out
  }
  return false;  // "void" and "void *" take no text
}
