/*
 * Runs one fuzz input as a chunk file. The bytes become a file through MemoryFile, and inputs that
 * do not open return 0. Ranges are then read one second past both ends, over the exact header
 * range with 37 as the last argument, and in up to 40 two-second windows that stop at the first
 * refusal.
 */
#include "storage/container/fuzz/ChunkFileFuzz.h"

#include "storage/container/chunk_file.h"
#include "support/MemoryFile.h"

int FuzzChunkFile(const uint8_t* data, size_t size) {
  jex::test::MemoryFile file(data, size);
  chunk_file_t store;
  if (!file.ok() || !chunk_file_open(&store, file.path().c_str())) return 0;
  ComplexArray values, times;
  const cpHighTime first = store.header.start;
  cpHighTime start = first + -1.0, end = store.header.end + 1.0;
  chunk_file_read_range(&store, start, end, values, times, -1);
  start = first;
  end = store.header.end;
  chunk_file_read_range(&store, start, end, values, times, 37);
  for (int w = 0; w < 40; ++w) {
    start = first + 2.0 * w;
    end = first + 2.0 * (w + 1);
    if (chunk_file_read_range(&store, start, end, values, times, -1) == kChunkRangeRefused) break;
  }
  return 0;
}
