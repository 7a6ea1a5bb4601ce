// Devices of no known class: used to ask a connected pod its type (current
// command set first, then the legacy one) and to stand for a pod whose type
// is not recognised. Like every pod, attaching a connection switches the
// watchdog's ping on; the poke runs only while the device streams.
#pragma once

#include <string>

#include "core/pod/PodDevice.h"

class GenericPodDevice : public PodDevice {
 public:
  GenericPodDevice(const std::string& name, bool legacy = false);

  void ReadState() override {}
  // Forgets the streaming request; sends nothing.
  void RestoreState() override { SetStreamingFlag(false); }
  void EnterBootloadMode() override {}
  void LeaveBootloadMode() override {}
  bool ProgramSerialNumber(uint32_t) override { return true; }
  // True, leaving the output as it is.
  bool ReadSerialNumber(uint32_t*) override { return true; }
  bool IsReady() override { return true; }
};

class GenericLegacyPodDevice : public GenericPodDevice {
 public:
  explicit GenericLegacyPodDevice(const std::string& name);
};
