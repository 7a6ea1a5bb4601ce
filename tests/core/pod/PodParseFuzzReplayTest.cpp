// Replays the parser's fuzz corpus (hand-made seeds and inputs a fuzzer found
// new paths with) and a fixed set of mutations of it: any
// input gives well-formed packets or none, never a crash or an overrun (the
// sanitizer builds see what the plain build cannot).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/pod/fuzz/PodParseFuzz.h"
#include "support/FuzzReplay.h"
#include "support/TestPaths.h"

namespace {

std::vector<std::string> Corpus() { return jex::test::ReadCorpus(jex::test::SourceDir() + "/tests/core/pod/corpus"); }

void Feed(const std::string& input) { FuzzPodParseInput(reinterpret_cast<const uint8_t*>(input.data()), input.size()); }

std::string Mutate(const std::string& bytes, std::mt19937& random) {
  static const char kSpecial[] =
      "\x02\x03"
      "0123456789ABCDEF"
      "\x00\xff"
      "Gg";
  return jex::test::Mutate(bytes, random, std::string_view(kSpecial, sizeof(kSpecial) - 1), 1);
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
  Feed(std::string(1, '\0') +
       "\x02"
       "0020" +
       std::string(1 << 20, 'A'));  // no ETX ever
  std::string blocks(1, '\0');
  for (int i = 0; i < 3000; ++i)
    blocks += std::string(
                  "\x02"
                  "000B0006"
                  "\x03") +
              std::string(6, '\x03') + "FF\x03";
  Feed(blocks);
}

}  // namespace
