// The typed arrays whose element types belong to the core utilities.
#pragma once

#include <cstdint>

#include "core/util/DataStore.h"

// Received bytes of a packet engine.
JEX_DATA_STORE_RECORD(ByteBuffer, uint8_t, "uint8");

// Lists of unsigned 32-bit numbers (EDF file layer).
JEX_DATA_STORE_RECORD(uint32_array, uint32_t, "uint32");
JEX_DATA_STORE_WRAPPER(IntegerArray, uint32_array);
