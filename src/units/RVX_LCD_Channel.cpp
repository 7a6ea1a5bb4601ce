/*
 * Links the upload thread to a Rotavex unit's LCD. Bytes go out one "SendToLCD" query per piece,
 * and the unit's LCDRaw packets reach OnLCDRaw on the packet thread, which appends them to a ring
 * that PopByte, ReadByte and Synchronise drain under the same mutex. SetDevice moves the packet
 * handler to the new unit so that only the current unit feeds the ring. SendBlock builds an XMODEM
 * block, sends its header, data and CRC as separate pieces, and then waits for one answer byte.
 */
#include "units/RVX_LCD_Channel.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "core/pod/AsyncPod.h"
#include "core/pod/PodCancel.h"
#include "units/Rotavex.h"

RVX_LCD_Channel::RVX_LCD_Channel() { SetDevice(nullptr); }

// Detaching here puts an attached unit back to normal mode and removes the handler before the ring
// is destroyed.
RVX_LCD_Channel::~RVX_LCD_Channel() { SetDevice(nullptr); }

void RVX_LCD_Channel::SetDevice(Rotavex* unit) {
  if (Rotavex* previous = unit_.load()) {
    // Not waited for: a silent unit must not hold whoever hands it over.
    uint8_t normal = 0;
    previous->SendCommand("SetLCDMode", &normal);
    // Waits for a packet being handled: no append reaches this channel afterwards.
    previous->UnregisterPacketCallback(Rotavex::kLcdRawId, &RVX_LCD_Channel::OnLCDRaw, this);
  }
  // The unit is stored before its handler is registered, so OnLCDRaw finds it in unit_ from the
  // first packet on.
  unit_.store(unit);
  if (unit) unit->RegisterPacketCallback(Rotavex::kLcdRawId, &RVX_LCD_Channel::OnLCDRaw, this);
}

PodResult RVX_LCD_Channel::SetNormalMode() {
  Rotavex* unit = unit_.load();
  return unit ? unit->SetLCDMode(0) : kPodNotConnected;
}

PodResult RVX_LCD_Channel::SetBootLoadMode() {
  Rotavex* unit = unit_.load();
  if (!unit) return kPodNotConnected;
  // From here the unit's packet engine polls every 10 ms; SetNormalMode leaves this setting as it
  // is.
  unit->GetPacketEngine()->pollInterval.store(10);
  return unit->SetLCDMode(2);
}

bool RVX_LCD_Channel::SendByte(uint8_t byte) {
  Rotavex* unit = unit_.load();
  if (!unit) return false;
  uint8_t written = 0;
  const PodResult result = unit->SendToLCD(std::string(1, static_cast<char>(byte)), &written);
  // written_ is updated only when the query succeeded.
  if (result == kPodOk) written_.store(written);
  return result == kPodOk;
}

bool RVX_LCD_Channel::SendPieces(const uint8_t* bytes, int count, int maxPiece, bool pauseAfterPiece) {
  Rotavex* unit = unit_.load();
  int sent = 0, stalled = 0;
  while (sent < count) {
    const int piece = std::min(maxPiece, count - sent);
    uint8_t written = 0;
    const std::string text(reinterpret_cast<const char*>(bytes + sent), static_cast<size_t>(piece));
    if (unit->SendToLCD(text, &written) != kPodOk) return false;  // the piece is lost: so is the block
    written_.store(written);
    // The unit may take fewer bytes than it was sent; only what it took counts, and the rest
    // starts the next piece. For example, if 64 are sent and 40 taken, the next piece starts at
    // byte 40.
    const int taken = std::min<int>(written, piece);
    sent += taken;
    // Only takes of 0 in a row count as a stall: with noProgressLimit at 4, four such answers fail
    // the block, and any progress resets the count.
    stalled = taken == 0 ? stalled + 1 : 0;
    if (stalled >= noProgressLimit.load()) return false;
    if (pauseAfterPiece) Sleep(pollMs.load());
  }
  return true;
}

int RVX_LCD_Channel::SendBlock(const uint8_t* data, int count, uint8_t n) {
  if (!unit_.load()) return kLcdNAK;
  lcd_build_block(block_, n, data, count);
  // The header bytes SOH, n and 255 - n go one query each, the 128 data bytes go in pieces of at
  // most 64 with a pause after each, and the two CRC bytes go together.
  for (int i = 0; i < 3; ++i)
    if (!SendPieces(block_ + i, 1, 1, false)) return -1;
  if (!SendPieces(block_ + 3, kLcdBlockData, kMaxPiece, true)) return -1;
  if (!SendPieces(block_ + 3 + kLcdBlockData, 2, 2, false)) return -1;
  // The answer is the first byte in the ring, whatever it is; the caller tells ACK from the rest.
  return ReadByte();
}

int RVX_LCD_Channel::PopByte() {
  cpMutexLocker lock(mutex_);
  if (count_ == 0) return -1;
  const uint8_t byte = ring_[readIndex_];
  // The index wraps from 254 to 0 with the capacity of 255.
  readIndex_ = (readIndex_ + 1) % kRingCapacity;
  --count_;
  return byte;
}

int RVX_LCD_Channel::ReadByte() {
  const int polls = readPolls.load();
  // Waits at most readPolls × pollMs of pauses, about 4 seconds with 400 polls of 10 ms.
  for (int i = 0; i < polls; ++i) {
    const int byte = PopByte();
    if (byte >= 0) return byte;
    Sleep(pollMs.load());
  }
  return -1;
}

void RVX_LCD_Channel::ClearReceived() {
  cpMutexLocker lock(mutex_);
  // The reset is done under the lock, so a packet's append lands either wholly before it, and is
  // dropped, or wholly after it.
  count_ = readIndex_ = writeIndex_ = 0;
  std::memset(ring_, 0, sizeof ring_);
}

uint32_t RVX_LCD_Channel::GetReceivedCount() const {
  cpMutexLocker lock(mutex_);
  return count_;
}

bool RVX_LCD_Channel::Synchronise() {
  int requests = 0;
  // Success needs two 'C' bytes without an ACK or NAK between them, since those reset the count;
  // other bytes change nothing. For example, C, ACK, C, C succeeds on the fourth read, while C,
  // ACK, C, x, x fails.
  for (int reads = 1; reads <= 5; ++reads) {
    Sleep(10);
    const int byte = ReadByte();
    // A timed-out read fails at once, even after one 'C'.
    if (byte < 0) return false;
    if (byte == kLcdACK || byte == kLcdNAK) {
      // A leftover answer: end whatever transfer the LCD thinks is running.
      if (unit_.load()) SendByte(kLcdCAN);
      ClearReceived();
      requests = 0;
    } else if (byte == kLcdC) {
      ++requests;
    }
    if (requests >= 2) return true;
  }
  return false;
}

void RVX_LCD_Channel::OnLCDRaw(PodEvent* event) {
  // The channel comes from the event's context, as registered in SetDevice; events without a
  // context or packet, or with another id, are ignored.
  auto* self = static_cast<RVX_LCD_Channel*>(event ? event->GetContext() : nullptr);
  if (!self || !event->packet || event->packet->id != Rotavex::kLcdRawId) return;
  Rotavex* unit = self->unit_.load();
  std::string bytes;
  // Runs on the unit's packet thread; only Append touches the ring, and it does so under the
  // mutex.
  if (unit && unit->ParseLCDRaw(event->packet, &bytes)) self->Append(bytes);
}

void RVX_LCD_Channel::Append(const std::string& bytes) {
  cpMutexLocker lock(mutex_);
  for (char c : bytes) {
    // When the ring is full the unread bytes are kept and the rest of this packet is lost.
    if (count_ >= kRingCapacity) break;  // a full ring drops the newest bytes
    ring_[writeIndex_] = static_cast<uint8_t>(c);
    writeIndex_ = (writeIndex_ + 1) % kRingCapacity;
    ++count_;
  }
}

void RVX_LCD_Channel::Sleep(int milliseconds) const {
  // A set pause function replaces PodPause; it is read without a lock, so it has to be set before
  // use.
  if (pause)
    pause(milliseconds);
  else
    PodPause(milliseconds);
}
