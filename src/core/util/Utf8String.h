// The one conversion between wxString and std::string: UTF-8 both ways.
// wxString's own (ToStdString, its constructor from std::string or char*)
// go by the C library's locale and lose every non-ASCII character ("µV")
// when the program runs under the C or POSIX locale; names and texts that
// devices, files and the engine keep are UTF-8 whatever the locale.
#pragma once

#include <wx/string.h>

#include <string>
#include <string_view>

namespace jex::utf8 {

inline std::string FromWx(const wxString& text) { return text.utf8_string(); }
// Text that is UTF-8 already needs no conversion: through a wxString made
// implicitly it would go by the locale.
std::string FromWx(const std::string&) = delete;
std::string FromWx(const char*) = delete;

// Bytes that are not UTF-8 (a name a unit kept from another program) are
// taken as Latin-1, one character a byte, rather than lost.
inline wxString ToWx(std::string_view text) {
  if (text.empty()) return wxString();
  wxString converted = wxString::FromUTF8(text.data(), text.size());
  if (converted.empty()) converted = wxString(text.data(), wxConvISO8859_1, text.size());
  return converted;
}

// A UTF-8 path as the C library's calls (open, unlink) take it: in wx's
// file-name encoding, the one the file dialogs read it in (UTF-8 unless the
// locale or G_FILENAME_ENCODING says otherwise). Empty when the name cannot
// be written in that encoding.
inline std::string ToFileName(std::string_view path) {
  const wxString text = ToWx(path);  // the buffer below may point into it
  const auto name = text.fn_str();
  return name.data() ? std::string(name.data(), name.length()) : std::string();
}

// wx's wildcard match of UTF-8 texts: "*" any run of characters, "?" one
// character (not one byte), letter case counts.
inline bool Matches(std::string_view text, std::string_view mask) { return ToWx(text).Matches(ToWx(mask)); }

}  // namespace jex::utf8
