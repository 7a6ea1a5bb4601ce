// The sequences of waiting calls the preamplifier's advanced page makes, as
// procedures for a worker thread: the window never waits for the unit. Each
// reads into a plain value the window shows once it is done.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/pod/PodResult.h"

class p5310;

// The TTL lines as the unit reports them; unset: not answered.
struct p5310IoState {
  bool secondGeneration = false;
  // First generation: "GetTTLOut" and "GetTTLIn".
  std::optional<bool> ttlOut;
  std::optional<bool> ttlIn;
  // Second generation (firmware 1.2 on): "GetIOStatus", then each line's
  // debounce (delay, rising) and level; the levels stop at the first failure.
  std::optional<uint8_t> status;
  std::array<std::optional<std::array<uint8_t, 2>>, 2> debounce;
  std::array<std::optional<uint8_t>, 2> level;
};
p5310IoState Read5310IoState(p5310& device, bool secondGeneration);

// Bits of "GetIOStatus" for line 0 and 1.
inline constexpr uint8_t k5310OutputBit[2] = {0x01, 0x02};
inline constexpr uint8_t k5310EventsBit[2] = {0x10, 0x20};

// What the advanced page reads when it gets a device: the firmware version
// (which picks the generation of TTL lines), the ground control and the lines.
struct p5310AdvancedReading {
  uint8_t major = 0;
  uint8_t minor = 0;
  uint16_t build = 0;
  std::optional<bool> ground;
  p5310IoState io;
};
p5310AdvancedReading Read5310Advanced(p5310& device);
// Firmware 1.2 and on: two TTL lines of their own.
bool Is5310SecondGeneration(uint8_t major, uint8_t minor);

// Line 0 (TTL 1) or 1 (TTL 2) made an input, or an output at `level`
// ("SetTTL1"/"SetTTL2"); a line outside 0-1 is refused (kPodValueMismatch)
// without sending.
PodResult Set5310LineMode(p5310& device, int line, bool input, bool level);
// An output line's level.
PodResult Set5310LineLevel(p5310& device, int line, bool level);

// The page's single reads and settings, each waiting for the unit's answer.
// "GetADC": the head-stage's identification reading; unset when not answered.
std::optional<uint16_t> Read5310Adc(p5310& device);
// "GetGroundControl"; unset when not answered.
std::optional<bool> Read5310Ground(p5310& device);
PodResult Set5310Ground(p5310& device, bool on);     // "SetGroundControl"
PodResult Set5310Generator(p5310& device, bool on);  // "CycleEnable"
// "SetDAC_AC": a channel's sine at `hertz` (in tenths, clamped to 0-25 Hz;
// not a number: 0) and `amplitude` (clamped to 0-250).
PodResult Set5310Sine(p5310& device, uint8_t channel, double hertz, int amplitude);
PodResult Set5310TtlOut(p5310& device, bool on);  // first generation: "SetTTLOut"

// Written without waiting for an answer: true when the command went out.
// First generation: "EnableTTLEvents".
bool Send5310IoEvents(p5310& device, bool on);
// A second-generation line's events ("EnableTTLEvents", "EnableTTLEvents2").
bool Send5310LineEvents(p5310& device, int line, bool on);
// A line's debounce ("SetTTL1DB", "SetTTL2DB"): a delay of 10, or none, and
// whether it reports the rising edge.
bool Send5310LineDebounce(p5310& device, int line, bool debounce, bool rising);

// The sine generator of a channel: "GetDAC_AC" and whether its output is on.
struct p5310Sine {
  bool read = false;
  uint8_t tenths = 0;  // of a hertz
  uint8_t amplitude = 0;
  std::optional<bool> enabled;
};
p5310Sine Read5310Sine(p5310& device, uint8_t channel);

// Every channel's bias DAC set to the code of the voltage: the channels (1-4)
// that refused it, as "1, 3"; empty when all took it.
std::string Set5310Biases(p5310& device, double volts);
