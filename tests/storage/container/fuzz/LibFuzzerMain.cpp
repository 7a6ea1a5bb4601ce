// libFuzzer entry point (clang builds with -DJEX_FUZZ=ON).
#include "storage/container/fuzz/ChunkFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzChunkFile(data, size); }
