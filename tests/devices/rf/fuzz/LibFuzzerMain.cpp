// libFuzzer entry point (clang builds with -DJEX_FUZZ=ON).
#include "devices/rf/fuzz/RfDecoderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzRfDecoderInput(data, size); }
