// Paths that name something other than a regular file, made in a test's own
// folder, for tests that show such a path is refused before anything waits
// on it or replaces it: a named pipe, a socket, a folder and a device node
// (with the null device's numbers, and only where the test may make one:
// never a real one under /dev).
#pragma once

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace jex::test {

enum class NonRegularKind { kFifo, kSocket, kFolder, kDevice };
inline constexpr NonRegularKind kNonRegularKinds[] = {NonRegularKind::kFifo, NonRegularKind::kSocket, NonRegularKind::kFolder,
                                                NonRegularKind::kDevice};

// As the program's messages name them ("it is a named pipe, not a regular file").
inline const char* NonRegularName(NonRegularKind kind) {
  switch (kind) {
    case NonRegularKind::kFifo: return "a named pipe";
    case NonRegularKind::kSocket: return "a socket";
    case NonRegularKind::kFolder: return "a folder";
    case NonRegularKind::kDevice: return "a device";
  }
  return "?";
}

// A short file name for one, without spaces.
inline const char* NonRegularStem(NonRegularKind kind) {
  switch (kind) {
    case NonRegularKind::kFifo: return "pipe";
    case NonRegularKind::kSocket: return "socket";
    case NonRegularKind::kFolder: return "folder";
    case NonRegularKind::kDevice: return "node";
  }
  return "?";
}

// What the path names now, as lstat sees it, in the same words: "nothing",
// "a regular file", "a symbolic link", one of the names above, or
// "something else".
inline std::string KindAt(const std::string& path) {
  struct stat named {};
  if (lstat(path.c_str(), &named) != 0) return "nothing";
  if (S_ISREG(named.st_mode)) return "a regular file";
  if (S_ISLNK(named.st_mode)) return "a symbolic link";
  if (S_ISFIFO(named.st_mode)) return "a named pipe";
  if (S_ISCHR(named.st_mode) || S_ISBLK(named.st_mode)) return "a device";
  if (S_ISSOCK(named.st_mode)) return "a socket";
  if (S_ISDIR(named.st_mode)) return "a folder";
  return "something else";
}

// The path still names what was made there (not replaced, not removed).
inline bool IsNonRegularFile(const std::string& path, NonRegularKind kind) { return KindAt(path) == NonRegularName(kind); }

// Makes one at `path`; false where making it is not permitted (a device
// node, for most users: the caller skips that kind).
inline bool MakeNonRegularFile(const std::string& path, NonRegularKind kind) {
  switch (kind) {
    case NonRegularKind::kFifo: return mkfifo(path.c_str(), 0600) == 0;
    case NonRegularKind::kFolder: return mkdir(path.c_str(), 0700) == 0;
    case NonRegularKind::kDevice: return mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    case NonRegularKind::kSocket: {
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

struct MadeNonRegularFile {
  NonRegularKind kind;
  std::string path;
};

struct NonRegularFiles {
  std::vector<MadeNonRegularFile> made;  // one of each kind that could be made
  std::string pipe;                   // the named pipe (among them)
  std::string linkToPipe;             // a symbolic link to it; empty when it could not be made
};

// One of each kind in `folder`, named <stem>.edf, and link.edf leading to
// the pipe. A kind that cannot be made here is left out, and the test's
// output says so.
inline NonRegularFiles MakeNonRegularFiles(const std::string& folder) {
  NonRegularFiles files{{}, folder + "/" + NonRegularStem(NonRegularKind::kFifo) + ".edf", folder + "/link.edf"};
  for (NonRegularKind kind : kNonRegularKinds) {
    const std::string path = folder + "/" + NonRegularStem(kind) + ".edf";
    if (MakeNonRegularFile(path, kind)) {
      files.made.push_back({kind, path});
    } else {
      std::printf("[ note     ] %s is not tried here (%s)\n", NonRegularName(kind), std::strerror(errno));
    }
  }
  if (symlink(files.pipe.c_str(), files.linkToPipe.c_str()) != 0) files.linkToPipe.clear();
  return files;
}

}  // namespace jex::test
