// Signature texts of pod commands: "uint8 channel;uint16 value".
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct PodSignatureField {
  std::string type;
  std::string name;
};

// Splits a signature into (type, name) pairs. Each of " \t\r\n;" ends a
// token, so two delimiters in a row (or one at the start) give an empty token
// and shift the later pairs; a delimiter at the very end gives nothing. A
// comma is part of a token. A type left without a name gets an empty name.
std::vector<PodSignatureField> ParsePodSignature(std::string_view signature);
