// One fuzz input read as a chunk file: opened, then read over the whole
// stream, in 2-second windows and decimated. Shared by the libFuzzer program
// (clang) and the corpus replay test.
#pragma once

#include <cstddef>
#include <cstdint>

int FuzzChunkFile(const uint8_t* data, size_t size);
