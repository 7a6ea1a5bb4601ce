// libFuzzer entry point (clang builds with -DJEX_FUZZ=ON).
#include "scoring/fuzz/ScheduleFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzScheduleInput(data, size); }
