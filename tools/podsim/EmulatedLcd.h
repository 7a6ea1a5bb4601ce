// The LCD module behind the emulated deprivation unit. In its boot-load mode
// it is the receiving end of an XMODEM-CRC transfer: it asks for a transfer
// with 'C' (sent by the unit's beacon while it waits), takes blocks of SOH,
// number, 255 - number, 128 data bytes and a CRC-16 (high byte first), and
// answers ACK or NAK; EOT ends a transfer (ACK), CAN abandons it, ETB ends
// the session. In its normal mode it takes bytes and says nothing.
//
// Written apart from the application's block code on purpose (its own CRC),
// so that a fault in one cannot hide behind the same fault in the other.
// Thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/PlainMutex.h"

namespace podsim {

class EmulatedLcd {
 public:
  static constexpr uint8_t kSoh = 1, kEot = 4, kAck = 6, kNak = 21, kEtb = 23, kCan = 24, kC = 67;
  static constexpr uint8_t kNormalMode = 0, kBootLoadMode = 2;

  struct Block {
    uint8_t number = 0;
    std::array<uint8_t, 128> data{};
    uint16_t crc = 0;       // as received
    bool headerOk = false;  // the number's complement matched
    bool crcOk = false;
    bool accepted = false;  // answered ACK as a new block
  };

  // CRC-16/XMODEM: polynomial 0x1021, initial 0, no reflection, no final XOR.
  static uint16_t Crc16(const uint8_t* data, size_t size);

  // "SetLCDMode" from the unit: boot-load mode starts a session waiting for a
  // transfer; any other mode ends it. "ResetLCD" sets the normal mode.
  void SetMode(uint8_t mode);
  uint8_t GetMode() const;
  // Bytes the unit passes on; returns what the LCD answers (maybe nothing).
  std::string Receive(std::string_view bytes);
  // The LCD waits for a transfer and asks for it with 'C'.
  bool WantsTransfer() const;

  // ---- test controls
  // The next n complete blocks are answered NAK whatever they hold.
  void RefuseNextBlocks(int n);
  // A silent LCD takes bytes but answers nothing (no 'C' either).
  void SetSilent(bool silent);
  bool IsSilent() const;

  // ---- what arrived
  std::vector<Block> Blocks() const;  // every complete block, in order
  // The data of the accepted blocks of each transfer that EOT ended.
  std::vector<std::vector<uint8_t>> Transfers() const;
  int CanCount() const;
  int EtbCount() const;
  // Bytes received in normal mode.
  std::string NormalText() const;

 private:
  uint8_t AnswerBlockLocked() JEX_REQUIRES(mutex_);
  void RestartTransferLocked() JEX_REQUIRES(mutex_);

  mutable PlainMutex mutex_;
  uint8_t mode_ JEX_GUARDED_BY(mutex_) = kNormalMode;
  bool silent_ JEX_GUARDED_BY(mutex_) = false;
  int refuse_ JEX_GUARDED_BY(mutex_) = 0;
  bool waiting_ JEX_GUARDED_BY(mutex_) = false;  // boot mode, no block of this transfer started yet
  bool inBlock_ JEX_GUARDED_BY(mutex_) = false;
  std::vector<uint8_t> block_ JEX_GUARDED_BY(mutex_);  // the block being received (from SOH)
  uint8_t expected_ JEX_GUARDED_BY(mutex_) = 1;
  std::vector<uint8_t> transfer_ JEX_GUARDED_BY(mutex_);
  std::vector<Block> blocks_ JEX_GUARDED_BY(mutex_);
  std::vector<std::vector<uint8_t>> transfers_ JEX_GUARDED_BY(mutex_);
  int cans_ JEX_GUARDED_BY(mutex_) = 0;
  int etbs_ JEX_GUARDED_BY(mutex_) = 0;
  std::string normalText_;
};

}  // namespace podsim
