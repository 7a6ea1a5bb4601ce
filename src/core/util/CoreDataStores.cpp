/*
 * Compiles every operation of the core record types and one wrapper base here once.
 */
#include "core/util/CoreDataStores.h"

JEX_DATA_STORE_INSTANTIATE(ByteBuffer);
JEX_DATA_STORE_INSTANTIATE(uint32_array);
JEX_DATA_STORE_WRAPPER_INSTANTIATE(uint32_array);
