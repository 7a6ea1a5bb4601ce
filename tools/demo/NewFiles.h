// Files the run command makes: created anew, never replacing a file, so
// that two runs started in the same second never write into one file.
#pragma once

#include <string>

namespace demo {

// Creates the file, empty, only when no file of that name exists; "" when
// done, otherwise the reason ("File exists", "No such file or directory").
std::string CreateNewFile(const std::string& path);

// Creates the first free one of stem + suffix, stem + "_2" + suffix, ...
// (at most 1000 tries); its path, or "" with the reason in *error.
std::string CreateFreshFile(const std::string& stem, const std::string& suffix, std::string* error);

}  // namespace demo
