#include "scoring/BaselineAnalysis.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/dsp/ComplexOps.h"
#include "core/dsp/Fft.h"
#include "core/dsp/RealFft.h"
#include "core/util/LogWriter.h"
#include "storage/datafiles/CreateDataFile.h"

namespace {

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
  if (!file->GetNotice().empty()) LogWriter::Instance().WriteLogLine(file->GetNotice().utf8_str());

  const cpHighTime start = entry->GetStartTime();
  const cpHighTime end = entry->GetEndTime();
  const double span = SecondsBetween(end, start);
  if (!IsUsableTime(start) || !IsUsableTime(end) || !(span >= 0)) {
    return Fail(error, "The baseline file's start and end times cannot be used.");
  }
  const auto total = static_cast<int64_t>(std::floor(span + 1e-9));

  // Whole windows over the stretches that hold samples: a pause is skipped,
  // and a window without samples yields nothing. The first window with
  // samples fixes the transform length.
  ScoreRuleAtom measure(condition);  // the live condition is not evaluated here
  std::unique_ptr<dsp_real_fft> forward;  // the samples are real: half the work of a complex transform
  uint32_t length = 0;
  ComplexArray times, samples, spectrum, values;
  for (cpHighTime from = entry->NextSampleTime(start, channel);
       SecondsBetween(end, from) >= kBaselineWindowSeconds - 1e-9;) {
    if (progress && !progress(static_cast<int64_t>(std::floor(SecondsBetween(from, start))), total)) {
      return Fail(error, "The baseline analysis was cancelled.");
    }
    cpHighTime window_start = from, to = from + kBaselineWindowSeconds;
    const int n = entry->ReadTimeRange(window_start, to, times, samples, channel, -1);
    if (n < 0) {
      wxString text = wxString::Format("The baseline's channel \"%s\" cannot be read", channelName);
      if (!entry->GetLastError().empty()) text += ": " + entry->GetLastError();
      return Fail(error, text + ".");
    }
    if (n > 0) {
      if (!forward) {
        length = dsp_fft_length(static_cast<uint32_t>(n));
        forward = std::make_unique<dsp_real_fft>(length);
        if (!forward->IsReady()) return Fail(error, "There is not enough memory for the baseline's transform.");
        spectrum.Resize(length);
      }
      if (static_cast<uint32_t>(n) != length) samples = dsp_resample(samples, length);
      forward->Transform(samples, spectrum);
      measure.Evaluate(spectrum, kBaselineResolution);
      values.Append(complex_t{measure.GetValue(), 0.0});
    }
    // Never back: a reader's answer before the window's end is not taken.
    const cpHighTime next = entry->NextSampleTime(to, channel);
    from = next > to ? next : to;
  }
  if (values.GetCount() == 0) {
    return Fail(error, wxString::Format("The baseline's channel \"%s\" is shorter than one %g-second window.",
                                        channelName, kBaselineWindowSeconds));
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
