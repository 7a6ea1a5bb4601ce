// printf-style formatting into a std::string, for the messages of code below
// the windows (UTF-8 arguments give UTF-8 text). The compiler checks the
// arguments against the format.
#pragma once

#include <string>

namespace jex::text {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace jex::text
