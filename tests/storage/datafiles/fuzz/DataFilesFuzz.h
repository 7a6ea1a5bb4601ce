// Fuzz inputs read as recordings, the way the baseline analysis reads them.
// Shared by the libFuzzer programs (clang) and the corpus replay test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The bytes as a "*.zvfs" container: every inner file read to its end, then
// opened as a recording and every stream read in 2-second windows.
int FuzzContainerOpen(const uint8_t* data, size_t size);

// The bytes as an EDF file: through the generic reader and the reader of the
// application's files, every entry read in 2-second windows, annotations too.
int FuzzEdfReader(const uint8_t* data, size_t size);

// What reading one input cost.
struct DataFileFuzzWork {
  int64_t windows = 0;       // ranges read
  int64_t records = 0;       // EDF records taken from the file, time stamps included
  int64_t blocks = 0;        // chunk blocks taken from the file
  int64_t heap_growth = 0;   // bytes of heap in use beyond those before the open, at the most
};

// The bytes as each kind of recording the factory opens by its name
// ("*.edf", "*.data", "*.zvfs"): every entry with samples read over its whole
// range in 2-second windows, going on where the samples go on after a pause,
// as the baseline analysis reads them. `work`, when given, receives the cost.
int FuzzDataFileFactory(const uint8_t* data, size_t size, DataFileFuzzWork* work = nullptr);

// Whether the cost stays within what an input of that size may cost: work
// and memory that grow with the bytes, never with the times they claim.
// The reason when not.
bool WorkWithinBounds(const DataFileFuzzWork& work, size_t size, std::string* why);
