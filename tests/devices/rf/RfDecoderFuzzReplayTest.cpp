// Replays the raw data decoder's fuzz corpus (hand-made seeds and inputs a
// fuzzer found new paths with) and a fixed set of mutations of it: any input
// is decoded by the decoder's rules or dropped, never a crash or an overrun
// (the sanitizer builds see what the plain build cannot).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "devices/rf/fuzz/RfDecoderFuzz.h"
#include "support/FuzzReplay.h"
#include "support/TestPaths.h"

namespace {

void Feed(const std::string& input) {
  FuzzRfDecoderInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

TEST(RfDecoderFuzzReplay, CorpusAndMutations) {
  const std::vector<std::string> corpus = jex::test::ReadCorpus(jex::test::SourceDir() + "/tests/devices/rf/corpus");
  ASSERT_GE(corpus.size(), 5u);
  Feed("");
  static const char kSpecial[] =
      "\x00\x01\x04\x0b\x13\x14\x17\x19\x1a\x1c\x1d\xff"
      "AB";
  std::mt19937 random(20261213);
  const size_t mutations = 20000 / corpus.size();
  for (const std::string& seed : corpus) {
    Feed(seed);
    for (size_t i = 0; i < mutations; ++i)
      Feed(jex::test::Mutate(seed, random, std::string_view(kSpecial, sizeof(kSpecial) - 1)));
  }
}

}  // namespace
