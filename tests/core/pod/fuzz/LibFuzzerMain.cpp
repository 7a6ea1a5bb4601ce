// libFuzzer entry point (clang builds with -DJEX_FUZZ=ON).
#include "core/pod/fuzz/PodParseFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzPodParseInput(data, size); }
