// Paths that name something other than a regular file, for tests that show
// such a path is refused before anything waits on it or replaces it.
#pragma once

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace jex::test {

enum class SpecialFile { kFifo, kSocket, kFolder, kDevice };
inline constexpr SpecialFile kSpecialFiles[] = {SpecialFile::kFifo, SpecialFile::kSocket, SpecialFile::kFolder,
                                                SpecialFile::kDevice};

// As the program names them in its messages ("it is a FIFO, not ...").
inline const char* SpecialFileName(SpecialFile kind) {
  switch (kind) {
    case SpecialFile::kFifo: return "FIFO";
    case SpecialFile::kSocket: return "socket";
    case SpecialFile::kFolder: return "folder";
    case SpecialFile::kDevice: return "device";
  }
  return "?";
}

// Makes one at `path`. The device is a character node with the numbers of
// /dev/null, made in the test's own folder, never a real one under /dev;
// false where making it is not permitted (the caller skips that kind).
inline bool MakeSpecialFile(const std::string& path, SpecialFile kind) {
  switch (kind) {
    case SpecialFile::kFifo: return mkfifo(path.c_str(), 0600) == 0;
    case SpecialFile::kFolder: return mkdir(path.c_str(), 0700) == 0;
    case SpecialFile::kDevice: return mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    case SpecialFile::kSocket: {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      if (path.size() >= sizeof address.sun_path) return false;
      std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      if (fd < 0) return false;
      const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
      close(fd);  // the socket's name stays
      return bound;
    }
  }
  return false;
}

// The path still names what was made there (not replaced, not removed).
inline bool IsSpecialFile(const std::string& path, SpecialFile kind) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return false;
  switch (kind) {
    case SpecialFile::kFifo: return S_ISFIFO(info.st_mode);
    case SpecialFile::kSocket: return S_ISSOCK(info.st_mode);
    case SpecialFile::kFolder: return S_ISDIR(info.st_mode);
    case SpecialFile::kDevice: return S_ISCHR(info.st_mode);
  }
  return false;
}

}  // namespace jex::test
