// Rendering and parsing of the ASCII fields of an EDF header.
// Everything here is independent of the C locale: a decimal comma set by the
// GUI toolkit must never reach a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace edf_fields {

// "%f" (six decimals) of the value, without any cut.
std::string FormatFixed(double value, int decimals = 6);

// A number field of the header: the value rounded to as many of six
// decimals as its 8 characters hold (10 -> "10.00000", -32768 -> "-32768.0",
// 3276.6999 -> "3276.700"), never cut.
std::string FormatNumberField(double value);

// True when the value rounded to its whole number fits the 8 characters.
bool NumberFieldFits(double value);

// What a reader gets back from the field FormatNumberField writes.
double NumberFieldValue(double value);

// Copies text into a blank-filled field of width bytes, stopping at the width
// or the first NUL; bytes outside printable ASCII are written as '_' (EDF
// headers hold printable ASCII only).
void PutText(char* field, int width, std::string_view text);

// Copies a field (up to width bytes or a NUL, without the blanks that pad
// it) into a NUL-terminated buffer of width + 1 bytes.
void GetText(char* out, const char* field, int width);

// Parses a whole field as a decimal integer or number; blanks (and NULs)
// around it are allowed, anything else makes it fail.
bool ParseInteger(const char* field, int width, int64_t* value);
bool ParseNumber(const char* field, int width, double* value);

}  // namespace edf_fields
