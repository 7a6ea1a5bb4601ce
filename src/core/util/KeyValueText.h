// Texts of the form key=value, as settings are stored and exchanged.
#pragma once

#include <string>

// "key=value".
std::string FormatKeyValue(const std::string& key, const std::string& value);

// Splits at the first '=': what comes before it is appended to `key`, what
// follows to `value`; white space is then trimmed from the right end of each
// (the left end stays). Without '=' the whole text goes to the key.
void SplitKeyValue(const std::string& text, std::string& key, std::string& value);
