#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "core/dsp/Dsp.h"

namespace {

constexpr double kPi = std::numbers::pi;

bool IsSmooth(uint32_t m) {
  for (uint32_t p : {2u, 3u, 5u, 7u, 11u})
    while (m % p == 0) m /= p;
  return m == 1;
}

bool IsPowerOfOddPrime(uint32_t m) {
  for (uint32_t p : {3u, 5u, 7u, 11u}) {
    uint32_t x = m;
    while (x % p == 0) x /= p;
    if (x == 1 && m > 1) return true;
  }
  return false;
}

TEST(FftLength, TableAndTheSmoothLengthsAbove) {
  struct Case {
    uint32_t n, length;
  } cases[] = {{0, 1},       {1, 1},       {2, 2},       {3, 4},         {9, 10},       {25, 28},     {27, 28},
               {49, 50},     {81, 84},     {121, 126},   {125, 126},     {100, 100},    {1000, 1000}, {1023, 1024},
               {1024, 1024}, {2500, 2500}, {4000, 4000}, {20000, 20000}, {20001, 20160}};
  for (const auto& c : cases) EXPECT_EQ(dsp_fft_length(c.n), c.length) << c.n;
  // Against a plain search: the next smooth length that is not a power of 3, 5, 7 or 11.
  for (uint32_t n = 2; n < 5000; ++n) {
    uint32_t expected = n;
    while (!IsSmooth(expected) || IsPowerOfOddPrime(expected)) ++expected;
    ASSERT_EQ(dsp_fft_length(n), expected) << n;
  }
}

ComplexArray RandomSignal(uint32_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> value(-100, 100);
  ComplexArray a;
  for (uint32_t i = 0; i < n; ++i) a.Append({value(random), value(random)});
  return a;
}

TEST(Fft, MatchesTheDefinitionAndInvertsExactly) {
  // 67, 97 and 1009 are primes and 19943, 19997, 20014, 20026 and 20090 have
  // prime factors that take the chirp-z detour; the others go to KISS FFT
  // directly.
  for (uint32_t n : {1u, 12u, 15u, 67u, 77u, 97u, 1009u, 1024u, 4000u, 19943u, 19997u, 20000u, 20014u, 20026u, 20090u}) {
    SCOPED_TRACE(n);
    ComplexArray x = RandomSignal(n, n);
    dsp_fft_config_ptr forward(dsp_fft_config_create(n));
    dsp_fft_config_ptr inverse(dsp_inverse_fft_config_create(n));
    ASSERT_TRUE(forward && inverse);
    ComplexArray spectrum;
    spectrum.Resize(n);
    ComplexArray back;
    back.Resize(n);
    ASSERT_TRUE(dsp_fft_to(x, spectrum, forward.get()));
    ASSERT_TRUE(dsp_inverse_fft_to(spectrum, back, inverse.get()));
    for (uint32_t i = 0; i < n; ++i) {
      ASSERT_NEAR(back.At(i).re, x.At(i).re, 1e-9);
      ASSERT_NEAR(back.At(i).im, x.At(i).im, 1e-9);
    }
    if (n > 1009) continue;
    for (uint32_t k = 0; k < n; ++k) {  // X[k] = sum x[j] e^(-2 pi i jk/n)
      double re = 0, im = 0;
      for (uint32_t j = 0; j < n; ++j) {
        const double angle = -2 * kPi * j * k / n;
        re += x.At(j).re * std::cos(angle) - x.At(j).im * std::sin(angle);
        im += x.At(j).re * std::sin(angle) + x.At(j).im * std::cos(angle);
      }
      ASSERT_NEAR(spectrum.At(k).re, re, 1e-7);
      ASSERT_NEAR(spectrum.At(k).im, im, 1e-7);
    }
  }
}

TEST(Fft, TheDetourIsTakenOnlyWhereLargePrimeFactorsMakeKissSlow) {
  // Generic radices of 7 and above cost several times their factor a point:
  // 7^2*11*37, 2*17*19*31, 2*5*7^2*41, and 9.3 s at 400 and 2000 Hz.
  for (uint32_t n : {19997u, 20014u, 4099u, 2u * 4099u, 20001u, 1009u, 19943u, 20026u, 20090u, 3720u, 18600u})
    EXPECT_TRUE(dsp_fft_uses_chirp_z(n)) << n;
  // Lengths of 2, 3, 5 and the small odd factors keep KISS FFT's own result.
  for (uint32_t n : {0u, 1u, 61u, 4000u, 20000u, 120000u, 600000u, 7u * 11u * 1024u, 13u * 1024u, 2000u * 3600u})
    EXPECT_FALSE(dsp_fft_uses_chirp_z(n)) << n;
  // The plain configuration of a detour length is KISS FFT's slow one: same result.
  const uint32_t n = 1009;
  ComplexArray x = RandomSignal(n, 3);
  dsp_fft_config_ptr plain(dsp_fft_config_create_plain(n, false));
  dsp_fft_config_ptr detour(dsp_fft_config_create(n));
  ComplexArray a, b;
  a.Resize(n);
  b.Resize(n);
  ASSERT_TRUE(dsp_fft_to(x, a, plain.get()));
  ASSERT_TRUE(dsp_fft_to(x, b, detour.get()));
  for (uint32_t k = 0; k < n; ++k) ASSERT_NEAR(a.At(k).re, b.At(k).re, 1e-9) << k;
}

TEST(Fft, DetourPadsShortInputAndTransformsInPlace) {
  const uint32_t n = 127;
  ASSERT_TRUE(dsp_fft_uses_chirp_z(n));
  dsp_fft_config_ptr forward(dsp_fft_config_create(n));
  dsp_fft_config_ptr plain(dsp_fft_config_create_plain(n, false));
  ComplexArray head = RandomSignal(100, 4);
  ComplexArray out, reference;
  out.Resize(n);
  reference.Resize(n);
  ASSERT_TRUE(dsp_fft_to(head, out, forward.get()));
  ASSERT_TRUE(dsp_fft_to(head, reference, plain.get()));
  ComplexArray inPlace = RandomSignal(n, 5);
  ComplexArray copy(inPlace);
  ASSERT_TRUE(dsp_fft_to(inPlace, inPlace, forward.get()));
  ComplexArray expected = dsp_fft(copy, plain.get());
  for (uint32_t k = 0; k < n; ++k) {
    ASSERT_NEAR(out.At(k).im, reference.At(k).im, 1e-9) << k;
    ASSERT_NEAR(inPlace.At(k).re, expected.At(k).re, 1e-9) << k;
  }
}

TEST(Fft, RefusesWhatItCannotTransformAndPadsShortInput) {
  dsp_fft_config_ptr forward(dsp_fft_config_create(8));
  dsp_fft_config_ptr inverse(dsp_inverse_fft_config_create(8));
  EXPECT_EQ(dsp_fft_config_create(0), nullptr);
  EXPECT_EQ(dsp_fft_config_points(forward.get()), 8u);
  ComplexArray x = RandomSignal(8, 1);
  ComplexArray shortOutput;
  shortOutput.Resize(7);
  EXPECT_FALSE(dsp_fft_to(x, shortOutput, forward.get()));
  EXPECT_EQ(shortOutput.At(0).re, 0);
  ComplexArray out;
  out.Resize(8);
  EXPECT_FALSE(dsp_fft_to(x, out, inverse.get())) << "wrong direction";
  EXPECT_FALSE(dsp_inverse_fft_to(x, out, forward.get()));
  EXPECT_FALSE(dsp_fft_to(x, out, nullptr));
  // In place, and a short input counts as zero-padded.
  ComplexArray copy(x);
  ASSERT_TRUE(dsp_fft_to(copy, copy, forward.get()));
  ComplexArray expected = dsp_fft(x, forward.get());
  for (uint32_t i = 0; i < 8; ++i) EXPECT_NEAR(copy.At(i).re, expected.At(i).re, 1e-12);
  ComplexArray head = x.Slice(0, 5);
  ComplexArray padded(head);
  padded.Resize(8);
  ASSERT_TRUE(dsp_fft_to(head, out, forward.get()));
  ComplexArray reference = dsp_fft(padded, forward.get());
  for (uint32_t i = 0; i < 8; ++i) EXPECT_NEAR(out.At(i).im, reference.At(i).im, 1e-12);
  EXPECT_EQ(dsp_fft(head, forward.get()).GetCount(), 8u);
}

TEST(RealFft, GivesTheComplexTransformOfTheRealPartsAtEveryLength) {
  // Even lengths go through half of them (800 = 2 x 400 is the baseline
  // window at 400 Hz; 2 and 1000 are small and plain; 2 x 1009 halves to a
  // detour length); odd ones take the full transform.
  for (uint32_t n : {1u, 2u, 4u, 15u, 98u, 800u, 1000u, 2u * 1009u}) {
    SCOPED_TRACE(n);
    ComplexArray x = RandomSignal(n, n + 7);  // the imaginary parts are ignored
    ComplexArray real(x);
    for (uint32_t i = 0; i < n; ++i) real.Data()[i].im = 0;
    dsp_fft_config_ptr full(dsp_fft_config_create(n));
    ComplexArray expected;
    expected.Resize(n);
    ASSERT_TRUE(dsp_fft_to(real, expected, full.get()));
    dsp_real_fft fft(n);
    ASSERT_TRUE(fft.IsReady());
    ComplexArray out;
    out.Resize(n);
    ASSERT_TRUE(fft.Transform(x, out));
    ASSERT_TRUE(fft.Transform(x, x));  // in place
    for (uint32_t k = 0; k < n; ++k) {
      ASSERT_NEAR(out.At(k).re, expected.At(k).re, 1e-8) << k;
      ASSERT_NEAR(out.At(k).im, expected.At(k).im, 1e-8) << k;
      ASSERT_EQ(x.At(k).re, out.At(k).re) << k;
      ASSERT_EQ(x.At(k).im, out.At(k).im) << k;
    }
  }
}

TEST(RealFft, PadsShortInputAndRefusesWhatItCannotDo) {
  ComplexArray head = RandomSignal(5, 2);
  ComplexArray padded(head);
  padded.Resize(8);
  for (uint32_t i = 0; i < 8; ++i) padded.Data()[i].im = 0;
  dsp_fft_config_ptr full(dsp_fft_config_create(8));
  ComplexArray expected = dsp_fft(padded, full.get());
  dsp_real_fft fft(8);
  ComplexArray out;
  out.Resize(8);
  ASSERT_TRUE(fft.Transform(head, out));
  for (uint32_t k = 0; k < 8; ++k) EXPECT_NEAR(out.At(k).im, expected.At(k).im, 1e-12) << k;

  ComplexArray shortOutput;
  shortOutput.Resize(7);
  EXPECT_FALSE(fft.Transform(head, shortOutput));
  EXPECT_EQ(shortOutput.At(0).re, 0);
  dsp_real_fft none(0);
  EXPECT_FALSE(none.IsReady());
  EXPECT_FALSE(none.Transform(head, out));
}

TEST(ButterworthMasks, GainsOverTheFftOrderedAxis) {
  ComplexArray hp = dsp_high_pass_mask(2, 4, 1, 1);  // bins 0, 1, -2, -1 Hz
  EXPECT_EQ(hp.At(0).re, 0) << "no direct current through a high pass";
  EXPECT_DOUBLE_EQ(hp.At(1).re, 1 / std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(hp.At(2).re, 1 / std::sqrt(1 + 1.0 / 16));
  EXPECT_DOUBLE_EQ(hp.At(3).re, 1 / std::sqrt(2.0));
  ComplexArray lp = dsp_low_pass_mask(3, 5, 1, 1);  // bins 0, 1, 2, -2, -1 Hz
  EXPECT_EQ(lp.At(0).re, 1);
  EXPECT_DOUBLE_EQ(lp.At(1).re, lp.At(4).re);
  EXPECT_DOUBLE_EQ(lp.At(2).re, 1 / std::sqrt(65.0));
  EXPECT_DOUBLE_EQ(lp.At(3).re, lp.At(2).re);
  // Bin frequencies are k x df, so the 0 Hz bin is exactly 0 for any step.
  for (double df : {0.1, 0.25, 1.0 / 3, 0.0999}) {
    for (uint32_t n : {4000u, 4001u, 30u}) {
      ComplexArray band = dsp_band_pass_mask(0.5, 4, df, 3, n);
      EXPECT_EQ(band.At(0).re, 0) << df << " " << n;
      EXPECT_EQ(dsp_max_real(band).re, 1.0) << df << " " << n;
      EXPECT_NEAR(dsp_bin_frequency(n - 1, n, df), -df, 1e-12);
    }
  }
  ComplexArray nothing = dsp_band_pass_mask(10, 20, 100, 3, 4);  // every bin far outside
  for (uint32_t i = 0; i < 4; ++i) EXPECT_FALSE(std::isnan(nothing.At(i).re));
}

// One epoch as the scoring does it: transform, weight by a band mask,
// transform back, take the mean modulus.
struct BandAmplitude {
  uint32_t n;
  double df;
  dsp_fft_config_ptr forward{dsp_fft_config_create(n)};
  dsp_fft_config_ptr inverse{dsp_inverse_fft_config_create(n)};
  ComplexArray spectrum, band;

  BandAmplitude(uint32_t points, double rate) : n(points), df(rate / points) {
    spectrum.Resize(n);
    band.Resize(n);
  }
  double Measure(ComplexArray& samples, double low, double high, uint16_t order) {
    ComplexArray mask = dsp_band_pass_mask(low, high, df, order, n);
    dsp_fft_to(samples, spectrum, forward.get());
    dsp_multiply_in_place(spectrum, mask);
    dsp_inverse_fft_to(spectrum, band, inverse.get());
    return dsp_mean_magnitude(band);
  }
};

ComplexArray Tones(uint32_t n, double rate, std::vector<std::pair<double, double>> tones, double offset = 0) {
  ComplexArray a;
  for (uint32_t i = 0; i < n; ++i) {
    double v = offset;
    for (auto [frequency, amplitude] : tones) v += amplitude * std::sin(2 * kPi * frequency * i / rate);
    a.Append({v, 0});
  }
  return a;
}

TEST(BandAmplitude, ToneInsideSurvivesToneOutsideFollowsTheOrderAndDcStaysOut) {
  const double rate = 400;
  const uint32_t n = 4000;  // a 10 s epoch at 400 Hz: bins 0.1 Hz apart
  BandAmplitude epoch(n, rate);
  // Tones sit on bins but not on a simple fraction of the rate, so their
  // samples' mean modulus is that of the continuous sine.
  const double sineMeanModulus = 2 / kPi;

  ComplexArray inside = Tones(n, rate, {{10.3, 50}});
  EXPECT_NEAR(epoch.Measure(inside, 2, 50, 3), 50 * sineMeanModulus, 0.01 * 50 * sineMeanModulus);

  // Against a tone at the band's centre, a tone above it keeps the ratio of
  // the Butterworth magnitudes of the order.
  auto butterworth = [](double f, double low, double high, int order) {
    return 1 / std::sqrt(1 + std::pow(low / f, 2 * order)) / std::sqrt(1 + std::pow(f / high, 2 * order));
  };
  for (uint16_t order : {1, 2, 3, 4}) {
    ComplexArray centre = Tones(n, rate, {{10.3, 50}});
    ComplexArray outside = Tones(n, rate, {{97.3, 50}});
    const double expected = butterworth(97.3, 2, 50, order) / butterworth(10.3, 2, 50, order);
    const double ratio = epoch.Measure(outside, 2, 50, order) / epoch.Measure(centre, 2, 50, order);
    EXPECT_NEAR(ratio, expected, 0.01 * expected) << "order " << order;
  }

  ComplexArray withOffset = Tones(n, rate, {{10.3, 50}}, 1000);
  EXPECT_NEAR(epoch.Measure(withOffset, 2, 50, 3), 50 * sineMeanModulus, 0.01 * 50 * sineMeanModulus);
  ComplexArray dcOnly = Tones(n, rate, {}, 1000);
  EXPECT_NEAR(epoch.Measure(dcOnly, 0.5, 4, 3), 0, 1e-9);
}

// The shared workspace gives the band amplitude of the plain path (own
// inverse configuration, complex mask) bit for bit where KISS FFT does the
// transform itself, and to rounding where the length takes the detour.
// A mask gives dsp_band_pass_mask's gains bit for bit, whether it keeps them
// or works them out each time (the edges at 0 Hz and above half the rate,
// an odd length, a band wholly outside).
TEST(BandPassMask, GainsAreThoseOfTheComplexMaskKeptOrWorkedOut) {
  struct Case {
    double low, high, df;
    uint32_t n;
  };
  for (const Case& c :
       {Case{0.5, 4, 0.1, 4000}, Case{0, 10000, 0.1, 4000}, Case{50, 150, 1.0 / 3, 1201}, Case{10, 20, 100, 4}}) {
    SCOPED_TRACE(testing::Message() << c.low << "-" << c.high << " Hz, " << c.n << " points");
    ComplexArray expected = dsp_band_pass_mask(c.low, c.high, c.df, 3, c.n);
    const BandPassMask kept(c.low, c.high, c.df, 3, c.n, true);
    const BandPassMask workedOut(c.low, c.high, c.df, 3, c.n, false);
    EXPECT_TRUE(kept.IsStored());
    EXPECT_FALSE(workedOut.IsStored());
    std::vector<double> unused, scratch;
    const double* a = kept.Gains(unused);
    const double* b = workedOut.Gains(scratch);
    EXPECT_TRUE(unused.empty());
    for (uint32_t k = 0; k < c.n; ++k) {
      ASSERT_EQ(a[k], expected.At(k).re) << "bin " << k;
      ASSERT_EQ(b[k], expected.At(k).re) << "bin " << k;
    }
  }
}

// A length keeps the gains of its first few masks only; the band amplitude
// through a mask that works its gains out is the same to the bit.
TEST(FftWorkspace, ManyBandsOfOneLengthKeepFewGainsAndMeasureTheSame) {
  const uint32_t n = 6000;
  const double df = 400.0 / n;
  std::shared_ptr<FftWorkspace> workspace = FftWorkspace::ForLength(n);
  std::vector<std::shared_ptr<const BandPassMask>> masks;
  for (int i = 0; i < 12; ++i) masks.push_back(dsp_shared_band_pass_mask(1 + i, 30 + i, df, 3, n));
  int kept = 0;
  for (const auto& mask : masks) kept += mask->IsStored() ? 1 : 0;
  EXPECT_EQ(kept, kStoredMasksPerLength);
  ComplexArray samples = Tones(n, 400, {{10.3, 50}, {23.3, 20}}, 300);
  ComplexArray spectrum;
  spectrum.Resize(n);
  ASSERT_TRUE(workspace->Forward(samples, spectrum));
  const BandPassMask last(12, 41, df, 3, n, true);
  ASSERT_FALSE(masks.back()->IsStored());
  EXPECT_EQ(workspace->BandAmplitude(spectrum, *masks.back()), workspace->BandAmplitude(spectrum, last));
  // Once they are let go, a new mask of the length keeps its gains again.
  masks.clear();
  EXPECT_TRUE(dsp_shared_band_pass_mask(2, 31, df, 3, n)->IsStored());
}

TEST(FftWorkspace, BandAmplitudeIsThePlainPathsAndIsSharedByLength) {
  const double rate = 400;
  for (uint32_t n : {4000u, 4001u, 1009u, 2018u, 3027u}) {
    SCOPED_TRACE(n);
    BandAmplitude plain(n, rate);
    std::shared_ptr<FftWorkspace> workspace = FftWorkspace::ForLength(n);
    ASSERT_TRUE(workspace);
    EXPECT_EQ(FftWorkspace::ForLength(n), workspace) << "one workspace a length while it is in use";
    auto mask = dsp_shared_band_pass_mask(2, 50, plain.df, 3, n);
    EXPECT_EQ(dsp_shared_band_pass_mask(2, 50, plain.df, 3, n), mask);
    EXPECT_NE(dsp_shared_band_pass_mask(2, 40, plain.df, 3, n), mask);
    ComplexArray samples = Tones(n, rate, {{10.3, 50}, {97.3, 20}}, 300);
    const double expected = plain.Measure(samples, 2, 50, 3);
    ComplexArray spectrum;
    spectrum.Resize(n);
    ASSERT_TRUE(workspace->Forward(samples, spectrum));
    const double measured = workspace->BandAmplitude(spectrum, *mask);
    if (FftWorkspace::TakesRealSampleForms(n))
      EXPECT_NEAR(measured, expected, 1e-9 * expected);
    else
      EXPECT_EQ(measured, expected);
    ComplexArray wrongLength;
    wrongLength.Resize(n - 1);
    EXPECT_TRUE(std::isnan(workspace->BandAmplitude(wrongLength, *mask)));
  }
  EXPECT_EQ(FftWorkspace::ForLength(0), nullptr);
  EXPECT_EQ(dsp_shared_band_pass_mask(2, 50, 0.1, 3, 0), nullptr);
}

}  // namespace

// The real-sample chirp-z against the complex transform (itself checked
// against the definition above) at odd, odd prime and even lengths, both
// directions.
TEST(RealChirpZ, MatchesTheComplexTransformAtOddAndEvenLengths) {
  const double rate = 400;
  for (uint32_t n : {2u, 3u, 4u, 5u, 6u, 67u, 97u, 134u, 201u, 1009u, 2018u, 3027u, 4036u, 19943u, 19997u, 20014u, 20090u}) {
    SCOPED_TRACE(n);
    dsp_real_chirp_z real(n);
    ASSERT_TRUE(real.IsReady());
    if (n % 2 && dsp_real_prime_transform::IsOddPrime(n)) {
      EXPECT_GE(real.GetWideLength(), n - 2);
      if (n > 100) {
        EXPECT_LT(real.GetWideLength(), n + n / 2) << "shorter than the chirp-z's";
      }
    } else if (n % 2) {
      EXPECT_GE(real.GetWideLength(), n + n / 2);
      EXPECT_LT(real.GetWideLength(), 2 * n - 1) << "shorter than the complex detour's";
    }
    ComplexArray x = RandomSignal(n, n);
    for (uint32_t i = 0; i < n; ++i) x.At(i).im = 0;
    // Short input counts as padded with zeros.
    const uint32_t available = n > 3 ? n - n / 3 : n;
    ComplexArray shortInput = x.Slice(0, available);
    ComplexArray padded = x;
    for (uint32_t i = available; i < n; ++i) padded.At(i) = {0, 0};

    dsp_fft_config_ptr forward(dsp_fft_config_create(n));
    dsp_fft_config_ptr inverse(dsp_inverse_fft_config_create(n));
    ComplexArray expected, spectrum;
    expected.Resize(n);
    ASSERT_TRUE(dsp_fft_to(padded, expected, forward.get()));
    spectrum.Resize(n);
    real.Forward(shortInput.Data(), available, spectrum.Data());
    double largest = 0, worst = 0;
    for (uint32_t k = 0; k < n; ++k) {
      largest = std::fmax(largest, std::hypot(expected.At(k).re, expected.At(k).im));
      worst =
          std::fmax(worst, std::hypot(spectrum.At(k).re - expected.At(k).re, spectrum.At(k).im - expected.At(k).im));
    }
    EXPECT_LT(worst, 1e-12 * largest);

    // The band amplitude: inverse transform of spectrum x mask, mean modulus.
    ComplexArray mask = dsp_band_pass_mask(2, 50, rate / n, 3, n);
    std::vector<double> gains(n);
    for (uint32_t k = 0; k < n; ++k) gains[k] = mask.At(k).re;
    ComplexArray product = expected, band;
    dsp_multiply_in_place(product, mask);
    band.Resize(n);
    ASSERT_TRUE(dsp_inverse_fft_to(product, band, inverse.get()));
    const double plain = dsp_mean_magnitude(band);
    EXPECT_NEAR(real.MeanInverseModulus(spectrum.Data(), gains.data()), plain, 1e-12 * plain + 1e-300);
  }
}

// At a detour length the workspace takes real samples and mirrored spectra
// only, and says so instead of giving a wrong figure.
TEST(FftWorkspace, ChirpZLengthRefusesWhatIsNotReal) {
  for (uint32_t n : {1009u, 2018u, 3027u}) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(FftWorkspace::TakesRealSampleForms(n));
    std::shared_ptr<FftWorkspace> workspace = FftWorkspace::ForLength(n);
    ASSERT_TRUE(workspace);
    ComplexArray samples = RandomSignal(n, 7);
    ComplexArray spectrum;
    spectrum.Resize(n);
    EXPECT_FALSE(workspace->Forward(samples, spectrum)) << "complex samples";
    for (uint32_t i = 0; i < n; ++i) samples.At(i).im = 0;
    ASSERT_TRUE(workspace->Forward(samples, spectrum));
    auto mask = dsp_shared_band_pass_mask(2, 50, 0.4, 3, n);
    EXPECT_FALSE(std::isnan(workspace->BandAmplitude(spectrum, *mask)));
    std::vector<double> scratch;
    const double* gains = mask->Gains(scratch);
    std::vector<double> lopsided(gains, gains + n);
    lopsided[5] += 0.5;
    EXPECT_TRUE(std::isnan(workspace->BandAmplitude(spectrum, lopsided)));
    spectrum.At(3).im += 1;
    EXPECT_TRUE(std::isnan(workspace->BandAmplitude(spectrum, *mask)));
  }
}

namespace {

// The real parts of a random signal times `size`.
std::vector<double> RealSamples(uint32_t n, unsigned seed, double size) {
  ComplexArray x = RandomSignal(n, seed);
  std::vector<double> samples(n);
  for (uint32_t i = 0; i < n; ++i) samples[i] = x.At(i).re * size;
  return samples;
}

double Largest(ComplexArray& a) {
  double largest = 0;
  for (uint32_t k = 0; k < a.GetCount(); ++k) largest = std::fmax(largest, std::hypot(a.At(k).re, a.At(k).im));
  return largest;
}

// Where the length shares one transform between two (odd, not prime, on the
// detour) each result agrees with its own to 1e-12 of its own size, however
// unlike the two are; elsewhere they are the same to the bit.
void ExpectAsAlone(ComplexArray& paired, ComplexArray& alone, uint32_t n) {
  if (!(FftWorkspace::PairsTransforms(n))) {
    for (uint32_t k = 0; k < n; ++k) {
      ASSERT_EQ(paired.At(k).re, alone.At(k).re) << k;
      ASSERT_EQ(paired.At(k).im, alone.At(k).im) << k;
    }
    return;
  }
  double worst = 0;
  for (uint32_t k = 0; k < n; ++k)
    worst = std::fmax(worst, std::hypot(paired.At(k).re - alone.At(k).re, paired.At(k).im - alone.At(k).im));
  EXPECT_LE(worst, 1e-12 * Largest(alone));
  // The spectrum of real samples, mirrored exactly as the band amplitude
  // checks.
  for (uint32_t k = 1; k < n; ++k) {
    ASSERT_EQ(paired.At(k).re, paired.At(n - k).re) << k;
    ASSERT_EQ(paired.At(k).im, -paired.At(n - k).im) << k;
  }
}

// 3027 (3 x 1009) and 19943 (7^2 x 11 x 37) share; 2018, 1009 and 4000 do not.
const uint32_t kPairingLengths[] = {3027u, 19943u, 2018u, 1009u, 4000u};

}  // namespace

TEST(FftWorkspace, TwoRealTransformsAtOnceAreEachAsAlone) {
  for (uint32_t n : kPairingLengths) {
    SCOPED_TRACE(n);
    std::shared_ptr<FftWorkspace> workspace = FftWorkspace::ForLength(n);
    ASSERT_TRUE(workspace);
    const std::vector<double> loud = RealSamples(n, 1, 1e4), quiet = RealSamples(n, 2, 1e-5);
    std::vector<double> zeros(n, 0.0), spoilt = loud;
    spoilt[n / 2] = NAN;
    ComplexArray first, second, alone;
    first.Resize(n);
    second.Resize(n);
    alone.Resize(n);
    // Unlike sizes, a short second channel (padded with zeros), a channel of
    // zeros (exact zeros, as alone) and a NaN that stays in its own channel.
    struct Case {
      const std::vector<double>* a;
      const std::vector<double>* b;
      uint32_t bCount;
    };
    for (const Case& c : {Case{&loud, &quiet, n}, Case{&quiet, &loud, n - n / 3}, Case{&loud, &zeros, n},
                          Case{&spoilt, &quiet, n}}) {
      ASSERT_TRUE(workspace->ForwardReal(c.a->data(), n, first, c.b->data(), c.bCount, second));
      if (c.a != &spoilt) {
        ASSERT_TRUE(workspace->ForwardReal(c.a->data(), n, alone));
        ExpectAsAlone(first, alone, n);
      } else {
        EXPECT_TRUE(std::isnan(first.At(1).re));
      }
      ASSERT_TRUE(workspace->ForwardReal(c.b->data(), c.bCount, alone));
      ExpectAsAlone(second, alone, n);
    }
    // Refused, and nothing written: one array for both, or one too short.
    ASSERT_TRUE(workspace->ForwardReal(loud.data(), n, first, quiet.data(), n, second));
    ComplexArray before = first, tooShort;
    tooShort.Resize(n - 1);
    EXPECT_FALSE(workspace->ForwardReal(loud.data(), n, first, quiet.data(), n, first));
    EXPECT_FALSE(workspace->ForwardReal(loud.data(), n, first, quiet.data(), n, tooShort));
    for (uint32_t k = 0; k < n; ++k) ASSERT_EQ(first.At(k).re, before.At(k).re);
  }
}

TEST(FftWorkspace, TwoBandAmplitudesAtOnceAreEachAsAlone) {
  const double rate = 400;
  for (uint32_t n : kPairingLengths) {
    SCOPED_TRACE(n);
    const double df = rate / n;
    std::shared_ptr<FftWorkspace> workspace = FftWorkspace::ForLength(n);
    ASSERT_TRUE(workspace);
    // The length's stored masks are taken, so the pair's masks work their
    // gains out as applied, each into its own scratch.
    std::vector<std::shared_ptr<const BandPassMask>> held;
    for (int i = 0; i < kStoredMasksPerLength; ++i) held.push_back(dsp_shared_band_pass_mask(1 + i, 9, df, 3, n));
    auto delta = dsp_shared_band_pass_mask(0.5, 4, df, 3, n), emg = dsp_shared_band_pass_mask(50, 150, df, 3, n);
    ASSERT_FALSE(delta->IsStored());
    ASSERT_FALSE(emg->IsStored());
    const std::vector<double> eeg = RealSamples(n, 3, 1e3), muscle = RealSamples(n, 4, 1e-3);
    ComplexArray eegSpectrum, muscleSpectrum, zeros;
    eegSpectrum.Resize(n);
    muscleSpectrum.Resize(n);
    zeros.Resize(n);
    ASSERT_TRUE(workspace->ForwardReal(eeg.data(), n, eegSpectrum, muscle.data(), n, muscleSpectrum));
    const double eegAlone = workspace->BandAmplitude(eegSpectrum, *delta);
    const double muscleAlone = workspace->BandAmplitude(muscleSpectrum, *emg);
    const auto [eegPaired, musclePaired] = workspace->BandAmplitudes(eegSpectrum, *delta, muscleSpectrum, *emg);
    if (FftWorkspace::PairsTransforms(n)) {
      EXPECT_NEAR(eegPaired, eegAlone, 1e-12 * eegAlone);
      EXPECT_NEAR(musclePaired, muscleAlone, 1e-12 * muscleAlone);
    } else {
      EXPECT_EQ(eegPaired, eegAlone);
      EXPECT_EQ(musclePaired, muscleAlone);
    }
    // A spectrum of zeros measures exactly 0, as alone; one that is not
    // mirrored is NaN at a detour length, and the other keeps its own figure.
    const auto [eegBesideZeros, zero] = workspace->BandAmplitudes(eegSpectrum, *delta, zeros, *emg);
    EXPECT_EQ(eegBesideZeros, eegAlone);
    EXPECT_EQ(zero, 0.0);
    if (FftWorkspace::TakesRealSampleForms(n)) {
      muscleSpectrum.At(3).im += 1;
      const auto [eegBesideSpoilt, spoilt] = workspace->BandAmplitudes(eegSpectrum, *delta, muscleSpectrum, *emg);
      EXPECT_EQ(eegBesideSpoilt, eegAlone);
      EXPECT_TRUE(std::isnan(spoilt));
    }
  }
}

TEST(RealPrimeTransform, TellsOddPrimes) {
  for (uint32_t n : {3u, 5u, 97u, 1009u, 19997u, 4294967291u})
    EXPECT_TRUE(dsp_real_prime_transform::IsOddPrime(n)) << n;
  for (uint32_t n : {0u, 1u, 2u, 9u, 15u, 20001u, 65537u * 3u, 4294967295u})
    EXPECT_FALSE(dsp_real_prime_transform::IsOddPrime(n)) << n;
  EXPECT_FALSE(dsp_real_prime_transform(20001).IsReady());
}
