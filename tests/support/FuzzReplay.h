// Helpers for the tests that replay a fuzz target's saved corpus and a fixed
// set of mutations of it under CTest (the plain gcc build has no fuzzer).
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace jex::test {

// Every file of the folder, as bytes.
inline std::vector<std::string> ReadCorpus(const std::filesystem::path& folder) {
  std::vector<std::string> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    inputs.push_back(bytes.str());
  }
  return inputs;
}

// One to four random edits (overwrite, insert, erase, cut, duplicate a piece)
// with bytes drawn from `special`, leaving the first `keep` bytes alone.
inline std::string Mutate(std::string bytes, std::mt19937& random, std::string_view special, size_t keep = 0) {
  const int edits = 1 + static_cast<int>(random() % 4);
  for (int e = 0; e < edits && bytes.size() > keep; ++e) {
    size_t at = keep + random() % (bytes.size() - keep);
    char pick = special[random() % special.size()];
    switch (random() % 5) {
      case 0: bytes[at] = pick; break;
      case 1: bytes.insert(at, 1, pick); break;
      case 2: bytes.erase(at, 1 + random() % 8); break;
      case 3: bytes.resize(at); break;
      default: bytes.insert(at, bytes.substr(keep + random() % (bytes.size() - keep), random() % 64)); break;
    }
  }
  return bytes;
}

}  // namespace jex::test
