// printf-style formatting into a std::string, for the messages of code below
// the windows (UTF-8 arguments give UTF-8 text). The compiler checks the
// arguments against the format.
#pragma once

#include <cstdint>
#include <string>

namespace jex::text {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A count and its thing, singular for one: "1 record", "2 records" (for
// things whose plural takes an "s").
std::string Counted(int64_t count, const char* thing);

}  // namespace jex::text
