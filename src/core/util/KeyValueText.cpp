/*
 * Builds and splits key=value texts. Splitting appends to the caller's strings, so anything they
 * already hold stays in front of the new parts.
 */
#include "core/util/KeyValueText.h"

#include <cctype>

namespace {

void TrimRight(std::string& s) {
  size_t end = s.size();
  while (end > 0 && std::isspace(static_cast<unsigned char>(s[end - 1]))) --end;
  s.erase(end);
}

}  // namespace

std::string FormatKeyValue(const std::string& key, const std::string& value) { return key + "=" + value; }

void SplitKeyValue(const std::string& text, std::string& key, std::string& value) {
  // Only the first '=' splits: "a=b=c" gives key "a" and value "b=c".
  const size_t eq = text.find('=');
  if (eq == std::string::npos) {
    key += text;
  } else {
    key.append(text, 0, eq);
    value.append(text, eq + 1, std::string::npos);
  }
  TrimRight(key);
  TrimRight(value);
}
