// The emulated sensor prototype pod ("ZENTH 2"): a pod of the current
// command set that keeps its two ports, answers its display, I2C and SPI
// commands (SPI echoes the byte written, an I2C write acknowledges with 1, a
// register read gives what was written to it) and reports a temperature and
// a humidity set by the test.
//
// It works at 19,200 baud only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "podsim/EmulatedPod.h"
#include "podsim/EmulatedPodPeer.h"

namespace podsim {

class EmulatedZenth {
 public:
  static constexpr int kBaudRate = 19200;
  static constexpr const char* kDescription = "ZENTH 2";  // of its emulated FTDI device
  static constexpr uint16_t kDeviceType = 13;

  EmulatedZenth();
  EmulatedZenth(const EmulatedZenth&) = delete;
  EmulatedZenth& operator=(const EmulatedZenth&) = delete;

  EmulatedPod& GetPod() { return *pod_; }
  const std::shared_ptr<EmulatedPod>& GetPodPointer() const { return pod_; }

  uint8_t GetPort(int port) const;  // 0: A, 1: B
  void SetClimate(float temperature, float humidity);

  static std::vector<SimCommand> CommandTable();

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::shared_ptr<EmulatedPod> pod_;
};

}  // namespace podsim
