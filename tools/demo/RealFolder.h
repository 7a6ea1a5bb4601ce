// The run names its file by the real path of the folder it is in, looked up
// once when the run starts: a ".." after a link, or a link to the folder
// pointed elsewhere while the run records, must not make the name stop
// meaning the file the run writes.
#pragma once

#include <string>

namespace demo {

// `path` (absolute) with its folder replaced by that folder's real path
// (every link and "." or ".." in it followed, as opening the path would);
// the file's own name is kept as given, so a link named as the file stays
// that link. A path ending in "/", "." or ".." names no file in a folder
// and comes back as it is, for the file checks to refuse. False, with the
// reason, when the folder cannot be looked up (it does not exist, or may not
// be searched).
bool NameInRealFolder(const std::string& path, std::string* named, std::string* error);

}  // namespace demo
