/*
 * Formats into a 256-byte stack buffer first. Only when the text is longer does it format a second
 * time, into a string sized from the first result.
 */
#include "core/util/TextFormat.h"

#include <cstdarg>
#include <cstdio>

namespace jex::text {

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // One vsnprintf uses up a va_list, so a copy is kept for the second pass.
  va_copy(again, args);
  char shortText[256];
  const int length = std::vsnprintf(shortText, sizeof shortText, format, args);
  va_end(args);
  std::string text;
  if (length >= 0 && static_cast<size_t>(length) < sizeof shortText) {
    text.assign(shortText, static_cast<size_t>(length));
  } else if (length >= 0) {
    text.resize(static_cast<size_t>(length));
    // The size passed is text.size() + 1 to leave room for the terminator: a 300-character text is
    // resized to 300 and written with a limit of 301. A negative length from a formatting error
    // leaves the text empty.
    std::vsnprintf(text.data(), text.size() + 1, format, again);
  }
  va_end(again);
  return text;
}

std::string Counted(int64_t count, const char* thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

}  // namespace jex::text
