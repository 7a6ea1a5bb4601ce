// Whole reads and writes at an offset of a POSIX file descriptor: the calls
// are repeated until every byte has moved, and interrupted calls are retried.
// Also saying what a path names when it is no regular file, opening the
// files that readers take from users, and making new files.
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

// What a path names when that is neither a regular file nor nothing, in the
// words every refusal uses: "a named pipe", "a device", "a socket", "a
// folder" (or "a file of an unknown kind"); empty otherwise, also when the
// path cannot be looked up (the later operation says why). Only a regular
// file is read, written or replaced: opening a named pipe waits for its
// other end, and a device must stay as it is. Nothing is opened to ask.
// OtherKind looks at the name itself (lstat; a symbolic link is empty, for
// the caller to decide about); OtherKindBehind follows links (stat).
std::string OtherKind(const char* path);
std::string OtherKindBehind(const char* path);
// The same for what an open descriptor names (fstat), for a file put at the
// path since it was looked at; "a file that cannot be looked at" when fstat fails.
std::string OtherKindOpen(int fd);
// "it is <kind>, not a regular file".
std::string NotRegularFile(const std::string& kind);

// Opens an existing regular file, for reading only or for reading and
// writing, as the readers of recorded data open what users give them: a
// named pipe or device at the path cannot hang the open and is refused, as
// is a folder or a socket. A symbolic link is followed. Returns the
// descriptor and the file's size, or -1 with the reason in *error ("cannot
// open the file: ..." or "it is a named pipe, not a regular file").
int OpenRegularFile(const char* path, bool writable, int64_t* size, std::string* error);
int OpenRegularFileReadOnly(const char* path, int64_t* size, std::string* error);

// Creates a new file for reading and writing, refusing any existing path
// (the user's usual permissions apply). -1 with the reason in *error.
int CreateNewFile(const char* path, std::string* error);

}  // namespace jex::posix_file
