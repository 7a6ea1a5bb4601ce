/*
 * Classifies what a path or descriptor names. The result is empty for a regular file or a link,
 * and otherwise a noun phrase that fits into NotRegular's sentence.
 */
#include "storage/edf/path_kind.h"

#include <sys/stat.h>

namespace edf_path {

namespace {

std::string KindOf(mode_t mode) {
  // Only lstat reports a link itself, because stat and fstat follow it; so the link test can match
  // only in OtherKind.
  if (S_ISREG(mode) || S_ISLNK(mode)) return "";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISDIR(mode)) return "a folder";
  return "a special file";
}

}  // namespace

std::string OtherKind(const char* path) {
  struct stat named {};
  if (lstat(path, &named) != 0) return "";  // nothing there (or nothing to be seen): the open tells
  return KindOf(named.st_mode);
}

std::string OtherKindBehind(const char* path) {
  struct stat named {};
  if (stat(path, &named) != 0) return "";
  return KindOf(named.st_mode);
}

std::string OtherKindOpen(int fd) {
  struct stat open {};
  // A failed fstat gives a non-empty kind, so the descriptor is refused rather than taken for a
  // regular file.
  if (fstat(fd, &open) != 0) return "a file that cannot be looked at";
  return KindOf(open.st_mode);
}

std::string NotRegular(const std::string& kind) { return "it is " + kind + ", not a regular file"; }

}  // namespace edf_path
