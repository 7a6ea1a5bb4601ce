// Replays the block decoders' fuzz corpus (hand-made seeds and inputs a
// fuzzer found new paths with) and a fixed set of mutations of it: any block
// gives finite values, bounded gaps and well-formed resets, never a crash or
// an overrun (the sanitizer builds see what the plain build cannot).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "devices/preamp/fuzz/PreampBlockFuzz.h"
#include "support/FuzzReplay.h"
#include "support/TestPaths.h"

namespace {

void Feed(const std::string& input) {
  FuzzPreampBlockInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

TEST(PreampBlockFuzzReplay, CorpusAndMutations) {
  const std::vector<std::string> corpus =
      jex::test::ReadCorpus(jex::test::SourceDir() + "/tests/devices/preamp/corpus");
  ASSERT_GE(corpus.size(), 4u);
  Feed("");
  std::mt19937 random(20270127);
  static const char kSpecial[] = "\x00\x01\x02\x06\x08\x0a\xff\xfe\x80\x7f";
  const std::string_view special(kSpecial, sizeof(kSpecial) - 1);
  const size_t mutations = 20000 / corpus.size();
  for (const std::string& seed : corpus) {
    Feed(seed);
    for (size_t i = 0; i < mutations; ++i) Feed(jex::test::Mutate(seed, random, special, 1));
  }
}

}  // namespace
