// What the experiment engine needs of the two units. The engine owns the
// units it is given: deleting one releases the device (streaming off,
// connection closed, its threads joined). PodUnits.h adapts the device
// classes; tests give doubles.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/pod/PodEvent.h"
#include "core/pod/PodResult.h"
#include "core/streams/DataStream.h"

// One data stream of the acquisition unit, as the experiment file needs it.
struct UnitChannel {
  std::string name;   // "EEG1"
  std::string units;  // "uV"
  int adcBits = 14;
  double sampleRate = 0.0;
  std::function<double(int code)> codeToVolts;
};

// The acquisition unit (model 5730).
class AcquisitionUnit {
 public:
  virtual ~AcquisitionUnit() = default;

  // The device's name ("1740"): every signal's transducer in the file.
  virtual std::string GetName() const = 0;
  // Its data streams, in the order their samples arrive.
  virtual std::vector<UnitChannel> GetChannels() const = 0;

  // The listener receives every sample of every stream (on the unit's packet thread).
  virtual void AddListener(DataStreamListener* listener) = 0;
  virtual void RemoveListener(DataStreamListener* listener) = 0;
  // Packet callback for every command id.
  virtual bool RegisterPacketCallback(PodPacketCallback callback, void* context) = 0;
  virtual bool UnregisterPacketCallback(PodPacketCallback callback, void* context) = 0;
  // Annotations the unit raises (such as "TTL In = 1"): text and time.
  virtual void AddAnnotationCallback(DataStreamCallback callback, void* context) = 0;
  virtual void RemoveAnnotationCallback(DataStreamCallback callback, void* context) = 0;

  // "Stream" on or off, without waiting.
  virtual bool SetStreaming(bool on) = 0;
  // "SetTTLOut" with the level, without waiting (safe on the packet thread
  // and on the engine's scoring thread). The unit keeps the level last sent
  // as the one to restore after a reset, even when the send failed.
  virtual bool SendTTLOut(uint8_t level) = 0;
  // "GetTTLOut": the level the line is at once the unit has carried out the
  // levels sent before (it takes its commands in order). Asked once, never
  // resent, waiting at most one reply time-out (a unit known not to answer
  // is given less), which `waitMs` receives; kPodOk with `level` when the
  // unit answered. The level read is not kept: a restore after a reset
  // still sends the level last sent. A cancel of the calling thread ends
  // the wait (kPodCancelled).
  virtual PodResult ReadTTLOut(uint8_t* level, int* waitMs) = 0;
  // The USB serial number; false when it cannot be read.
  virtual bool ReadSerialNumber(uint32_t* serialNumber) = 0;
  // False while nothing has come from the unit for a while (any thread).
  virtual bool IsAnswering() const { return true; }
};

// What a unit came to with the motor off that ended an experiment.
struct MotorOffAnswer {
  // kPodOk: it answered; kPodTimeout: not within `waitMs`; kPodCancelled:
  // the end stopped waiting first; otherwise why it could not be sent.
  PodResult result = kPodOk;
  int64_t waitMs = 0;  // the longest its answer was waited for
  // False: it was sent without a wait for its answer (the end's wait cut
  // short), so nothing is known of it.
  bool waited = true;
};

// The motor off of the 5790 at the end of an experiment, as the units answered it.
struct MotorOffReport {
  MotorOffAnswer unit;
  std::optional<MotorOffAnswer> yoked;  // none: no unit was yoked to it
  std::string yokedName;                // how the run log names it ("yoked 5790 (123)")
};

// The sleep-deprivation unit (model 5790), with its yoked unit behind it.
class DeprivationUnit {
 public:
  virtual ~DeprivationUnit() = default;

  // "SetMotorState" 1 / 0 without waiting; the unit passes it on to its yoke.
  virtual bool SendMotorOn() = 0;
  virtual bool SendMotorOff() = 0;
  // The commands that wait for the unit's answer may instead be handed to a
  // sender of the unit's own and return kPodOk at once (the 5790's do), so
  // that a silent unit never holds up the caller.
  // "SetMotorState" 0 and wait (the yoke too); kPodOk when answered.
  virtual PodResult TurnMotorOff() = 0;
  // Waits until the last TurnMotorOff has gone out and the unit (and a
  // yoked unit) answered it or not within its wait: what it came to. A
  // cancel of the calling thread's token cuts the units' waits short, as
  // deleting the unit would (nothing given later goes out), and the report
  // comes once the commands given went out unwaited: a unit whose wait was
  // cut short has kPodCancelled. Not on a thread that must not wait for a unit.
  virtual MotorOffReport WaitForMotorOff() = 0;
  // "SetMode" (0 panel control, 1 PC control) and wait; kPodOk when answered.
  virtual PodResult SetMode(uint8_t mode) = 0;
  // "GetMotorDirection" and wait; kPodOk when answered.
  virtual PodResult GetMotorDirection(uint16_t* direction) = 0;
  // False while the unit is known not to answer (a waited command went
  // unanswered and nothing has come from it since).
  virtual bool IsAnswering() const { return true; }
  // The motor state the unit was last told, by the engine, its panel or its
  // own keys (any thread).
  virtual bool IsMotorOn() const = 0;

  virtual bool RegisterPacketCallback(PodPacketCallback callback, void* context) = 0;
  virtual bool UnregisterPacketCallback(PodPacketCallback callback, void* context) = 0;
  // Decodes a "ReverseTimeEvent" report: seconds to the next reverse.
  virtual bool ParseReverseTimeEvent(const PodPacket* packet, int16_t* seconds) = 0;
};
