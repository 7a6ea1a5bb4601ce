// Replays the fuzz corpus and a fixed set of mutations of it: malformed
// input must give an error, never a crash or a hang (the sanitizer builds
// catch what the plain build cannot see).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "scoring/fuzz/ScheduleFuzz.h"
#include "support/FuzzReplay.h"
#include "support/TestPaths.h"

namespace {

std::vector<std::string> Corpus() { return jex::test::ReadCorpus(jex::test::SourceDir() + "/tests/scoring/corpus"); }

void Feed(const std::string& input) { FuzzScheduleInput(reinterpret_cast<const uint8_t*>(input.data()), input.size()); }

std::string Mutate(const std::string& text, std::mt19937& random) {
  static const char kSpecial[] = "<>/?!-=\"\\ \n\t\x80\xff&;[]";
  return jex::test::Mutate(text, random, std::string_view(kSpecial, sizeof(kSpecial) - 1), 0);
}

TEST(ScheduleFuzzReplay, CorpusAndMutations) {
  std::vector<std::string> corpus = Corpus();
  ASSERT_GE(corpus.size(), 5u);
  Feed("");
  std::mt19937 random(20240301);
  for (const std::string& seed : corpus) {
    Feed(seed);
    for (int i = 0; i < 1500; ++i) Feed(Mutate(seed, random));
  }
}

TEST(ScheduleFuzzReplay, LargeInputs) {
  std::string deep = "<?xml version=\"1.0\"?>";
  for (int i = 0; i < 200000; ++i) deep += "<Schedule>";
  Feed(deep);
  std::string wide = "<?xml version=\"1.0\"?><Schedule>";
  for (int i = 0; i < 20000; ++i) wide += "<ScheduleEntry StartTime=\"x\"/>";
  Feed(wide);
  Feed("<?xml version=\"1.0\"?><Schedule><ScheduleEntry StartTime=\"" + std::string(4 << 20, '9') + "\"/></Schedule>");
  Feed("<?xml version=\"1.0\"?><!--" + std::string(1 << 20, '-'));
}

}  // namespace
