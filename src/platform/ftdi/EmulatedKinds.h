// Kinds of emulated devices ("echo", pod models): a program registers a
// factory per kind at start-up (the pod emulator does), and the environment
// variable JEX_EMULATED_DEVICES then asks for devices of those kinds.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ftdi/EmulatedDevices.h"

namespace jex::ftdi::emulation {

using PeerFactory = std::function<std::shared_ptr<EmulatedPeer>()>;

// A later registration of the same kind replaces the earlier one.
void RegisterKind(const std::string& kind, PeerFactory factory);
bool IsKindRegistered(const std::string& kind);
std::vector<std::string> RegisteredKinds();

// Reads a comma-separated list of kinds (blanks ignored) and adds one device
// per entry: the i-th (from 1) gets the serial number "EMU%04d" and the
// description "<kind> (emulated)". An unknown kind adds nothing at all: the
// result is false and `problem` says which kind.
bool AddDevicesFromList(const std::string& kinds, std::string* problem);

// The same for the environment variable JEX_EMULATED_DEVICES, done once per
// process (later calls do nothing and return the first result). A problem is
// written to stderr and to the run log.
bool AddDevicesFromEnvironment();

}  // namespace jex::ftdi::emulation
