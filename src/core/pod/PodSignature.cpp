/*
 * Splits a signature text into fields of a type followed by a name.
 */
#include "core/pod/PodSignature.h"

namespace {

constexpr std::string_view kDelimiters = " \t\r\n;";

std::vector<std::string> Tokens(std::string_view text) {
  std::vector<std::string> tokens;
  size_t start = 0;
  // A trailing delimiter adds no empty token: "A;" gives only "A", because the loop ends at the
  // text's end.
  while (start < text.size()) {
    size_t end = text.find_first_of(kDelimiters, start);
    if (end == std::string_view::npos) {
      tokens.emplace_back(text.substr(start));
      break;
    }
    // Each delimiter ends a token, so adjacent delimiters yield an empty one: "A;;B" gives "A",
    // "", "B".
    tokens.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return tokens;
}

}  // namespace

std::vector<PodSignatureField> ParsePodSignature(std::string_view signature) {
  std::vector<std::string> tokens = Tokens(signature);
  std::vector<PodSignatureField> fields;
  // Tokens pair up as type then name; an odd last token becomes a field whose name stays empty.
  for (size_t i = 0; i < tokens.size(); i += 2) {
    PodSignatureField field;
    field.type = tokens[i];
    if (i + 1 < tokens.size()) field.name = tokens[i + 1];
    fields.push_back(std::move(field));
  }
  return fields;
}
