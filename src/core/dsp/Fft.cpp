// Built with -fno-strict-aliasing: complex_t blocks are handed to KISS FFT as
// std::complex<double>, which has the same layout.
#include "core/dsp/Fft.h"

#include <kissfft.hh>

#include <complex>
#include <cstring>
#include <new>
#include <vector>

struct dsp_fft_config_t {
  dsp_fft_config_t(uint32_t n, bool inverse) : fft(n, inverse), points(n), inverse(inverse), scratch(n) {}
  kissfft<double> fft;
  uint32_t points;
  bool inverse;
  // Holds the input when it is short or is also the output.
  std::vector<std::complex<double>> scratch;
};

namespace {

constexpr uint32_t kPrimes[] = {2, 3, 5, 7, 11};

// Smallest product >= n below `best`, each prime power below n.
void SearchProducts(int prime, uint64_t product, uint64_t n, uint64_t& best) {
  if (product >= best) return;
  if (prime == 5) {
    if (product >= n) best = product;
    return;
  }
  for (uint64_t power = 1; power < n && power <= best / product && product * power < best; power *= kPrimes[prime])
    SearchProducts(prime + 1, product * power, n, best);
}

dsp_fft_config_t* CreateConfig(uint32_t n, bool inverse) {
  if (n == 0) return nullptr;
  auto* config = new (std::nothrow) dsp_fft_config_t(n, inverse);
  if (!config) return nullptr;
  // One transform now, so that KISS FFT's own scratch for odd radices is
  // allocated here and not at the first real transform.
  std::vector<std::complex<double>> zeros(n);
  config->fft.transform(zeros.data(), config->scratch.data());
  return config;
}

std::complex<double>* AsStd(complex_t* p) { return reinterpret_cast<std::complex<double>*>(p); }

bool Transform(ComplexArray& input, ComplexArray& output, dsp_fft_config_t* config, bool inverse) {
  if (!config || config->inverse != inverse) return false;
  const uint32_t n = config->points;
  if (output.GetCount() < n) return false;
  complex_t* out = output.Data();
  complex_t* in = input.Data();
  const uint32_t available = input.GetCount();
  if (available < n || in == out) {
    std::complex<double>* scratch = config->scratch.data();
    const uint32_t copied = available < n ? available : n;
    if (copied) std::memcpy(static_cast<void*>(scratch), in, copied * sizeof(complex_t));
    for (uint32_t i = copied; i < n; ++i) scratch[i] = 0.0;
    config->fft.transform(scratch, AsStd(out));
  } else {
    config->fft.transform(AsStd(in), AsStd(out));
  }
  if (inverse) {
    const double scale = 1.0 / static_cast<double>(n);
    for (uint32_t i = 0; i < n; ++i) {
      out[i].re *= scale;
      out[i].im *= scale;
    }
  }
  return true;
}

}  // namespace

uint32_t dsp_fft_length(uint32_t n) {
  if (n <= 1) return 1;
  uint64_t power = 2;
  while (power < n) power <<= 1;
  if (power == n) return n;
  uint64_t best = power;
  SearchProducts(0, 1, n, best);
  return best > UINT32_MAX ? n : static_cast<uint32_t>(best);
}

dsp_fft_config_t* dsp_fft_config_create(uint32_t n) { return CreateConfig(n, false); }
dsp_fft_config_t* dsp_inverse_fft_config_create(uint32_t n) { return CreateConfig(n, true); }
void dsp_fft_config_free(dsp_fft_config_t* config) { delete config; }
uint32_t dsp_fft_config_points(const dsp_fft_config_t* config) { return config ? config->points : 0; }
bool dsp_fft_config_is_inverse(const dsp_fft_config_t* config) { return config && config->inverse; }

ComplexArray dsp_fft(ComplexArray& input, dsp_fft_config_t* config) {
  ComplexArray result(input);
  if (!config || config->inverse) return result;
  if (result.GetCount() < config->points) result.Resize(config->points);
  Transform(result, result, config, false);
  return result;
}

bool dsp_fft_to(ComplexArray& input, ComplexArray& output, dsp_fft_config_t* config) {
  return Transform(input, output, config, false);
}

bool dsp_inverse_fft_to(ComplexArray& input, ComplexArray& output, dsp_fft_config_t* config) {
  return Transform(input, output, config, true);
}
