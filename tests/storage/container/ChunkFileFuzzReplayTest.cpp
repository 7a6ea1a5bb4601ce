// Replays the chunk file fuzz corpus and a fixed set of mutations of it:
// damaged streams give errors, never a crash or a hang.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "storage/container/fuzz/ChunkFileFuzz.h"
#include "support/FuzzReplay.h"
#include "support/TestPaths.h"

namespace {

void Feed(const std::string& input) { FuzzChunkFile(reinterpret_cast<const uint8_t*>(input.data()), input.size()); }

TEST(ChunkFileFuzzReplay, CorpusAndMutations) {
  const auto corpus = jex::test::ReadCorpus(jex::test::SourceDir() + "/tests/storage/container/fuzz/corpus");
  ASSERT_GE(corpus.size(), 3u);
  static const char kSpecial[] = "\0\x01\x03\x04\x7f\x80\xff\xfe";
  std::mt19937 random(48);
  for (const std::string& seed : corpus) {
    Feed(seed);
    for (int i = 0; i < 100; ++i)
      Feed(jex::test::Mutate(seed, random, std::string_view(kSpecial, sizeof kSpecial - 1)));
  }
}

}  // namespace
