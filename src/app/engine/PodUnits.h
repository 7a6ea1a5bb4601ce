// The engine's units over the real device classes, and the opening of a unit
// on an FTDI device as the new-experiment dialog opens it (PodIdentifier::OpenUnit).
// Only pointers of the device classes appear here, so that this header goes
// together with the engine's file headers in one source.
#pragma once

#include <memory>
#include <string>

#include "app/engine/EngineUnits.h"
#include "core/pod/PodDevice.h"

class Tamsel1740;
class Rotavex;

std::unique_ptr<AcquisitionUnit> MakeAcquisitionUnit(PodDevicePtr<Tamsel1740> device);
std::unique_ptr<DeprivationUnit> MakeDeprivationUnit(PodDevicePtr<Rotavex> device);

// Opens the FTDI device with this serial number as an acquisition unit (its
// pod asked and opened at 250,000 baud) and configures it for `sampleRate` samples per second
// (default filters and gains). Null, with the reason in *error, when the
// device cannot be opened, holds no acquisition unit or refuses the
// configuration.
std::unique_ptr<AcquisitionUnit> OpenAcquisitionUnit(const std::string& serialNumber, int sampleRate,
                                                     std::string* error);
// Opens the FTDI device with this serial number as a deprivation unit (asked
// and opened at 19,200 baud).
std::unique_ptr<DeprivationUnit> OpenDeprivationUnit(const std::string& serialNumber, std::string* error);
