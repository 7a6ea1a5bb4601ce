// Replays the saved fuzz corpora of the container and EDF readers and a
// fixed set of mutations of them: damaged recordings give errors, never a
// crash or a hang. DISABLED_WriteSeeds wrote the first seeds of each corpus.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>

#include "storage/container/zvfs.h"
#include "storage/datafiles/RecordingFixtures.h"
#include "storage/datafiles/fuzz/DataFilesFuzz.h"
#include "storage/edf/EDFFile.h"
#include "support/FileBytes.h"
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

// Any file through the factory: the windows read, the records and blocks
// taken and the heap used stay within bounds of the input's size, whatever
// times the file claims (a chunk file "ending" a year later, a record of three
// years, a pause of a day). Only the bounds are checked, never a time.
int FactoryWithinBounds(const uint8_t* data, size_t size) {
  DataFileFuzzWork work;
  FuzzDataFileFactory(data, size, &work);
  std::string why;
  const bool within = WorkWithinBounds(work, size, &why);
  EXPECT_TRUE(within) << why;
  return 0;
}

TEST(DataFilesFuzzReplay, FactoryWorkStaysWithinTheInputsSize) {
  for (const char* corpus : {"edf_corpus", "container_corpus", "chunk_corpus"}) {
    SCOPED_TRACE(corpus);
    Replay(corpus, FactoryWithinBounds, 30, 0);
  }
}

TEST(DataFilesFuzzReplay, DISABLED_WriteSeeds) {
  using namespace recording_fixture;
  std::string error;
  ASSERT_TRUE(WriteContainer(kCorpora + "container_corpus/small.zvfs", 3, 10.0, kZvfsMinPayload, &error, 512)) << error;
  ASSERT_TRUE(WriteContainer(kCorpora + "container_corpus/one_second.zvfs", 1, 20.0, kZvfsDefaultPayload, &error, 512))
      << error;
  ASSERT_TRUE(WriteApplicationEdf(kCorpora + "edf_corpus/application.edf", 3, 10.0, 1.0, &error)) << error;
  ASSERT_TRUE(WriteGenericEdf(kCorpora + "edf_corpus/generic.edf", 2, 8.0, &error)) << error;
}

// Seeds of files whose times claim far more than their bytes hold.
TEST(DataFilesFuzzReplay, DISABLED_WriteFarTimeSeeds) {
  using namespace recording_fixture;
  std::string error;
  jex::test::TempDir dir;
  // A chunk file of a few samples whose header ends a year after it starts.
  ASSERT_TRUE(WriteChunkDirectory(dir.File("chunks"), 1, 20.0, &error)) << error;
  std::string chunk = jex::test::ReadFileBytes(dir.File("chunks/EEG1.data"));
  jex::test::WriteFileBytes(kCorpora + "chunk_corpus/second.data", chunk);
  const int64_t year_later = kStart.GetSeconds() + 365 * 86400;
  std::memcpy(chunk.data() + 24, &year_later, sizeof year_later);
  jex::test::WriteFileBytes(kCorpora + "chunk_corpus/ends_a_year_later.data", chunk);
  // Application files paused for a day, and with the clock set back an hour.
  const int64_t s = kStart.GetSeconds();
  ASSERT_TRUE(WriteApplicationEdfStamped(kCorpora + "edf_corpus/paused_a_day.edf", {s, s + 1, s + 86402}, 4.0, 1.0,
                                         &error))
      << error;
  ASSERT_TRUE(WriteApplicationEdfStamped(kCorpora + "edf_corpus/clock_back.edf", {s, s + 1, s - 3600}, 4.0, 1.0, &error))
      << error;
  // One sample in a record of three years.
  EDFFile file;
  ASSERT_TRUE(file.Open(kCorpora + "edf_corpus/long_record.edf", true) && file.SetRecordDuration(9e7) &&
              file.AddSignal(EDFSignal("EEG1", "", "uV", -100.0, 100.0, -32768, 32767, "", 1)) &&
              file.AppendRecord(file.MakeRecord()) && file.Close())
      << file.GetLastError();
}

}  // namespace
