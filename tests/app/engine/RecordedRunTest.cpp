// A recorded stretch of the emulated mouse fed through the engine, with the
// user's switches, device annotations, unit resets and the end of the
// experiment at fixed samples. The records written and the decisions taken
// must stay exactly those of the reference (data/recorded_run.expected),
// which was made from this input when the whole epoch end still ran on the
// unit's packet thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cinttypes>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "app/engine/EngineDoubles.h"
#include "app/engine/ExperimentEngine.h"
#include "support/FileBytes.h"
#include "support/TestPaths.h"
#include "support/Wait.h"

using namespace engine_test;

namespace {

constexpr double kRate = 400.0;
constexpr int kFramesPerEpoch = 400;  // 1 s epochs

// data/recorded_run.raw: 17 epochs of the emulated mouse (wake, non-REM,
// REM and a flat epoch without signal), three 14-bit codes a sample time,
// little-endian, as the 5730 sends them.
std::vector<double> LoadRecordedInput() {
  const std::string bytes = jex::test::ReadFileBytes(jex::test::SourceDir() + "/tests/app/engine/data/recorded_run.raw");
  std::vector<double> microvolts;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto code = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
    microvolts.push_back((code + 0.5) * 4.9232e-8 * 1e6);
  }
  return microvolts;
}

uint64_t Fnv1a(const char* data, size_t size) {
  uint64_t hash = 1469598103934665603ull;
  for (size_t i = 0; i < size; ++i) {
    hash ^= static_cast<uint8_t>(data[i]);
    hash *= 1099511628211ull;
  }
  return hash;
}

// Every data record of the file, each as its length and hash.
std::string RecordDigest(const std::string& path) {
  const std::string bytes = jex::test::ReadFileBytes(path);
  if (bytes.size() < 256) return "no file\n";
  const long headerBytes = std::stol(bytes.substr(184, 8));
  const long signals = std::stol(bytes.substr(252, 4));
  long recordBytes = 0;
  for (long s = 0; s < signals; ++s)
    recordBytes += 2 * std::stol(bytes.substr(static_cast<size_t>(256 + signals * 216 + s * 8), 8));
  std::ostringstream out;
  const long records = (static_cast<long>(bytes.size()) - headerBytes) / recordBytes;
  out << "records " << records << " of " << recordBytes << " bytes, "
      << (static_cast<long>(bytes.size()) - headerBytes) % recordBytes << " left over\n";
  for (long r = 0; r < records; ++r) {
    char line[64];
    std::snprintf(line, sizeof line, "record %ld %016" PRIx64 "\n", r + 1,
                  Fnv1a(bytes.data() + headerBytes + r * recordBytes, static_cast<size_t>(recordBytes)));
    out << line;
  }
  return out.str();
}

std::string ReportLine(const EpochReport& report) {
  std::ostringstream out;
  out << "epoch " << report.epochNumber << " start " << report.startStamp << " score " << int{report.score}
      << " decision " << report.decision << " evaluated " << report.evaluated << " no-signal " << report.noSignal
      << " recorded " << report.recorded << " rule "
      << (report.matchedRule ? report.matchedRule->name : std::string("-")) << "\n";
  return out.str();
}

// Counts the epochs scored: the rules' clock stands at the end of the epoch
// being scored, however late the scoring runs.
class CountingView : public RecordingView {
 public:
  void OnEpochScored(const EpochReport& report) override {
    RecordingView::OnEpochScored(report);
    ++scored;
  }
  std::atomic<int64_t> scored{0};
};

// The feeding thread's place, and a gate that holds the scoring of an epoch
// until the samples have gone half an epoch past its end.
class FeedPosition {
 public:
  void Set(long frame) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      frame_ = frame;
    }
    moved_.notify_all();
  }
  long Get() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frame_;
  }
  void WaitFor(long frame) {
    std::unique_lock<std::mutex> lock(mutex_);
    moved_.wait_for(lock, std::chrono::seconds(30), [&] { return frame_ >= frame; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable moved_;
  long frame_ = 0;
};

// Scoring as fast as it goes, or lagging half an epoch behind the samples
// (resets then come while the epoch before is still undecided).
class RecordedRunTest : public ::testing::TestWithParam<bool> {};

TEST_P(RecordedRunTest, RecordsAndDecisionsStayThoseOfTheReference) {
  const bool lagging = GetParam();
  const std::vector<double> input = LoadRecordedInput();
  ASSERT_EQ(input.size(), 17u * kFramesPerEpoch * 3);
  jex::test::TempDir dir;
  auto log = std::make_shared<UnitLog>();
  CountingView view;
  FeedPosition position;
  const cpHighTime start(1700000000, 0.125);
  EngineOptions options;
  options.internalTimers = false;
  options.clock = [start] { return start; };
  ExperimentEngine engine(&view, options);
  // Read while an epoch is scored (and by the read-outs).
  engine.GetRuleSet().SetClock([&] {
    const int64_t scoring = view.scored.load() + 1;
    if (lagging) position.WaitFor(scoring * kFramesPerEpoch + kFramesPerEpoch / 2);
    return start + static_cast<double>(scoring);
  });
  {
    cpMutexLocker locker(engine.GetRuleSet().GetLock());
    // The emulated mouse's rules: asleep by a quiet EMG, non-REM by delta, REM by theta.
    engine.GetRuleSet().ClearRules();
    ScoreRule asleep("Asleep", kScoreSleep);
    asleep.AddAtom(ScoreRuleAtom(2, 50.0f, 150.0f, 0.0f, 12.0f));
    ScoreRule nonRem("Non-REM", kScoreNonRem);
    nonRem.AddAtom(ScoreRuleAtom(0, 0.5f, 4.0f, 40.0f, 100000.0f));
    nonRem.AddAtom(ScoreRuleAtom(2, 50.0f, 150.0f, 0.0f, 12.0f));
    ScoreRule rem("REM", kScoreRem);
    rem.AddAtom(ScoreRuleAtom(0, 6.0f, 9.0f, 25.0f, 100000.0f));
    rem.AddAtom(ScoreRuleAtom(0, 0.5f, 4.0f, 0.0f, 40.0f));
    rem.AddAtom(ScoreRuleAtom(2, 50.0f, 150.0f, 0.0f, 12.0f));
    engine.GetRuleSet().AddRule(asleep);
    engine.GetRuleSet().AddRule(nonRem);
    engine.GetRuleSet().AddRule(rem);
  }
  engine.SetWakeOffDelay(2);
  engine.SetTtlPulseSettings(true, false, 100);

  ExperimentSetup setup;
  auto unit = std::make_unique<FakeAcquisitionUnit>(log, kRate);
  FakeAcquisitionUnit* acquisition = unit.get();
  long frame = 0;  // the feeding thread's own
  acquisition->SetSampleClock([&] { return start + 0.5 + static_cast<double>(frame) / kRate; });
  setup.acquisition = std::move(unit);
  setup.deprivation = std::make_unique<FakeDeprivationUnit>(log);
  setup.filePath = dir.File("recorded.edf");
  setup.epochLength = 1.0;
  ASSERT_TRUE(engine.NewExperiment(setup).started);

  auto at = [](int epoch, int sample) { return static_cast<long>((epoch - 1) * kFramesPerEpoch + sample); };
  auto sampleTime = [&](long f) { return start + 0.5 + static_cast<double>(f) / kRate; };
  // What the user and the unit do, before the frame given.
  std::multimap<long, std::function<void()>> actions = {
      {at(2, 100), [&] { acquisition->Annotate("TTL In = 1", sampleTime(frame)); }},  // not recorded
      {at(3, 0), [&] { engine.SetRecording(true); }},
      {at(6, 10), [&] { acquisition->Packet(3); }},  // a reset just after an epoch end
      {at(8, 200), [&] { acquisition->Annotate("TTL In = 0", sampleTime(frame)); }},
      {at(11, 0), [&] { engine.SetRecording(false); }},
      {at(12, 0), [&] { engine.SetRecording(true); }},
      // Once the epoch before is decided: a choice made before that would win over it.
      {at(13, kFramesPerEpoch / 2),
       [&] {
         EXPECT_TRUE(jex::test::WaitUntil([&] { return view.scored.load() >= 12; }));
         engine.ApplyMotorMode(kMotorModeUserSet);
       }},
      {at(14, 0), [&] { engine.ApplyMotorMode(kMotorModeRuleTrigger); }},
      {at(15, 1), [&] { acquisition->Packet(3); }},
  };
  // Forty annotations do not fit one record: the rest go into the next.
  for (int i = 0; i < 40; ++i)
    actions.emplace(at(4, 50 + i),
                    [&, i] { acquisition->Annotate("TTL In = " + std::to_string(i % 2), sampleTime(frame)); });

  const long end = at(17, 123);  // the experiment ends within the 17th epoch
  for (frame = 0; frame < end; ++frame) {
    auto [first, last] = actions.equal_range(frame);
    for (auto it = first; it != last; ++it) it->second();
    const size_t i = static_cast<size_t>(frame) * 3;
    acquisition->FeedFrame({input[i], input[i + 1], input[i + 2]});
    position.Set(frame + 1);
  }
  position.Set(LONG_MAX);
  engine.WaitForScoring();
  std::ostringstream digest;
  for (const EpochReport& report : view.Reports()) digest << ReportLine(report);
  digest << "ttl";
  for (int level : log->Copy(log->ttl)) digest << " " << level;
  const DisplayReadouts shown = engine.ReadDisplay();
  digest << "\nbefore the end: decision " << engine.GetMotorDecision() << " score " << shown.score << " rule "
         << shown.rule << "\n";
  engine.EndExperiment();
  digest << RecordDigest(dir.File("recorded.edf"));

  const std::string expected =
      jex::test::ReadFileBytes(jex::test::SourceDir() + "/tests/app/engine/data/recorded_run.expected");
  if (digest.str() != expected) {
    std::ofstream(dir.File("recorded_run.actual")) << digest.str();
    std::ofstream("recorded_run.actual") << digest.str();
  }
  EXPECT_EQ(digest.str(), expected);
}

INSTANTIATE_TEST_SUITE_P(Scoring, RecordedRunTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& lagging) {
                           return lagging.param ? "Lagging" : "AtOnce";
                         });

}  // namespace
