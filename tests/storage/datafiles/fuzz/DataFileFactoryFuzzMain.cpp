// libFuzzer entry point (clang builds with -DJEX_FUZZ=ON): any bytes through
// the data-file factory; a reading whose cost outgrows the input is a crash.
#include <cstdio>
#include <cstdlib>

#include "storage/datafiles/fuzz/DataFilesFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DataFileFuzzWork work;
  FuzzDataFileFactory(data, size, &work);
  std::string why;
  if (!WorkWithinBounds(work, size, &why)) {
    std::fprintf(stderr, "reading cost more than the input allows: %s\n", why.c_str());
    std::abort();
  }
  return 0;
}
