// Wildcard masks over device descriptions and serial numbers.
#pragma once

#include <string>

// True when the whole text matches the mask: "*" matches any run of
// characters (also none), "?" exactly one, any other character itself
// (letter case counts).
bool MatchesMask(const std::string& text, const std::string& mask);
