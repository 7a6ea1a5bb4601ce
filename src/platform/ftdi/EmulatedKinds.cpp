/*
 * Keeps a process-wide map from kind names to peer factories, guarded by one mutex, and turns a
 * comma-separated list of kind names into emulated devices. Kinds must be registered before
 * AddDevicesFromList or AddDevicesFromEnvironment asks for them. Every name in a list is matched
 * to a factory before any device is added, so one unknown name adds nothing. The environment
 * variable is read only once per process.
 */
#include "platform/ftdi/EmulatedKinds.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "core/util/LogWriter.h"
#include "core/util/PlainMutex.h"

namespace jex::ftdi::emulation {

namespace {

constexpr const char* kVariable = "JEX_EMULATED_DEVICES";

PlainMutex g_kindsLock;
// A function-local static is built on its first use, so a kind can be registered from another
// file's static initialiser whatever the initialisation order.
std::map<std::string, PeerFactory>& Kinds() JEX_REQUIRES(g_kindsLock) {
  static std::map<std::string, PeerFactory> kinds;
  return kinds;
}

// The factory is copied out so the lock is released before the caller runs it; an unknown kind
// gives an empty function.
PeerFactory FindKind(const std::string& kind) {
  PlainLock lock(g_kindsLock);
  auto it = Kinds().find(kind);
  return it == Kinds().end() ? PeerFactory() : it->second;
}

// Blanks are dropped anywhere, even inside a name, and empty entries are skipped: " echo, ,po d\n"
// gives {"echo", "pod"}. The comma appended to the text flushes the last entry.
std::vector<std::string> SplitKinds(const std::string& text) {
  std::vector<std::string> kinds;
  std::string current;
  for (char c : text + ",") {
    if (c == ',') {
      if (!current.empty()) kinds.push_back(current);
      current.clear();
    } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
      current += c;
    }
  }
  return kinds;
}

}  // namespace

void RegisterKind(const std::string& kind, PeerFactory factory) {
  PlainLock lock(g_kindsLock);
  Kinds()[kind] = std::move(factory);
}

bool IsKindRegistered(const std::string& kind) { return static_cast<bool>(FindKind(kind)); }

std::vector<std::string> RegisteredKinds() {
  PlainLock lock(g_kindsLock);
  std::vector<std::string> names;
  for (const auto& entry : Kinds()) names.push_back(entry.first);
  return names;
}

// Empty or blank text gives no kinds, adds nothing and returns true.
bool AddDevicesFromList(const std::string& text, std::string* problem) {
  std::vector<std::string> kinds = SplitKinds(text);
  std::vector<PeerFactory> factories;
  for (const std::string& kind : kinds) {
    PeerFactory factory = FindKind(kind);
    if (!factory) {
      if (problem) {
        *problem = std::string(kVariable) + ": unknown kind \"" + kind + "\"; no emulated devices were made";
      }
      return false;
    }
    factories.push_back(factory);
  }
  // Numbering restarts with each call: the second entry gets "EMU0002", whatever devices already
  // exist.
  for (size_t i = 0; i < kinds.size(); ++i) {
    char serial[32];
    std::snprintf(serial, sizeof serial, "EMU%04d", static_cast<int>(i + 1));
    AddDevice(kinds[i] + " (emulated)", serial, factories[i]());
  }
  return true;
}

bool AddDevicesFromEnvironment() {
  static std::once_flag once;
  static bool result = true;
  // When the variable is unset, nothing is added and the result stays true.
  std::call_once(once, [] {
    const char* value = std::getenv(kVariable);
    if (!value) return;
    std::string problem;
    result = AddDevicesFromList(value, &problem);
    if (!result) {
      std::fprintf(stderr, "%s\n", problem.c_str());
      LogWriter::Instance().WriteLogLineString(problem);
    }
  });
  return result;
}

}  // namespace jex::ftdi::emulation
