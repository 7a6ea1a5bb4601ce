// Opens a recording of any kind this system reads by its path and hands it
// back behind the recorded-data interface; the caller owns the reader.
//   an existing directory  a chunk directory (even without database)
//   "*.edf"                the application's own EDF files (with a
//                          "StartTime" signal) or any other EDF file
//   "*.zvfs"               a container; null when it cannot be opened
//   "*.data"               a chunk file (even when it cannot be read)
// Anything else (".EDF", ".dat" among it: the patterns are case-sensitive)
// gives null. Nothing is created or changed. Paths and reasons are UTF-8.
#pragma once

#include <memory>
#include <string>

#include "storage/datafiles/DataFileInterface.h"

// null with the reason in *error when the path gives no reader.
std::unique_ptr<DataFileInterface> CreateDataFile(const std::string& path, std::string* error = nullptr);
