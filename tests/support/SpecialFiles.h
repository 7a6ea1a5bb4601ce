// Paths that name something other than a regular file, made in a test's own
// folder: a named pipe, a device node (with the null device's numbers, and
// only where the test may make one: never a real one under /dev), a socket
// and a folder.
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

struct SpecialFile {
  std::string kind;  // as messages name it: "a named pipe", "a character device", "a socket", "a folder"
  std::string path;
};

// What the path names now, as lstat sees it ("nothing" when nothing).
inline std::string KindAt(const std::string& path) {
  struct stat named {};
  if (lstat(path.c_str(), &named) != 0) return "nothing";
  if (S_ISREG(named.st_mode)) return "a regular file";
  if (S_ISLNK(named.st_mode)) return "a symbolic link";
  if (S_ISFIFO(named.st_mode)) return "a named pipe";
  if (S_ISCHR(named.st_mode)) return "a character device";
  if (S_ISSOCK(named.st_mode)) return "a socket";
  if (S_ISDIR(named.st_mode)) return "a folder";
  return "something else";
}

struct SpecialFiles {
  std::vector<SpecialFile> kinds;  // one of each kind that could be made
  std::string pipe;                // the named pipe (among the kinds)
  std::string linkToPipe;          // a symbolic link to it
};

// One of each kind, named <kind word>.edf in `folder`, and link.edf leading
// to the pipe. A kind that cannot be made here is left out, and the test's
// output says so.
inline SpecialFiles MakeSpecialFiles(const std::string& folder) {
  SpecialFiles files{{}, folder + "/pipe.edf", folder + "/link.edf"};
  std::vector<SpecialFile>& made = files.kinds;
  if (mkfifo(files.pipe.c_str(), 0600) == 0) made.push_back({"a named pipe", files.pipe});
  if (symlink(files.pipe.c_str(), files.linkToPipe.c_str()) != 0) files.linkToPipe.clear();
  const std::string node = folder + "/node.edf";
  if (mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) {
    made.push_back({"a character device", node});
  } else {
    std::printf("[ note     ] no device node is tried here (mknod: %s)\n", std::strerror(errno));
  }
  const std::string socketPath = folder + "/socket.edf";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd >= 0 && socketPath.size() < sizeof address.sun_path) {
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) made.push_back({"a socket", socketPath});
  }
  if (fd >= 0) close(fd);
  const std::string dir = folder + "/folder.edf";
  if (mkdir(dir.c_str(), 0700) == 0) made.push_back({"a folder", dir});
  return files;
}

}  // namespace jex::test
