// The engine's units over the real device classes, and the opening of a unit
// on an FTDI device at its working rate, as the new-experiment dialog opens it.
// Only pointers of the device classes appear here, so that this header goes
// together with the engine's file headers in one source.
#pragma once

#include <memory>
#include <string>

#include "app/engine/EngineUnits.h"

class Tamsel1740;
class Rotavex;

std::unique_ptr<AcquisitionUnit> MakeAcquisitionUnit(std::unique_ptr<Tamsel1740> device);
std::unique_ptr<DeprivationUnit> MakeDeprivationUnit(std::unique_ptr<Rotavex> device);

// Opens the FTDI device with this serial number at 250,000 baud as an
// acquisition unit and configures it for `sampleRate` samples per second
// (default filters and gains). Null, with the reason in *error, when the
// device cannot be opened or refuses the configuration.
std::unique_ptr<AcquisitionUnit> OpenAcquisitionUnit(const std::string& serialNumber, int sampleRate,
                                                     std::string* error);
// Opens the FTDI device with this serial number at 19,200 baud as a deprivation unit.
std::unique_ptr<DeprivationUnit> OpenDeprivationUnit(const std::string& serialNumber, std::string* error);
