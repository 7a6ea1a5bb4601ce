// The emulator's own codec against the protocol's golden bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "podsim/SimWire.h"

namespace podsim {
namespace {

// Frames start with STX and end with ETX.
const std::string STX = "\x02";
const std::string ETX = "\x03";

TEST(SimWireTest, GoldenFrames) {
  // A text frame is STX, four hex digits of id, the data's hex digits, two checksum digits and
  // ETX.
  EXPECT_EQ(SimTextFrame(2, "", false), STX + "00023D" + ETX);
  EXPECT_EQ(SimTextFrame(6, "01", false), STX + "000601D8" + ETX);
  // The legacy form of the same frame has a different header but the same checksum digits.
  EXPECT_EQ(SimTextFrame(2, "", true), STX + "02003D" + ETX);
  EXPECT_EQ(SimTextFrame(5, "0102", true), STX + "0504010273" + ETX);
  // A binary frame is a header of "000B" and a four-hex-digit byte count, then ETX, the raw bytes,
  // two checksum digits and a final ETX.
  EXPECT_EQ(SimBinaryFrame("\x01\x02\x03"), STX + "000B0003" + ETX + "\x01\x02\x03" + "F9" + ETX);
}

// Values are written big-endian: 1000 becomes 03E8 and float 2.0 becomes 40000000. A string is its
// length as one byte followed by its bytes.
TEST(SimWireTest, GoldenValues) {
  struct Row {
    const char* signature;
    std::vector<SimValue> values;
    std::string hex;
  } rows[] = {
      {"uint8 channel;uint16 value", {SimValue::Int("uint8", 3), SimValue::Int("uint16", 1000)}, "0303E8"},
      {"float temp", {SimValue::Real("float", 2.0)}, "40000000"},
      {"string data", {SimValue::Text("abc")}, "03616263"},
      {"string data", {SimValue::Text("")}, "00"},
      {"uint16 value", {SimValue::Int("uint16", 0xABCD)}, "ABCD"},
      {"sint16 dac", {SimValue::Int("sint16", -2)}, "FFFE"},
      {"sint32 n", {SimValue::Int("sint32", -1)}, "FFFFFFFF"},
      {"double d", {SimValue::Real("double", 1.0)}, "3FF0000000000000"},
      {"uint8 major;uint8 minor;uint16 build",
       {SimValue::Int("uint8", 1), SimValue::Int("uint8", 2), SimValue::Int("uint16", 10)},
       "0102000A"},
  };
  for (const auto& row : rows) {
    std::string hex;
    ASSERT_TRUE(SimEncode(row.signature, row.values, &hex)) << row.signature;
    EXPECT_EQ(hex, row.hex) << row.signature;
    std::vector<SimValue> back;
    ASSERT_TRUE(SimDecode(row.signature, row.hex, &back)) << row.signature;
    ASSERT_EQ(back.size(), row.values.size());
    for (size_t k = 0; k < back.size(); ++k) {
      EXPECT_EQ(back[k].integer, row.values[k].integer) << row.signature;
      EXPECT_EQ(back[k].real, row.values[k].real) << row.signature;
      EXPECT_EQ(back[k].text, row.values[k].text) << row.signature;
    }
  }
  std::vector<SimValue> values;
  // "12" is one byte short of a uint16, and "0541" announces five bytes but carries one.
  EXPECT_FALSE(SimDecode("uint16 a", "12", &values));
  EXPECT_FALSE(SimDecode("string s", "0541", &values));
}

TEST(SimWireTest, ReaderTakesGoodFramesOnly) {
  SimFrameReader reader;
  // The id-6 frame is split across the two Feed calls, so the reader must join it.
  reader.Feed("junk" + STX + "0006");
  // Between the two good frames, "00023E" has a wrong checksum and "00" is cut short by a new STX.
  // Neither is returned, and BadFrames reports 1.
  reader.Feed("01D8" + ETX + STX + "00023E" + ETX + STX + "00" + STX + "00023D" + ETX);
  SimPacket p;
  ASSERT_TRUE(reader.Next(&p));
  EXPECT_EQ(p.id, 6u);
  EXPECT_EQ(p.data, "01");
  ASSERT_TRUE(reader.Next(&p));
  EXPECT_EQ(p.id, 2u);
  EXPECT_FALSE(reader.Next(&p));
  EXPECT_EQ(reader.BadFrames(), 1);

  // A legacy reader parses the legacy layout into the same id and data.
  SimFrameReader legacy(true);
  legacy.Feed(STX + "0504010273" + ETX);
  ASSERT_TRUE(legacy.Next(&p));
  EXPECT_EQ(p.id, 5u);
  EXPECT_EQ(p.data, "0102");
}

}  // namespace
}  // namespace podsim
