// libFuzzer entry point (clang with -fsanitize=fuzzer).
#include "storage/edf/fuzz/EdfOpenFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzEdfOpen(data, size); }
