// The block format of the XMODEM-CRC transfers to the deprivation unit's LCD:
// SOH, the block number n, 255 - n, 128 data bytes (the piece, then zeros)
// and the CRC-16 of the 128 data bytes, high byte first.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint8_t kLcdSOH = 1;
constexpr uint8_t kLcdEOT = 4;
constexpr uint8_t kLcdACK = 6;
constexpr uint8_t kLcdNAK = 21;
constexpr uint8_t kLcdETB = 23;
constexpr uint8_t kLcdCAN = 24;
constexpr uint8_t kLcdC = 67;  // 'C': the receiver asks for a CRC transfer

constexpr int kLcdBlockData = 128;
constexpr int kLcdBlockSize = kLcdBlockData + 5;

// CRC-16/XMODEM: polynomial 0x1021, initial value 0, most significant bit
// first, no reflection, no final XOR ("123456789" gives 0x31C3).
uint16_t lcd_block_crc16(const uint8_t* data, size_t count);

// Fills the 133-byte block for block number n with `count` data bytes
// (at most 128; more are cut, a null pointer or a negative count is none).
void lcd_build_block(uint8_t block[kLcdBlockSize], uint8_t n, const uint8_t* data, int count);
