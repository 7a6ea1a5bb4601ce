// The XMODEM-CRC block: check values of the CRC and the block layout.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "units/LcdBlock.h"

namespace {

TEST(LcdBlockTest, CrcCheckValues) {
  const char* digits = "123456789";
  // "123456789" is the usual CRC check string, and 0x31C3 is its CRC-16/XMODEM value; all-zero or
  // empty input gives 0 because the CRC starts from zero.
  EXPECT_EQ(lcd_block_crc16(reinterpret_cast<const uint8_t*>(digits), 9), 0x31C3);
  const uint8_t zeros[128] = {};
  EXPECT_EQ(lcd_block_crc16(zeros, 128), 0);
  EXPECT_EQ(lcd_block_crc16(nullptr, 0), 0);
  const uint8_t a = 'A';
  EXPECT_EQ(lcd_block_crc16(&a, 1), 0x58E5);
}

TEST(LcdBlockTest, HeaderPaddingAndCrcHighByteFirst) {
  struct Case {
    uint8_t n;
    int count;
  };
  // The cases are a short block padded with zeros, exactly 128 bytes, no data at all, and 200
  // bytes of which only the first 128 are used.
  for (Case c : {Case{1, 100}, Case{0, 128}, Case{255, 0}, Case{7, 200}}) {
    SCOPED_TRACE(testing::Message() << "block " << int(c.n) << " with " << c.count);
    std::vector<uint8_t> data(static_cast<size_t>(c.count));
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0xA0 + i);
    uint8_t block[kLcdBlockSize];
    // Filling the block with 0xEE first exposes any byte the builder leaves unwritten.
    std::memset(block, 0xEE, sizeof block);
    lcd_build_block(block, c.n, data.data(), c.count);
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(block[1], c.n);
    // Byte 2 is the complement of the block number, so block 1 gives 254.
    EXPECT_EQ(block[2], 255 - c.n);
    const int used = std::min(c.count, 128);
    for (int i = 0; i < 128; ++i) ASSERT_EQ(block[3 + i], i < used ? data[i] : 0) << i;
    const uint16_t crc = lcd_block_crc16(block + 3, 128);
    EXPECT_EQ(block[131], crc >> 8);
    EXPECT_EQ(block[132], crc & 0xFF);
  }
  uint8_t empty[kLcdBlockSize];
  // With null data nothing is copied: the data area stays zero, and so does its CRC.
  lcd_build_block(empty, 3, nullptr, 50);
  EXPECT_EQ(empty[131], 0);
  EXPECT_EQ(empty[132], 0);
}

}  // namespace
