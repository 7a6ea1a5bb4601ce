// Whole reads and writes at a file offset, and opening the files that
// readers of recorded data take from users: read-only, regular files only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Reads exactly size bytes at offset. False when the file ends first
// (*code 0) or the system refuses (*code the errno).
bool ReadFully(int fd, void* data, size_t size, int64_t offset, int* code);
// Writes exactly size bytes at offset; false with the errno in *code.
bool WriteFully(int fd, const void* data, size_t size, int64_t offset, int* code);

// "what: reason" for an errno, or "what: the file ends too soon" for code 0.
std::string DescribeIOFailure(const char* what, int code);

// Opens an existing regular file for reading only. A FIFO or device at the
// path cannot hang the open and is refused. Returns the descriptor and its
// size, or -1 with the reason in *error.
int OpenRegularFileReadOnly(const char* path, int64_t* size, std::string* error);

// Creates a new file for reading and writing, refusing any existing path
// (the user's usual permissions apply). -1 with the reason in *error.
int CreateNewFile(const char* path, std::string* error);
