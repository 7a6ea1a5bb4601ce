// Fuzz target of the packet parser: received bytes in any shape, cut into
// chunks as a connection might deliver them.
#pragma once

#include <cstddef>
#include <cstdint>

// Byte 0 chooses the framing (bit 0: legacy) and the chunk sizes; the rest is
// received. Aborts when a rule of the parser is broken: a packet that is not
// well formed, more kept than allowed, or packets that depend on how the
// bytes were cut into chunks.
int FuzzPodParseInput(const uint8_t* data, size_t size);
