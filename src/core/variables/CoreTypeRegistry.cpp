// The process-wide registry of value types and the wx module that builds it
// at start-up and frees it at exit.
#include <memory>
#include <mutex>
#include <vector>
#include <wx/module.h>

#include "core/util/ByteTrie.h"
#include "core/util/CharBuffer.h"
#include "core/util/PlainMutex.h"
#include "core/variables/CoreType.h"

namespace {

// The twelve built-in records live for the whole process, so that a variable
// outliving the registry still knows its type.
const core_type_t kBuiltInTypes[] = {
    {"void", CORE_TYPE_VOID, "No type", 0},
    {"bool", CORE_TYPE_BOOL, "boolean value", 1},
    {"uint8", CORE_TYPE_UINT8, "8 bit integer", 1},
    {"sint8", CORE_TYPE_SINT8, "signed 8 bit integer", 1},
    {"uint16", CORE_TYPE_UINT16, "16 bit integer", 2},
    {"sint16", CORE_TYPE_SINT16, "signed 16 bit integer", 2},
    {"uint32", CORE_TYPE_UINT32, "32 bit integer", 4},
    {"sint32", CORE_TYPE_SINT32, "signed 32 bit integer", 4},
    {"float", CORE_TYPE_FLOAT, "32 bit float", 4},
    {"double", CORE_TYPE_DOUBLE, "64 bit float", 8},
    {"string", CORE_TYPE_STRING, "A basic varible length string", static_cast<int>(sizeof(char_buffer_t))},
    {"void *", CORE_TYPE_POINTER, "pointer", static_cast<int>(sizeof(void*))},
};
// The shared "void" record: the default constructor, Of(null) and a failed registration all point
// a handle here, so no CoreType built by this file's code ever holds a null record.
const core_type_t& kVoidType = kBuiltInTypes[0];

// The trie's built-in entries point into kBuiltInTypes, which outlives any Registry. Records in
// `added` are deleted together with the Registry.
struct Registry {
  byte_trie_t* names = nullptr;                     // name -> core_type_t
  std::vector<std::unique_ptr<core_type_t>> added;  // records registered at run time
};

// Every function below takes this lock before it reads or writes `registry`, lookups included,
// because a lookup may build the registry first.
PlainMutex registryLock;
Registry* registry JEX_GUARDED_BY(registryLock) = nullptr;

// The caller holds registryLock. Returns the existing registry or builds a new one with the twelve
// built-ins. When byte_trie_new fails it returns null: the unique_ptr frees the half-built
// Registry and `registry` stays null, so the next call tries again.
Registry* EnsureLocked() JEX_REQUIRES(registryLock) {
  if (registry) return registry;
  auto built = std::make_unique<Registry>();
  built->names = byte_trie_new();
  if (!built->names) return nullptr;
  for (const core_type_t& type : kBuiltInTypes)
    byte_trie_insert(built->names, type.name.c_str(), const_cast<core_type_t*>(&type));
  registry = built.release();
  return registry;
}

}  // namespace

core_type_t* core_type_new(const char* name, int id, const char* description, int size) {
  // A null name or description becomes an empty string, since a std::string cannot be built from a
  // null pointer.
  return new core_type_t{name ? name : "", id, description ? description : "", size};
}

void EnsureCoreTypeRegistry() {
  PlainLock lock(registryLock);
  EnsureLocked();
}

// Deleting the Registry also deletes the records in `added`. The built-in records survive, and the
// next lookup or registration builds a fresh registry.
void FreeCoreTypeRegistry() {
  PlainLock lock(registryLock);
  if (!registry) return;
  byte_trie_free(registry->names);
  delete registry;
  registry = nullptr;
}

bool CoreTypeRegistryExists() {
  PlainLock lock(registryLock);
  return registry != nullptr;
}

// Returns null when the name is unknown or when the trie could not be created.
const core_type_t* FindCoreType(const std::string& name) {
  PlainLock lock(registryLock);
  Registry* r = EnsureLocked();
  return r ? static_cast<const core_type_t*>(byte_trie_find(r->names, name.c_str())) : nullptr;
}

CoreType::CoreType() : record_(&kVoidType) {}

// The handle starts as "void", so each early return leaves a usable handle. Once pushed into
// `added`, the record belongs to the registry.
CoreType::CoreType(core_type_t* record) : record_(&kVoidType) {
  if (!record) return;
  PlainLock lock(registryLock);
  Registry* r = EnsureLocked();
  if (!r) return;
  r->added.emplace_back(record);
  byte_trie_insert(r->names, record->name.c_str(), record);
  record_ = record;
}

CoreType CoreType::Find(const std::string& name) { return Of(FindCoreType(name)); }

// The private two-argument constructor skips registration, so Of never changes the registry.
CoreType CoreType::Of(const core_type_t* record) { return CoreType(record ? record : &kVoidType, 0); }

std::string CoreType::GetName() const { return record_ ? record_->name : std::string(); }
int CoreType::GetId() const { return record_ ? record_->id : CORE_TYPE_VOID; }
int CoreType::GetSize() const { return record_ ? record_->size : 0; }
std::string CoreType::GetDescription() const { return record_ ? record_->description : std::string(); }

// Builds the type registry when the wx application starts and frees it when
// it ends.
class wxCoreModule : public wxModule {
 public:
  // Returning false when the registry could not be built makes wx treat this module's start-up as
  // failed.
  bool OnInit() override {
    EnsureCoreTypeRegistry();
    return CoreTypeRegistryExists();
  }
  void OnExit() override { FreeCoreTypeRegistry(); }

 private:
  wxDECLARE_DYNAMIC_CLASS(wxCoreModule);
};

wxIMPLEMENT_DYNAMIC_CLASS(wxCoreModule, wxModule);
