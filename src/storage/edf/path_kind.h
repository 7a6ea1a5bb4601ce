// What a path names, asked by those that would write or replace a file
// there: only a regular file (or nothing) ever is. Opening a named pipe
// waits for its other end, and a device is neither removed nor written.
#pragma once

#include <string>

namespace edf_path {

// What the path names when that is neither nothing, a regular file nor a
// symbolic link: "a named pipe", "a character device", "a block device",
// "a socket", "a folder" or "a special file"; empty otherwise. The path is
// looked at (lstat), never opened.
std::string OtherKind(const char* path);

// The same for what the path leads to, a link followed (stat).
std::string OtherKindBehind(const char* path);

// The same for the file an open descriptor names (fstat); empty for a
// regular file, "a file that cannot be looked at" when fstat fails.
std::string OtherKindOpen(int fd);

// "it is <kind>, not a regular file".
std::string NotRegular(const std::string& kind);

}  // namespace edf_path
