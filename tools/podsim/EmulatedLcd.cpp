/*
 * Emulates the receiving side of an XMODEM-CRC upload behind a mutex: SetMode arms or ends a
 * session, Receive feeds bytes through a small state machine, and test getters read what it kept.
 * Outside boot-load mode every byte is only appended to the normal text. In boot-load mode, SOH
 * starts collecting a 133-byte block, which AnswerBlockLocked judges once it is complete. EOT, CAN
 * and ETB each restart the transfer, and only EOT keeps the data gathered so far. The silent and
 * refuse counters change only the answers, never what is recorded.
 */
#include "podsim/EmulatedLcd.h"

#include <algorithm>

namespace podsim {

// Bitwise with no table, so it can be checked against the standard's check value: the nine bytes
// "123456789" give 0x31C3.
uint16_t EmulatedLcd::Crc16(const uint8_t* data, size_t size) {
  uint16_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    crc ^= static_cast<uint16_t>(data[i] << 8);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : crc << 1;
  }
  return crc;
}

void EmulatedLcd::SetMode(uint8_t mode) {
  PlainLock lock(mutex_);
  mode_ = mode;
  inBlock_ = false;
  block_.clear();
  // A mode change drops any half-received block and transfer, so stale bytes never join a new
  // session; waiting_ is set only in boot-load mode.
  RestartTransferLocked();
  waiting_ = mode == kBootLoadMode;
}

uint8_t EmulatedLcd::GetMode() const {
  PlainLock lock(mutex_);
  return mode_;
}

void EmulatedLcd::RestartTransferLocked() {
  expected_ = 1;
  transfer_.clear();
}

bool EmulatedLcd::WantsTransfer() const {
  PlainLock lock(mutex_);
  // Turns false once a block has begun (SOH) or after ETB, and stays false while silent.
  return mode_ == kBootLoadMode && waiting_ && !silent_;
}

// block_ holds exactly 133 bytes: [0] SOH, [1] number, [2] its complement (number 5 needs 250),
// [3..130] data, [131..132] the CRC high byte first; every block is logged in blocks_ whether or
// not it is accepted.
uint8_t EmulatedLcd::AnswerBlockLocked() {
  Block b;
  b.number = block_[1];
  b.headerOk = static_cast<uint8_t>(255 - block_[1]) == block_[2];
  std::copy(block_.begin() + 3, block_.begin() + 131, b.data.begin());
  b.crc = static_cast<uint16_t>(block_[131] << 8 | block_[132]);
  b.crcOk = Crc16(b.data.data(), b.data.size()) == b.crc;
  uint8_t answer = kNak;
  // A refusal is used up by any complete block, sound or not.
  if (refuse_ > 0) {
    --refuse_;
  } else if (b.headerOk && b.crcOk) {
    if (b.number == expected_) {
      b.accepted = true;
      transfer_.insert(transfer_.end(), b.data.begin(), b.data.end());
      ++expected_;
      answer = kAck;
    } else if (b.number == static_cast<uint8_t>(expected_ - 1)) {
      answer = kAck;  // the sender missed our ACK and sent it again
    }
  }
  blocks_.push_back(b);
  return answer;
}

std::string EmulatedLcd::Receive(std::string_view bytes) {
  PlainLock lock(mutex_);
  std::string answer;
  // A single call may hold several blocks and control bytes, so the answers are added together in
  // the order they arise.
  for (char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (mode_ != kBootLoadMode) {
      normalText_ += c;
      continue;
    }
    if (inBlock_) {
      block_.push_back(byte);
      if (block_.size() == 133) {
        inBlock_ = false;
        answer += static_cast<char>(AnswerBlockLocked());
        block_.clear();
      }
      continue;
    }
    switch (byte) {
      case kSoh:
        inBlock_ = true;
        waiting_ = false;
        block_.assign(1, byte);
        break;
      case kEot:
        // Kept even if empty, so an EOT sent with no blocks still records one transfer.
        transfers_.push_back(transfer_);
        RestartTransferLocked();
        waiting_ = true;
        answer += static_cast<char>(kAck);
        break;
      case kCan:
        ++cans_;
        RestartTransferLocked();
        waiting_ = true;
        break;
      case kEtb:
        ++etbs_;
        RestartTransferLocked();
        waiting_ = false;
        break;
      default: break;  // line noise between blocks
    }
  }
  // Silence drops only the answer; blocks, transfers and counters still change.
  return silent_ ? std::string() : answer;
}

void EmulatedLcd::RefuseNextBlocks(int n) {
  PlainLock lock(mutex_);
  refuse_ = n;
}

void EmulatedLcd::SetSilent(bool silent) {
  PlainLock lock(mutex_);
  silent_ = silent;
}

bool EmulatedLcd::IsSilent() const {
  PlainLock lock(mutex_);
  return silent_;
}

std::vector<EmulatedLcd::Block> EmulatedLcd::Blocks() const {
  PlainLock lock(mutex_);
  return blocks_;
}

std::vector<std::vector<uint8_t>> EmulatedLcd::Transfers() const {
  PlainLock lock(mutex_);
  return transfers_;
}

int EmulatedLcd::CanCount() const {
  PlainLock lock(mutex_);
  return cans_;
}

int EmulatedLcd::EtbCount() const {
  PlainLock lock(mutex_);
  return etbs_;
}

std::string EmulatedLcd::NormalText() const {
  PlainLock lock(mutex_);
  return normalText_;
}

}  // namespace podsim
