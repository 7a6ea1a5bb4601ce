// Whole reads and writes at an offset of a POSIX file descriptor: the calls
// are repeated until every byte has moved, and interrupted calls are retried.
#pragma once

#include <cstddef>
#include <cstdint>

namespace jex::posix_file {

// Writes all `size` bytes at `offset`; false with the errno value in *code.
bool WriteAllAt(int fd, const void* data, size_t size, int64_t offset, int* code);

// Reads exactly `size` bytes from `offset`; false when the file ends first
// (*code 0) or a read fails (*code the errno value).
bool ReadAllAt(int fd, void* data, size_t size, int64_t offset, int* code);

}  // namespace jex::posix_file
