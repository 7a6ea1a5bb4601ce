/*
 * Runs a condition over a recorded baseline channel and smooths the resulting series.
 * AnalyzeBaseline opens the file and checks that the named channel holds sampled data with usable
 * start and end times. It then passes the channel alone to ReadBaselineWindows, whose measure
 * evaluates a copy of the condition on each window's spectrum. Each failure becomes one readable
 * message. SmoothBaselineValues is a centred moving average over those values.
 */
#include "scoring/BaselineAnalysis.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/util/LogWriter.h"
#include "core/util/TextFormat.h"
#include "scoring/BaselineWindows.h"
#include "storage/datafiles/CreateDataFile.h"

namespace {

// Returns false so that each check can end with return Fail(...); a null error drops the text.
bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

}  // namespace

bool AnalyzeBaseline(const std::string& path, const std::string& channelName, const ScoreRuleAtom& condition,
                     BaselineAnalysis* result, std::string* error, const BaselineProgress& progress) {
  if (path.empty()) return Fail(error, "Choose a baseline file first.");
  if (channelName.empty()) return Fail(error, "Choose the condition's channel first.");
  std::string why;
  std::unique_ptr<DataFileInterface> file = CreateDataFile(path, &why);
  // The factory hands back some readers that failed to open (they then have no entries).
  if (file && file->GetEntryCount() <= 0) {
    why = file->GetLastError().empty() ? std::string("it holds no channels") : file->GetLastError();
    file.reset();
  }
  if (!file) {
    if (why.empty()) why = "it is not a recording this program reads";
    return Fail(error, jex::text::Format("The baseline file \"%s\" cannot be read: %s.", path.c_str(), why.c_str()));
  }
  const int channel = FindExactEntry(*file, channelName);
  if (channel < 0)
    return Fail(error, jex::text::Format("The baseline file has no channel \"%s\".", channelName.c_str()));
  auto* entry = dynamic_cast<LinearDataFileInterface*>(file->GetEntry(channel));
  // The channel must both be marked as sampled data and offer the linear reader interface.
  if (file->GetEntryAttribute(channel) != kSampledDataAttribute || !entry) {
    return Fail(error, jex::text::Format("The channel \"%s\" of the baseline file holds no sampled data.",
                                         channelName.c_str()));
  }
  if (!file->GetNotice().empty()) LogWriter::Instance().WriteLogLineString(file->GetNotice());

  const cpHighTime start = entry->GetStartTime();
  const cpHighTime end = entry->GetEndTime();
  const double span = SecondsBetween(end, start);
  // !(span >= 0) also rejects a NaN span.
  if (!IsUsableTime(start) || !IsUsableTime(end) || !(span >= 0)) {
    return Fail(error, "The baseline file's start and end times cannot be used.");
  }
  // The tolerance keeps a span a hair under a whole second from losing that second: 299.9999999995
  // becomes 300, not 299.
  const auto total = static_cast<int64_t>(std::floor(span + 1e-9));

  // One window a block; the first window with samples fixes the transform length.
  ScoreRuleAtom measure(condition);  // the live condition is not evaluated here
  std::vector<BaselineChannel> channels(1);
  channels[0].reader = entry;
  channels[0].entry = channel;
  channels[0].windowSeconds = kBaselineWindowSeconds;
  // The measure captures the local copy by reference, so it is valid only while
  // ReadBaselineWindows runs here.
  channels[0].measure = [&measure](ComplexArray& spectrum) {
    measure.Evaluate(spectrum, kBaselineResolution);
    return measure.GetValue();
  };
  BaselineBlocks blocks;
  blocks.start = start;
  blocks.end = end;
  blocks.blockSeconds = kBaselineWindowSeconds;
  if (progress) {
    // Reports the whole seconds from the start to the current block against the total, and hands
    // back the caller's answer.
    blocks.progress = [&](int64_t, const cpHighTime& from) {
      return progress(static_cast<int64_t>(std::floor(SecondsBetween(from, start))), total);
    };
  }
  const BaselineReadResult read = ReadBaselineWindows(blocks, channels);
  switch (read.end) {
    case BaselineReadResult::kCancelled: return Fail(error, "The baseline analysis was cancelled.");
    case BaselineReadResult::kNoMemory: return Fail(error, "There is not enough memory for the baseline's transform.");
    case BaselineReadResult::kUnreadable: {
      std::string text = jex::text::Format("The baseline's channel \"%s\" cannot be read", channelName.c_str());
      if (!read.readerError.empty()) text += ": " + read.readerError;
      return Fail(error, text + ".");
    }
    case BaselineReadResult::kDone: break;
  }
  // A file that ends inside its first window yields no values, which counts as failure.
  if (channels[0].values.empty()) {
    return Fail(error, jex::text::Format("The baseline's channel \"%s\" is shorter than one %g-second window.",
                                         channelName.c_str(), kBaselineWindowSeconds));
  }
  if (progress) progress(total, total);

  // result is written only here, after every check has passed, and must not be null.
  result->values.LoadDoubles(channels[0].values.data(), static_cast<uint32_t>(channels[0].values.size()));
  result->start = start;
  result->totalSeconds = total;
  result->transformLength = read.transformLength;
  return true;
}

ComplexArray SmoothBaselineValues(const ComplexArray& values, int32_t width) {
  const uint32_t n = values.GetCount();
  ComplexArray out;
  if (n == 0) return out;
  // Example: width 4 gives one value before and two after, so y[5] averages values 4 to 7 and y[0]
  // only 0 to 2; a width above n shrinks to n.
  const int64_t w = std::clamp<int64_t>(width, 1, n);
  const int64_t before = (w - 1) / 2, after = w / 2;
  // Prefix sums: the mean of any window in constant time.
  std::vector<complex_t> sum(static_cast<size_t>(n) + 1, complex_t{0, 0});
  // sum[k] holds the total of the first k values, so sum[hi + 1] - sum[lo] totals lo to hi.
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
