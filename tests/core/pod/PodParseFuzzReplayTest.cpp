// Replays the parser's fuzz corpus (hand-made seeds and inputs a fuzzer found
// new paths with) and a fixed set of mutations of it: any
// input gives well-formed packets or none, never a crash or an overrun (the
// sanitizer builds see what the plain build cannot).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/PodParseFuzz.h"
#include "support/TestPaths.h"

namespace {

std::vector<std::string> Corpus() {
  std::vector<std::string> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(jex::test::SourceDir() + "/tests/core/pod/corpus")) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    inputs.push_back(bytes.str());
  }
  return inputs;
}

void Feed(const std::string& input) {
  FuzzPodParseInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

std::string Mutate(std::string bytes, std::mt19937& random) {
  static const char kSpecial[] = "\x02\x03" "0123456789ABCDEF" "\x00\xff" "Gg";
  const int edits = 1 + static_cast<int>(random() % 4);
  for (int e = 0; e < edits && bytes.size() > 1; ++e) {
    size_t at = 1 + random() % (bytes.size() - 1);
    char special = kSpecial[random() % (sizeof(kSpecial) - 1)];
    switch (random() % 5) {
      case 0:
        bytes[at] = special;
        break;
      case 1:
        bytes.insert(at, 1, special);
        break;
      case 2:
        bytes.erase(at, 1 + random() % 8);
        break;
      case 3:
        bytes.resize(at);
        break;
      default:
        bytes.insert(at, bytes.substr(1 + random() % (bytes.size() - 1), random() % 64));
        break;
    }
  }
  return bytes;
}

TEST(PodParseFuzzReplay, CorpusAndMutations) {
  std::vector<std::string> corpus = Corpus();
  ASSERT_GE(corpus.size(), 5u);
  Feed("");
  std::mt19937 random(20261212);
  const size_t mutations = 16000 / corpus.size();
  for (const std::string& seed : corpus) {
    Feed(seed);
    for (size_t i = 0; i < mutations; ++i) Feed(Mutate(seed, random));
  }
}

TEST(PodParseFuzzReplay, LargeInputs) {
  Feed(std::string(1, '\0') + std::string(1 << 20, '\x02'));  // STX after STX
  Feed(std::string(1, '\0') + "\x02" "0020" + std::string(1 << 20, 'A'));  // no ETX ever
  std::string blocks(1, '\0');
  for (int i = 0; i < 3000; ++i) blocks += std::string("\x02" "000B0006" "\x03") + std::string(6, '\x03') + "FF\x03";
  Feed(blocks);
}

}  // namespace
