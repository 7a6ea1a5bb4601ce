// Replays the fuzz corpus and a fixed set of mutations of it: malformed
// input must give an error, never a crash or a hang (the sanitizer builds
// catch what the plain build cannot see).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/ScheduleFuzz.h"
#include "support/TestPaths.h"

namespace {

std::vector<std::string> Corpus() {
  std::vector<std::string> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(jex::test::SourceDir() + "/tests/scoring/corpus")) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    inputs.push_back(text.str());
  }
  return inputs;
}

void Feed(const std::string& input) {
  FuzzScheduleInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

std::string Mutate(std::string text, std::mt19937& random) {
  static const char kSpecial[] = "<>/?!-=\"\\ \n\t\x80\xff&;[]";
  const int edits = 1 + static_cast<int>(random() % 4);
  for (int e = 0; e < edits && !text.empty(); ++e) {
    size_t at = random() % text.size();
    switch (random() % 5) {
      case 0:
        text[at] = kSpecial[random() % (sizeof(kSpecial) - 1)];
        break;
      case 1:
        text.insert(at, 1, kSpecial[random() % (sizeof(kSpecial) - 1)]);
        break;
      case 2:
        text.erase(at, 1 + random() % 8);
        break;
      case 3:
        text.resize(at);
        break;
      default:
        text.insert(at, text.substr(random() % text.size(), random() % 64));
        break;
    }
  }
  return text;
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
