// The pod emulator's entry point for programs: registers every kind of
// emulated pod with the FTDI layer's emulated backend. A program calls it at
// start-up, before the FTDI layer reads JEX_EMULATED_DEVICES.
#pragma once

namespace podsim {

// Kinds registered: "echo" (answers every byte with itself), "pod" (a pod of
// the current command set) and "pod-legacy" (of the legacy set), both hearing
// every baud rate, the units "5730" and "5790" (UnitKinds.h), each at its
// own rate, the wireless receivers "5463-na" and "5463-eu" (RfKinds.h), and
// the preamplifier family "5310", "5900", "2610P" and "zenth"
// (PreampKinds.h), each at its own rate. Safe to call more than once.
void RegisterEmulatedKinds();

// Registers the kinds and adds the devices JEX_EMULATED_DEVICES asks for
// (once per process); false when it names an unknown kind (then none is added).
bool SetUpEmulatedDevices();

}  // namespace podsim
