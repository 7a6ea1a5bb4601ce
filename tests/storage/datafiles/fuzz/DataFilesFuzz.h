// Fuzz inputs read as recordings, the way the baseline analysis reads them.
// Shared by the libFuzzer programs (clang) and the corpus replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes as a "*.zvfs" container: every inner file read to its end, then
// opened as a recording and every stream read in 2-second windows.
int FuzzContainerOpen(const uint8_t* data, size_t size);

// The bytes as an EDF file: through the generic reader and the reader of the
// application's files, every entry read in 2-second windows, annotations too.
int FuzzEdfReader(const uint8_t* data, size_t size);
