// libFuzzer entry point (clang builds with -DJEX_FUZZ=ON).
#include "storage/datafiles/fuzz/DataFilesFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzContainerOpen(data, size); }
