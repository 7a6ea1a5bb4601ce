#include "scoring/BaselineAnalysis.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/dsp/ComplexOps.h"
#include "core/dsp/Fft.h"
#include "core/dsp/RealFft.h"
#include "storage/datafiles/CreateDataFile.h"

namespace {

// More windows than this (about 388 days) come only from a file whose times are corrupt.
constexpr int64_t kMaxWindows = int64_t{1} << 24;

bool Fail(wxString* error, const wxString& text) {
  if (error) *error = text;
  return false;
}

// The entry whose name is exactly `name`, -1 when none is.
int FindExactEntry(const DataFileInterface& file, const wxString& name) {
  for (int i = 0; i < file.GetEntryCount(); ++i)
    if (file.GetEntryName(i) == name) return i;
  return -1;
}

}  // namespace

bool AnalyzeBaseline(const wxString& path, const wxString& channelName, const ScoreRuleAtom& condition,
                     BaselineAnalysis* result, wxString* error, const BaselineProgress& progress) {
  if (path.empty()) return Fail(error, "Choose a baseline file first.");
  if (channelName.empty()) return Fail(error, "Choose the condition's channel first.");
  wxString why;
  std::unique_ptr<DataFileInterface> file = CreateDataFile(path, &why);
  // The factory hands back some readers that failed to open (they then have no entries).
  if (file && file->GetEntryCount() <= 0) {
    why = file->GetLastError().empty() ? wxString("it holds no channels") : file->GetLastError();
    file.reset();
  }
  if (!file) {
    if (why.empty()) why = "it is not a recording this program reads";
    return Fail(error, wxString::Format("The baseline file \"%s\" cannot be read: %s.", path, why));
  }
  const int channel = FindExactEntry(*file, channelName);
  if (channel < 0) return Fail(error, wxString::Format("The baseline file has no channel \"%s\".", channelName));
  auto* entry = dynamic_cast<LinearDataFileInterface*>(file->GetEntry(channel));
  if (file->GetEntryAttribute(channel) != kSampledDataAttribute || !entry) {
    return Fail(error, wxString::Format("The channel \"%s\" of the baseline file holds no sampled data.", channelName));
  }

  const cpHighTime start = entry->GetStartTime();
  const cpHighTime end = entry->GetEndTime();
  const double span = SecondsBetween(end, start);
  if (!IsUsableTime(start) || !IsUsableTime(end) || !(span >= 0) ||
      span / kBaselineWindowSeconds > static_cast<double>(kMaxWindows)) {
    return Fail(error, "The baseline file's start and end times cannot be used.");
  }
  // Whole windows only: a last, partial one would be read as silence.
  const auto windows = static_cast<int64_t>(std::floor(span / kBaselineWindowSeconds + 1e-9));
  const auto total = static_cast<int64_t>(std::floor(span + 1e-9));

  // The first window fixes the transform length.
  ComplexArray times, samples;
  cpHighTime from = start, to = start + kBaselineWindowSeconds;
  const int first = windows > 0 ? entry->ReadTimeRange(from, to, times, samples, channel, -1) : 0;
  if (first <= 0) {
    wxString text = wxString::Format("The baseline's channel \"%s\" is shorter than one %g-second window", channelName,
                                     kBaselineWindowSeconds);
    if (first < 0 && !entry->GetLastError().empty()) text += ": " + entry->GetLastError();
    return Fail(error, text + ".");
  }
  const uint32_t length = dsp_fft_length(static_cast<uint32_t>(first));
  dsp_real_fft forward(length);  // the samples are real: half the work of a complex transform
  if (!forward.IsReady()) return Fail(error, "There is not enough memory for the baseline's transform.");

  ScoreRuleAtom measure(condition);  // the live condition is not evaluated here
  ComplexArray spectrum, values;
  spectrum.Resize(length);
  values.GetStore().reserve(static_cast<size_t>(windows));
  for (int64_t w = 0; w < windows; ++w) {
    const double offset = kBaselineWindowSeconds * static_cast<double>(w);
    if (progress) progress(static_cast<int64_t>(offset), total);
    from = start + offset;
    to = start + (offset + kBaselineWindowSeconds);
    const int n = entry->ReadTimeRange(from, to, times, samples, channel, -1);
    if (n <= 0) {
      samples.Clear();
      samples.Resize(length);  // a window without samples is silence
    } else if (static_cast<uint32_t>(n) != length) {
      samples = dsp_resample(samples, length);
    }
    forward.Transform(samples, spectrum);
    measure.Evaluate(spectrum, kBaselineResolution);
    values.Append(complex_t{measure.GetValue(), 0.0});
  }
  if (progress) progress(total, total);

  result->values = std::move(values);
  result->start = start;
  result->totalSeconds = total;
  result->transformLength = length;
  return true;
}

ComplexArray SmoothBaselineValues(const ComplexArray& values, int32_t width) {
  const uint32_t n = values.GetCount();
  ComplexArray out;
  if (n == 0) return out;
  const int64_t w = std::clamp<int64_t>(width, 1, n);
  const int64_t before = (w - 1) / 2, after = w / 2;
  // Prefix sums: the mean of any window in constant time.
  std::vector<complex_t> sum(static_cast<size_t>(n) + 1, complex_t{0, 0});
  for (uint32_t i = 0; i < n; ++i) {
    const complex_t v = values.Get(i);
    sum[i + 1] = {sum[i].re + v.re, sum[i].im + v.im};
  }
  out.Resize(n);
  complex_t* y = out.Data();
  for (int64_t j = 0; j < static_cast<int64_t>(n); ++j) {
    const int64_t lo = std::max<int64_t>(j - before, 0);
    const int64_t hi = std::min<int64_t>(j + after, n - 1);
    const double count = static_cast<double>(hi - lo + 1);
    if (lo == hi) {
      y[j] = values.Get(static_cast<uint32_t>(j));  // exact, not a difference of sums
    } else {
      y[j] = {(sum[hi + 1].re - sum[lo].re) / count, (sum[hi + 1].im - sum[lo].im) / count};
    }
  }
  return out;
}
