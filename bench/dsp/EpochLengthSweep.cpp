// The epoch end's transforms with the default rules (three channels' real
// transforms, two of them together, and the default rules' seven band
// amplitudes, through the shared workspace and the rules as the epoch cycle
// does them) at every length from 19,900 to 20,100 samples, every
// one-decimal epoch from 1.0 to 60.0 s at 400 and 2000 Hz, and 300, 1800 and
// 3600 s at 2000 Hz, each beside the nearest product of 2, 3 and 5. The
// lengths take turns, and in its turn a length is measured right beside its
// smooth neighbour, so that a change in the machine's load falls on both;
// the figure is the median over the rounds of the two's ratio. The layouts
// are built at every turn (all of them at once would not fit in memory).
#include "dsp/EpochLengthSweep.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <utility>
#include <vector>

#include "app/engine/EngineDefaults.h"
#include "core/dsp/Dsp.h"
#include "scoring/ScoreRuleSet.h"

namespace {

constexpr int kChannels = 3;

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

bool IsSmooth(uint64_t n) {
  for (uint64_t p : {2, 3, 5})
    while (n % p == 0) n /= p;
  return n == 1;
}

// The product of 2, 3 and 5 closest to n (the larger one on a tie).
uint32_t NearestSmooth(uint32_t n) {
  const uint64_t above = dsp_smooth_length(n);
  uint64_t below = n;
  while (below > 1 && !IsSmooth(below)) --below;
  return static_cast<uint32_t>(above - n <= n - below ? above : below);
}

// One epoch end of n samples a second at the given rate: builds the layout,
// runs an end to touch every page, and returns the CPU time per sample in ns
// of the quicker of two more ends (NaN when memory is short): a preemption
// or a busy neighbour on the core slows one end, seldom two.
double EpochEndNsPerSample(uint32_t n, double rate) {
  std::shared_ptr<FftWorkspace> workspace = FftWorkspace::ForLength(n);
  if (!workspace) return NAN;
  const auto resolution = static_cast<float>(rate / n);
  ScoreRuleSet rules;
  ApplyDefaultRules(rules, kDefaultWakeOffDelay, n / rate);
  rules.Prepare(n, resolution);
  // A minute of tones at 2000 Hz, repeated: what the samples are matters
  // little to the time, and computing them anew at every turn a lot.
  static const std::vector<std::vector<double>> tones = [] {
    std::vector<std::vector<double>> made(kChannels, std::vector<double>(120000));
    for (int c = 0; c < kChannels; ++c)
      for (size_t i = 0; i < made[c].size(); ++i) {
        const double t = i / 2000.0, twoPi = 2 * std::numbers::pi;
        made[c][i] = 40 * std::sin(twoPi * (1.3 + c) * t) + 15 * std::sin(twoPi * (7.7 + c) * t) + 5;
      }
    return made;
  }();
  std::vector<std::vector<double>> samples(kChannels, std::vector<double>(n));
  for (int c = 0; c < kChannels; ++c)
    for (uint32_t i = 0; i < n; ++i) samples[c][i] = tones[c][i % tones[c].size()];
  std::vector<ComplexArray> spectra(kChannels);
  for (ComplexArray& spectrum : spectra) spectrum.Resize(n);
  double cpu = INFINITY;
  bool measured = true;
  for (int end = 0; end < 3; ++end) {
    const double start = CpuSeconds();
    workspace->ForwardReal(samples[0].data(), n, spectra[0], samples[1].data(), n, spectra[1]);
    workspace->ForwardReal(samples[2].data(), n, spectra[2]);
    rules.Evaluate(spectra, resolution);
    if (end > 0) cpu = std::min(cpu, CpuSeconds() - start);
    // The veto holds on no channel here, so every condition was measured.
    cpMutexLocker locker(rules.GetLock());
    for (uint32_t r = 0; r < rules.GetRules().GetCount(); ++r)
      measured = measured && std::isfinite(rules.GetRules().Get(r)->GetAtom(0)->GetValue());
  }
  return measured ? cpu / n * 1e9 : NAN;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? NAN : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

void SweepEpochLengths(bool quick) {
  // Each length with its rate (the band masks' resolution depends on it).
  std::map<uint32_t, double> rates;
  if (quick) {
    for (uint32_t n : {3720u, 18600u, 19943u, 20026u, 20090u}) rates[n] = n == 3720 ? 400 : 2000;
  } else {
    for (uint32_t n = 19900; n <= 20100; ++n) rates[n] = 2000;
    for (double rate : {400.0, 2000.0})
      for (int tenths = 10; tenths <= 600; ++tenths) rates[static_cast<uint32_t>(std::lround(tenths * rate / 10))] = rate;
    for (uint32_t seconds : {300u, 1800u, 3600u}) rates[seconds * 2000] = 2000;
  }
  std::set<uint32_t> asked;
  for (const auto& [n, rate] : rates) asked.insert(n);

  // Per length: its figures and its ratios to the neighbour measured beside it.
  std::map<uint32_t, std::vector<double>> figures, ratios;
  const auto ratio = [&](uint32_t n) { return Median(ratios[n]); };
  const auto worst = [&](double& worstRatio, uint32_t& worstLength) {
    worstRatio = 0;
    worstLength = 0;
    for (uint32_t n : asked) {
      if (!(ratio(n) <= worstRatio)) {
        worstRatio = ratio(n);
        worstLength = n;
      }
    }
  };
  // Every round measures every length once, so a run cut short still
  // weighs them alike; each round's standing is printed as it ends.
  const int rounds = quick ? 1 : 3;
  double worstRatio = 0;
  uint32_t worstLength = 0;
  for (int round = 1; round <= rounds; ++round) {
    for (uint32_t n : asked) {
      const uint32_t smooth = NearestSmooth(n);
      // Which of the two goes first changes with the round.
      const double first = EpochEndNsPerSample(round % 2 ? n : smooth, rates[n]);
      const double second = EpochEndNsPerSample(round % 2 ? smooth : n, rates[n]);
      const double own = round % 2 ? first : second, neighbour = round % 2 ? second : first;
      figures[n].push_back(own);
      figures[smooth].push_back(neighbour);
      ratios[n].push_back(own / neighbour);
    }
    worst(worstRatio, worstLength);
    if (!quick)
      std::printf("epoch_length_worst_after_round_%d: %u samples at %.2f x its smooth neighbour\n", round,
                  worstLength, worstRatio);
  }
  uint32_t realSampleLengths = 0, pairedLengths = 0;
  for (uint32_t n : asked) {
    if (FftWorkspace::TakesRealSampleForms(n)) ++realSampleLengths;
    if (FftWorkspace::PairsTransforms(n)) ++pairedLengths;
  }
  for (uint32_t n : {19943u, 20026u, 20090u, 3720u, 18600u, 17400u, 600000u, 3600000u, 7200000u})
    if (figures.count(n))
      std::printf("epoch_length_%u: %.1f ns/sample (%.2f x its smooth neighbour %u)\n", n, Median(figures[n]),
                  ratio(n), NearestSmooth(n));
  if (figures.count(20000) && figures.count(7200000))
    std::printf("epoch_length_7200000_over_20000: %.2f x\n", Median(figures[7200000]) / Median(figures[20000]));
  std::printf("epoch_lengths_measured: %zu lengths\n", asked.size());
  std::printf("epoch_lengths_on_real_sample_forms: %u lengths\n", realSampleLengths);
  std::printf("epoch_lengths_paired: %u lengths\n", pairedLengths);
  if (!quick) {
    std::vector<std::pair<double, uint32_t>> ranked;
    for (uint32_t n : asked) ranked.emplace_back(ratio(n), n);
    std::sort(ranked.rbegin(), ranked.rend());
    for (size_t i = 0; i < ranked.size() && i < 10; ++i)
      std::printf("epoch_length_rank_%zu: %u samples at %.2f x its smooth neighbour %u\n", i + 1, ranked[i].second,
                  ranked[i].first, NearestSmooth(ranked[i].second));
  }
  std::printf("epoch_length_worst: %u samples\n", worstLength);
  std::printf("epoch_length_worst_over_smooth_neighbour: %.2f x (goal <= 3)\n", worstRatio);
}
