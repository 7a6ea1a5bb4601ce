// The emulated bias setter (model 2610P): a pod of the current command set
// that keeps the 10-bit bias codes of its one or two channels and the second
// channel's enable flag, and answers "Get BD Type" with its head-stage type
// ('B' one channel, 'C' or 'D' two; 'C' unless a test sets another). It
// refuses (does not answer) a code above 1023.
//
// It works at 9,600 baud only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "podsim/EmulatedPod.h"
#include "podsim/EmulatedPodPeer.h"

namespace podsim {

class EmulatedBiasSetter {
 public:
  static constexpr int kBaudRate = 9600;
  static constexpr const char* kDescription = "2610P";  // of its emulated FTDI device
  static constexpr uint16_t kDeviceType = 15;

  struct Biases {
    uint16_t code1 = 0;
    uint16_t code2 = 0;
    uint8_t enabled = 0;
    bool operator==(const Biases&) const = default;
  };

  EmulatedBiasSetter();
  EmulatedBiasSetter(const EmulatedBiasSetter&) = delete;
  EmulatedBiasSetter& operator=(const EmulatedBiasSetter&) = delete;

  EmulatedPod& GetPod() { return *pod_; }
  const std::shared_ptr<EmulatedPod>& GetPodPointer() const { return pod_; }

  Biases GetBiases() const;
  void SetBiases(const Biases& biases);
  void SetHeadStageType(char type);
  void SetSilent(bool silent);

  static std::vector<SimCommand> CommandTable();

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::shared_ptr<EmulatedPod> pod_;
};

}  // namespace podsim
