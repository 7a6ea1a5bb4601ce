// Replays the saved fuzz corpora of the container and EDF readers and a
// fixed set of mutations of them: damaged recordings give errors, never a
// crash or a hang. DISABLED_WriteSeeds wrote the first seeds of each corpus.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <string_view>

#include "storage/container/zvfs.h"
#include "storage/datafiles/RecordingFixtures.h"
#include "storage/datafiles/fuzz/DataFilesFuzz.h"
#include "support/FuzzReplay.h"
#include "support/TestPaths.h"

namespace {

const std::string kCorpora = jex::test::SourceDir() + "/tests/storage/datafiles/fuzz/";

void Replay(const std::string& corpus, int (*target)(const uint8_t*, size_t), int mutations, size_t keep) {
  const auto seeds = jex::test::ReadCorpus(kCorpora + corpus);
  ASSERT_GE(seeds.size(), 2u) << corpus;
  static const char kSpecial[] = "\0\x01\x02\x03\x04\xff\xfe\x7f\x80 -+.09";
  std::mt19937 random(2011);
  for (const std::string& seed : seeds) {
    target(reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
    for (int i = 0; i < mutations; ++i) {
      const std::string input = jex::test::Mutate(seed, random, std::string_view(kSpecial, sizeof kSpecial - 1),
                                                  std::min(keep, seed.size() / 2));
      target(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    }
  }
}

TEST(DataFilesFuzzReplay, ContainerCorpusAndMutations) { Replay("container_corpus", FuzzContainerOpen, 100, 20); }

TEST(DataFilesFuzzReplay, EdfCorpusAndMutations) { Replay("edf_corpus", FuzzEdfReader, 100, 0); }

TEST(DataFilesFuzzReplay, DISABLED_WriteSeeds) {
  using namespace recording_fixture;
  std::string error;
  ASSERT_TRUE(WriteContainer(kCorpora + "container_corpus/small.zvfs", 3, 10.0, kZvfsMinPayload, &error, 512)) << error;
  ASSERT_TRUE(WriteContainer(kCorpora + "container_corpus/one_second.zvfs", 1, 20.0, kZvfsDefaultPayload, &error, 512))
      << error;
  ASSERT_TRUE(WriteApplicationEdf(kCorpora + "edf_corpus/application.edf", 3, 10.0, 1.0, &error)) << error;
  ASSERT_TRUE(WriteGenericEdf(kCorpora + "edf_corpus/generic.edf", 2, 8.0, &error)) << error;
}

}  // namespace
