// The mark of a file being recorded: an exclusive advisory lock (flock) held
// on the recording's own descriptor for as long as it is open. Another
// recording, in this process or another, is refused the file instead of
// replacing it while its records still go in.
//
// flock and not fcntl (POSIX) locks: an fcntl lock belongs to the process
// and is dropped as soon as the process closes any descriptor of the file,
// so reading the file being recorded (a baseline, a record count read back)
// would free it; nor do two recordings in one process conflict through it. A
// flock belongs to the open file description: only the recording's own
// close ends it, and two descriptions conflict wherever they were opened.
#pragma once

#include <string>

namespace edf_lock {

enum class Take {
  kTaken,        // held now, until the descriptor is closed
  kHeld,         // another recording holds it
  kUnsupported,  // the file system keeps no such locks: nothing is marked
};

// Takes the recording lock on an open descriptor without waiting.
Take TakeRecordingLock(int fd);

// Whether a recording holds the file at `path` now. A path that names no
// regular file (nothing, a link, a named pipe, a device), or a file that
// cannot be opened: false.
bool IsBeingRecorded(const char* path);

// Whether the descriptor's file is still the one `path` names: a lock taken
// on a file that was removed or replaced in the meantime marks nothing.
bool IsFileAtPath(int fd, const char* path);

// Why a file that is being recorded is not replaced (the EDF layer's
// reasons do not repeat the file's name; the caller names it).
inline constexpr const char* kBeingRecorded = "another recording is writing it, so it is not replaced";

// The message for the user, naming the file.
std::string BeingRecordedMessage(const std::string& path);

}  // namespace edf_lock
