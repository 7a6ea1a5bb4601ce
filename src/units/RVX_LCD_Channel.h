// A byte pipe to the deprivation unit's LCD module: bytes go out through the
// unit's "SendToLCD" queries, and what the LCD sends back arrives in the
// unit's "LCDRaw" packets (id 203), which fill a 255-byte receive ring on the
// unit's packet thread. On top of it: the LCD's normal and boot-load modes,
// the XMODEM-CRC blocks of a firmware upload and the wait for the LCD's
// request for a transfer.
//
// The channel does not own its unit. The ring is guarded by the channel's
// mutex, held only for one pop, one clear or one packet's append. Sending
// and reading run on one thread (the upload's); they wait for the unit's
// replies and so never run on the unit's packet thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "core/pod/PodEvent.h"
#include "core/util/cpMutex.h"
#include "units/LcdBlock.h"

class Rotavex;

class RVX_LCD_Channel {
 public:
  static constexpr uint32_t kRingCapacity = 255;
  static constexpr int kMaxPiece = 64;

  RVX_LCD_Channel();
  // With a unit: back to the normal mode and the "LCDRaw" handler removed.
  ~RVX_LCD_Channel();
  RVX_LCD_Channel(const RVX_LCD_Channel&) = delete;
  RVX_LCD_Channel& operator=(const RVX_LCD_Channel&) = delete;

  // Settings; tests shorten them.
  std::atomic<int> readPolls{400};  // ReadByte's polls of the ring
  std::atomic<int> pollMs{10};      // pause after each poll, and after each data piece
  // Consecutive "SendToLCD" answers without progress after which a block fails.
  std::atomic<int> noProgressLimit{4};
  // The channel's own waits (after each poll and data piece, before each
  // read of Synchronise), in milliseconds: a sleep unless replaced. Tests
  // replace it to add up the time the channel gives the LCD, which no load
  // of the machine changes. Set before use.
  std::function<void(int milliseconds)> pause;

  // The previous unit is put back to the normal mode and its handler
  // removed; the new one (or none) gets the handler for id 203.
  void SetDevice(Rotavex* unit);
  Rotavex* GetDevice() const { return unit_.load(); }

  // "SetLCDMode" 0 / 2 (boot load also polls the unit's packets every 10 ms).
  // The query's result; kPodNotConnected without a unit.
  PodResult SetNormalMode();
  PodResult SetBootLoadMode();

  // One byte through "SendToLCD"; true when the unit took it.
  bool SendByte(uint8_t byte);
  // Sends block number n holding `count` data bytes (at most 128, padded
  // with zeros) and returns the LCD's answer: 6 ACK, 21 NAK, or -1 when none
  // came within ReadByte's time, when a "SendToLCD" query failed or when the
  // unit kept taking nothing. 21 at once without a unit.
  int SendBlock(const uint8_t* data, int count, uint8_t n);

  // The oldest received byte, or -1 when the ring is empty.
  int PopByte();
  // The next received byte within readPolls x pollMs, or -1.
  int ReadByte();
  void ClearReceived();
  uint32_t GetReceivedCount() const;
  // True once the LCD has asked twice for a CRC transfer ('C') within five
  // reads; a stray ACK or NAK is answered with CAN and the ring emptied; a
  // read that times out fails at once.
  bool Synchronise();

  // The unit's answer to the last "SendToLCD": how many bytes it took.
  uint8_t GetWritten() const { return written_.load(); }
  // The block last built by SendBlock.
  const uint8_t* GetTransmitBlock() const { return block_; }

 private:
  static void OnLCDRaw(PodEvent* event);
  void Append(const std::string& bytes);
  // Sends the bytes in pieces of at most maxPiece, advancing by what the unit
  // took; false on a failed query or when it kept taking nothing.
  bool SendPieces(const uint8_t* bytes, int count, int maxPiece, bool pauseAfterPiece);
  void Sleep(int milliseconds) const;

  std::atomic<Rotavex*> unit_{nullptr};
  uint8_t block_[kLcdBlockSize] = {};
  mutable cpMutex mutex_;
  uint8_t ring_[kRingCapacity] JEX_GUARDED_BY(mutex_) = {};
  uint32_t writeIndex_ JEX_GUARDED_BY(mutex_) = 0;
  uint32_t readIndex_ JEX_GUARDED_BY(mutex_) = 0;
  uint32_t count_ JEX_GUARDED_BY(mutex_) = 0;
  std::atomic<uint8_t> written_{0};
};
