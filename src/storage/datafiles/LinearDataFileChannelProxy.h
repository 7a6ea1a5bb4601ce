// One channel of a multi-channel reader, offered as a file of its own: every
// operation goes to the owner with the proxy's channel index.
#pragma once

#include "storage/datafiles/DataFileInterface.h"

// owner_ is a plain pointer, so the owner must outlive the proxy. Each forwarded call substitutes
// channel_ for the channel argument it was given.
class LinearDataFileChannelProxy final : public LinearDataFileInterface {
 public:
  // A default-built proxy has no owner. Each method then returns its own fallback: 0, "Unknown",
  // default times, false, -1 for AppendSample, 1.0 for the rate, or from unchanged.
  LinearDataFileChannelProxy() = default;
  LinearDataFileChannelProxy(LinearDataFileInterface* owner, int channel) : channel_(channel), owner_(owner) {}

  int GetType(int) const override { return kDataFileLinear; }
  // The proxy is its own only entry, so the index is ignored here and FindEntry answers 0 for any
  // name.
  DataFileInterface* GetEntry(int) override { return this; }
  int GetEntryCount() const override { return 1; }
  int GetEntryAttribute(int) const override { return owner_ ? owner_->GetEntryAttribute(channel_) : 0; }
  std::string GetEntryName(int) const override { return owner_ ? owner_->GetEntryName(channel_) : "Unknown"; }
  int FindEntry(const std::string&) const override { return 0; }
  cpHighTime GetStartTime() const override { return owner_ ? owner_->GetStartTime() : cpHighTime(); }
  cpHighTime GetEndTime() const override { return owner_ ? owner_->GetEndTime() : cpHighTime(); }
  bool IsReady() const override { return owner_ && owner_->IsReady(); }
  int ReadEntry(const cpHighTime& start, const cpHighTime& end, ExperimentAnnotationArray& annotations, int) override {
    return owner_ ? owner_->ReadEntry(start, end, annotations, channel_) : 0;
  }
  bool Query(int what) const override { return owner_ && owner_->Query(what); }
  std::string GetLastError() const override { return owner_ ? owner_->GetLastError() : std::string(); }
  std::string GetNotice() const override { return owner_ ? owner_->GetNotice() : std::string(); }
  // The channel argument is ignored; channel_ goes to the owner instead.
  int ReadTimeRange(cpHighTime& start, cpHighTime& end, ComplexArray& times, ComplexArray& values, int,
                    int max_count) override {
    return owner_ ? owner_->ReadTimeRange(start, end, times, values, channel_, max_count) : 0;
  }
  int AppendSample(const cpHighTime& time, double value, int) override {
    return owner_ ? owner_->AppendSample(time, value, channel_) : -1;
  }
  double GetSampleRate(int) const override { return owner_ ? owner_->GetSampleRate(channel_) : 1.0; }
  cpHighTime NextSampleTime(const cpHighTime& from, int) override {
    return owner_ ? owner_->NextSampleTime(from, channel_) : from;
  }

 private:
  int channel_ = 0;
  LinearDataFileInterface* owner_ = nullptr;
};
