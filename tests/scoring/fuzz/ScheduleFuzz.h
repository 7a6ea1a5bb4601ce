// One fuzz input through the XML reader, the writer and the schedule reader.
// Shared by the libFuzzer program (clang) and the corpus replay test.
#pragma once

#include <cstddef>
#include <cstdint>

int FuzzScheduleInput(const uint8_t* data, size_t size);
