// Opens arbitrary bytes as an EDF file and reads everything a reader of the
// application would read. Shared by the libFuzzer entry point and the test
// that replays the saved corpus.
#pragma once

#include <cstddef>
#include <cstdint>

int FuzzEdfOpen(const uint8_t* data, size_t size);
