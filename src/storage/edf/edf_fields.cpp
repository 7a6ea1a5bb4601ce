/*
 * Turns numbers and texts into the blank-padded ASCII fields of an EDF header and parses them
 * back, using std::to_chars and std::from_chars so the C locale never enters. FormatNumberField
 * goes through RoundedToField, which tries six decimals down to none until the text fits 8
 * characters. NumberFieldFits and NumberFieldValue reuse that rendering; the latter parses it back
 * with ParseNumber, so callers can see the value a reader will get. Trimmed serves both parsers,
 * and each parser accepts nothing but one whole number.
 */
#include "storage/edf/edf_fields.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace edf_fields {

namespace {

// The field without surrounding blanks or NULs (a field may end early at a NUL).
std::string_view Trimmed(const char* field, int width) {
  // strnlen stops at the width or at an early NUL, so an unterminated field is never read past its
  // end.
  size_t length = strnlen(field, static_cast<size_t>(width));
  std::string_view text(field, length);
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string FormatFixed(double value, int decimals) {
  // 400 bytes hold the largest double in fixed notation with up to six decimals: about 309 integer
  // digits, a sign, a point and the decimals.
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return "0";
  return std::string(buffer, result.ptr);
}

namespace {

// The value with as many of six decimals as 8 characters hold, rounded;
// empty when even the whole number does not fit.
std::string RoundedToField(double value) {
  if (!std::isfinite(value)) return {};
  // Example: 10 gives "10.000000" (9 characters) at six decimals, then "10.00000" at five, which
  // fits.
  for (int decimals = 6; decimals >= 0; --decimals) {
    std::string text = FormatFixed(value, decimals);
    if (text.size() <= 8) return text;
  }
  return {};
}

}  // namespace

std::string FormatNumberField(double value) {
  std::string text = RoundedToField(value);
  if (text.empty()) text = FormatFixed(value, 0).substr(0, 8);
  return text;
}

bool NumberFieldFits(double value) { return !RoundedToField(value).empty(); }

double NumberFieldValue(double value) {
  std::string text = FormatNumberField(value);
  double parsed = 0.0;
  if (!ParseNumber(text.c_str(), static_cast<int>(text.size()), &parsed)) return 0.0;
  return parsed;
}

void PutText(char* field, int width, std::string_view text) {
  std::memset(field, ' ', static_cast<size_t>(width));
  for (int i = 0; i < width && i < static_cast<int>(text.size()); ++i) {
    unsigned char c = static_cast<unsigned char>(text[static_cast<size_t>(i)]);
    if (c == 0) break;
    field[i] = (c >= 32 && c <= 126) ? static_cast<char>(c) : '_';
  }
}

void GetText(char* out, const char* field, int width) {
  size_t length = strnlen(field, static_cast<size_t>(width));
  while (length > 0 && field[length - 1] == ' ') --length;
  std::memcpy(out, field, length);
  out[length] = '\0';
}

bool ParseInteger(const char* field, int width, int64_t* value) {
  std::string_view text = Trimmed(field, width);
  // std::from_chars does not accept a leading '+', so it is dropped first; the end-pointer check
  // then rejects trailing text such as "12a".
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  int64_t parsed = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
  *value = parsed;
  return true;
}

bool ParseNumber(const char* field, int width, double* value) {
  std::string_view text = Trimmed(field, width);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  double parsed = 0.0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::general);
  // from_chars also accepts "inf" and "nan", which the isfinite test turns away.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(parsed)) return false;
  *value = parsed;
  return true;
}

}  // namespace edf_fields
