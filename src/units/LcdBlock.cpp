/*
 * Builds fixed-size blocks: a start byte, a block number and its complement, zero-padded data, and
 * a CRC-16 of the data taken through a table computed at compile time.
 */
#include "units/LcdBlock.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// One table entry per byte value: the CRC of that byte shifted through.
constexpr std::array<uint16_t, 256> MakeCrcTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    uint16_t crc = static_cast<uint16_t>(byte << 8);
    // Polynomial 0x1021, most significant bit first. For byte 1, the set bit reaches bit 15 after
    // seven shifts; the eighth shift drops it and folds in the polynomial, so table[1] is 0x1021.
    for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    table[byte] = crc;
  }
  return table;
}

constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

uint16_t lcd_block_crc16(const uint8_t* data, size_t count) {
  uint16_t crc = 0;
  for (size_t i = 0; data && i < count; ++i)
    crc = static_cast<uint16_t>((crc << 8) ^ kCrcTable[((crc >> 8) ^ data[i]) & 0xFF]);
  return crc;
}

void lcd_build_block(uint8_t block[kLcdBlockSize], uint8_t n, const uint8_t* data, int count) {
  std::memset(block, 0, kLcdBlockSize);
  block[0] = kLcdSOH;
  block[1] = n;
  block[2] = static_cast<uint8_t>(255 - n);
  // Null data or a negative count copies nothing, and a count above kLcdBlockData is cut to it.
  const int used = data ? std::clamp(count, 0, kLcdBlockData) : 0;
  if (used > 0) std::memcpy(block + 3, data, static_cast<size_t>(used));
  // The CRC covers the whole data area, padding zeros included, high byte stored first.
  const uint16_t crc = lcd_block_crc16(block + 3, kLcdBlockData);
  block[3 + kLcdBlockData] = static_cast<uint8_t>(crc >> 8);
  block[4 + kLcdBlockData] = static_cast<uint8_t>(crc & 0xFF);
}
