// libFuzzer entry point (clang builds with -DJEX_FUZZ=ON).
#include "devices/preamp/fuzz/PreampBlockFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzPreampBlockInput(data, size); }
