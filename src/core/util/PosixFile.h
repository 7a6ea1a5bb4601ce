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

// Opens an existing regular file, for reading only or for reading and
// writing, as the readers of recorded data open what users give them: a
// FIFO or device at the path cannot hang the open and is refused, as is a
// folder or a socket. A symbolic link is followed. Returns the descriptor
// and the file's size, or -1 with the reason in *error ("cannot open the
// file: ..." or "it is a FIFO, not a regular file").
int OpenRegularFile(const char* path, bool writable, int64_t* size, std::string* error);
int OpenRegularFileReadOnly(const char* path, int64_t* size, std::string* error);

// True when the path names a regular file (through any symbolic links) or
// nothing; false, with the reason as above, when it names a FIFO, a device,
// a socket or a folder. Checked before a file is replaced or written: an
// open for writing would wait on a FIFO, and nothing may replace a device.
// A path that cannot be looked up counts as nothing: the later operation
// reports why.
bool NamesRegularFileOrNothing(const char* path, std::string* error);

// Creates a new file for reading and writing, refusing any existing path
// (the user's usual permissions apply). -1 with the reason in *error.
int CreateNewFile(const char* path, std::string* error);

}  // namespace jex::posix_file
