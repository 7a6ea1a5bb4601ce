// A decoder sink that records what the decoder delivers, with the stream
// assignments and scalings a test sets.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/rf/RfSampleDecoder.h"

namespace rftest {

struct RecordingSink : RfSampleSink {
  struct Value {
    int stream;
    double value;
  };
  std::array<RfStreamAssignment, 8> assignments{};
  std::array<AnalogProperties, 8> scalings{};
  std::vector<Value> samples;
  std::vector<Value> strengths;
  int alive = 0;

  // Stream `stream` is fed by the pod; its scaling gives each code its value
  // plus 0.5 (1 volt a count, no offset) unless set otherwise.
  void Assign(int stream, uint16_t deviceType, uint16_t podId, bool used = true) {
    assignments[static_cast<size_t>(stream)] = {deviceType, podId, used};
  }
  RecordingSink() {
    AnalogProperties unit(8, 256.0, 0.0, 1.0);
    scalings.fill(unit);
  }

  void ReadAssignments(std::array<RfStreamAssignment, 8>* out) override { *out = assignments; }
  AnalogProperties GetScaling(int stream) override { return scalings[static_cast<size_t>(stream)]; }
  void OnSample(int stream, double value) override { samples.push_back({stream, value}); }
  void OnSignalStrength(int stream, double value) override { strengths.push_back({stream, value}); }
  void OnLinkAlive() override { ++alive; }

  // The samples of one stream, in order.
  std::vector<double> Of(int stream) const {
    std::vector<double> values;
    for (const Value& v : samples)
      if (v.stream == stream) values.push_back(v.value);
    return values;
  }
  int NaNs(int stream) const {
    int count = 0;
    for (const Value& v : samples) count += v.stream == stream && std::isnan(v.value);
    return count;
  }
  void Clear() {
    samples.clear();
    strengths.clear();
  }
};

// Raw bytes from a list of byte values.
inline std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes += static_cast<char>(v);
  return bytes;
}

}  // namespace rftest
