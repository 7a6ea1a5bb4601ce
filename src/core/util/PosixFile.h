// Whole reads and writes at an offset of a POSIX file descriptor: the calls
// are repeated until every byte has moved, and interrupted calls are retried.
// Also opening the files that readers take from users, and making new files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace jex::posix_file {

// Writes all `size` bytes at `offset`; false with the errno value in *code.
bool WriteAllAt(int fd, const void* data, size_t size, int64_t offset, int* code);

// Reads exactly `size` bytes from `offset`; false when the file ends first
// (*code 0) or a read fails (*code the errno value).
bool ReadAllAt(int fd, void* data, size_t size, int64_t offset, int* code);

// "what: reason" for an errno value, or "what: the file ends too soon" for code 0.
std::string DescribeFailure(const char* what, int code);

// Opens an existing regular file for reading only, as the readers of
// recorded data open what users give them: a FIFO or device at the path
// cannot hang the open and is refused. Returns the descriptor and the file's
// size, or -1 with the reason in *error.
int OpenRegularFileReadOnly(const char* path, int64_t* size, std::string* error);

// Creates a new file for reading and writing, refusing any existing path
// (the user's usual permissions apply). -1 with the reason in *error.
int CreateNewFile(const char* path, std::string* error);

}  // namespace jex::posix_file
