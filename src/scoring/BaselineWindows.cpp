#include "scoring/BaselineWindows.h"

#include <memory>

#include "core/dsp/ComplexOps.h"
#include "core/dsp/Fft.h"
#include "core/dsp/RealFft.h"

namespace {

constexpr double kTimeSlack = 1e-9;  // seconds: a block this much short still fits

BaselineReadResult Unreadable(BaselineReadResult result, size_t channel, const LinearDataFileInterface& reader) {
  result.end = BaselineReadResult::kUnreadable;
  result.channel = static_cast<int>(channel);
  result.readerError = reader.GetLastError();
  return result;
}

}  // namespace

BaselineReadResult ReadBaselineWindows(const BaselineBlocks& blocks, std::vector<BaselineChannel>& channels) {
  BaselineReadResult result;
  result.transformLength = blocks.transformLength;
  if (channels.empty()) return result;
  LinearDataFileInterface& lead = *channels.front().reader;
  const int leadEntry = channels.front().entry;
  std::unique_ptr<dsp_real_fft> forward;  // the samples are real: half the work of a complex transform
  ComplexArray times, samples, spectrum;
  // A reader's check of a whole channel (a chunk stream's block order) runs
  // here in slices, each after a progress call: a long file is not read
  // whole before the first call, and a stop is heard during the check.
  for (size_t c = 0; c < channels.size(); ++c) {
    LinearDataFileInterface& reader = *channels[c].reader;
    while (reader.IsCheckPending(channels[c].entry)) {
      if (blocks.progress && !blocks.progress(0, blocks.start)) {
        result.end = BaselineReadResult::kCancelled;
        return result;
      }
      if (!reader.CheckSlice(channels[c].entry)) return Unreadable(result, c, reader);
    }
  }
  int64_t block = 0;
  for (cpHighTime from = lead.NextSampleTime(blocks.start, leadEntry);
       SecondsBetween(blocks.end, from) >= blocks.blockSeconds - kTimeSlack; ++block) {
    result.block = block;
    if (blocks.progress && !blocks.progress(block, from)) {
      result.end = BaselineReadResult::kCancelled;
      return result;
    }
    for (size_t c = 0; c < channels.size(); ++c) {
      BaselineChannel& channel = channels[c];
      for (int w = 0; w < channel.windowsPerBlock; ++w) {
        cpHighTime windowStart = from + w * channel.windowSeconds;
        cpHighTime windowEnd = windowStart + channel.windowSeconds;
        if (windowEnd > blocks.end) windowEnd = blocks.end;  // a rounding past the end is no window past it
        const int n = channel.reader->ReadTimeRange(windowStart, windowEnd, times, samples, channel.entry, -1);
        if (n < 0) return Unreadable(result, c, *channel.reader);
        if (n == 0) continue;
        if (!forward) {
          if (result.transformLength == 0) result.transformLength = dsp_fft_length(static_cast<uint32_t>(n));
          forward = std::make_unique<dsp_real_fft>(result.transformLength);
          if (!forward->IsReady()) {
            result.end = BaselineReadResult::kNoMemory;
            return result;
          }
          spectrum.Resize(result.transformLength);
        }
        if (static_cast<uint32_t>(n) != result.transformLength) samples = dsp_resample(samples, result.transformLength);
        forward->Transform(samples, spectrum);
        channel.values.push_back(channel.measure(spectrum));
      }
    }
    // Never back: a reader's answer before the block's end is not taken.
    const cpHighTime to = from + blocks.blockSeconds;
    const cpHighTime next = lead.NextSampleTime(to, leadEntry);
    from = next > to ? next : to;
  }
  result.block = block;
  return result;
}

int FindExactEntry(const DataFileInterface& file, const std::string& name) {
  for (int i = 0; i < file.GetEntryCount(); ++i)
    if (file.GetEntryName(i) == name) return i;
  return -1;
}
