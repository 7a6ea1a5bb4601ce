// The emulated deprivation unit (model 5790): a pod of the current command
// set that keeps its motor state, speed, direction, reverse settings, mode,
// clock, id and seven-day schedule, sends its unsolicited packets when the
// user works the unit (200 motor state, 201 speed, 143 reverse time), and
// carries the LCD module (EmulatedLcd) behind "SendToLCD" and "LCDRaw".
//
// It works at 19,200 baud; after "Bootload" its boot loader (the emulator's
// EmulatedBootLoader) works at 9,600 until the upload ends. At any other rate
// it hears nothing.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/util/PlainMutex.h"
#include "platform/ftdi/EmulatedDevices.h"
#include "podsim/EmulatedBootLoader.h"
#include "podsim/EmulatedLcd.h"
#include "podsim/EmulatedPod.h"
#include "podsim/EmulatedPodPeer.h"

namespace podsim {

class Emulated5790 {
 public:
  static constexpr int kBaudRate = 19200;
  static constexpr const char* kDescription = "5790";  // of its emulated FTDI device
  static constexpr int kBootBaudRate = 9600;
  static constexpr uint16_t kDeviceType = 14;

  // The unit's settings as they travel on the wire.
  struct Motor {
    uint16_t state = 0;      // 0 off, 1 on
    uint16_t speed = 50;     // percent
    uint16_t direction = 1;  // 1 clockwise, 0 counter-clockwise
    uint8_t mode = 0;        // 0 manual, 1 PC control, 2 stand-alone schedule
    uint32_t toggleTime = 0;
    uint16_t reverseBase = 0;
    uint16_t reverseMax = 0;
    uint8_t randomReverse = 0;
    uint16_t id = 0;
    bool operator==(const Motor&) const = default;
  };

  Emulated5790();
  // Stops the LCD's beacon.
  ~Emulated5790();
  Emulated5790(const Emulated5790&) = delete;
  Emulated5790& operator=(const Emulated5790&) = delete;

  EmulatedPod& GetPod() { return *pod_; }
  const std::shared_ptr<EmulatedPod>& GetPodPointer() const { return pod_; }
  EmulatedLcd& GetLcd() { return state_->lcd; }
  EmulatedBootLoader& GetBootLoader() { return *loader_; }
  const std::shared_ptr<EmulatedBootLoader>& GetBootLoaderPointer() const { return loader_; }

  Motor GetMotor() const;
  void SetMotor(const Motor& motor);
  std::array<uint8_t, 24> GetDaySchedule(int day) const;
  // The seven bytes of the last "SetTime" (all zero before one came).
  std::array<uint8_t, 7> GetLastTime() const;
  int SetTimeCount() const;

  // ---- the user at the unit
  // Sets the motor state (200 "LCDSetMotorState") or speed (201
  // "LCDSetMotorSpeed") on the unit, which tells the computer.
  void UserSetsMotorState(uint16_t state);
  void UserSetsMotorSpeed(uint16_t speed);
  // 143 "ReverseTimeEvent": seconds to the next reverse.
  void SendReverseTimeEvent(uint16_t seconds);

  // ---- test controls
  // The unit takes at most this many bytes per "SendToLCD" (its "written"
  // answer; 0: takes none). Default 255: all.
  void SetLcdTakeLimit(int bytes);
  // How often the LCD's 'C' goes out while it waits for a transfer (default 1 s).
  void SetLcdBeaconInterval(std::chrono::milliseconds interval);
  void SetSilent(bool silent);
  void Unplug();
  void Replug();

  // The rate the unit hears now: 19,200, or 9,600 in its boot loader.
  int GetWorkingBaudRate() const;

  static std::vector<SimCommand> CommandTable();

 private:
  struct State {
    mutable PlainMutex mutex;
    Motor motor JEX_GUARDED_BY(mutex);
    std::array<std::array<uint8_t, 24>, 7> schedule JEX_GUARDED_BY(mutex){};
    std::array<uint8_t, 7> time JEX_GUARDED_BY(mutex){};
    int timeCount JEX_GUARDED_BY(mutex) = 0;
    int takeLimit JEX_GUARDED_BY(mutex) = 255;
    EmulatedLcd lcd;  // locks for itself
    std::atomic<bool> bootRate{false};
  };
  friend class Emulated5790Peer;

  void Beacon();

  std::shared_ptr<State> state_;
  std::shared_ptr<EmulatedPod> pod_;
  std::shared_ptr<EmulatedBootLoader> loader_;

  PlainMutex beaconMutex_;
  std::condition_variable beaconWake_;  // waits on beaconMutex_.native()
  std::chrono::milliseconds beaconInterval_ JEX_GUARDED_BY(beaconMutex_){1000};
  bool stop_ JEX_GUARDED_BY(beaconMutex_) = false;
  bool intervalChanged_ JEX_GUARDED_BY(beaconMutex_) = false;
  std::thread beacon_;
};

// Its peer follows the boot loader's rate.
std::shared_ptr<jex::ftdi::emulation::EmulatedPeer> MakeEmulatedPeer(std::shared_ptr<Emulated5790> unit);

}  // namespace podsim
