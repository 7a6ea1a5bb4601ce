// The pod wire protocol: frames both ways, checksums and the parser's
// resynchronisation rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/pod/PodChecksum.h"
#include "core/pod/PodFrame.h"
#include "core/pod/PodPacketReceiver.h"
#include "core/pod/PodTestPackets.h"

namespace {

// Checks the pod framing code in both directions: FormatPodFrame output against fixed frames and
// size limits, and PodPacketReceiver's handling of split, garbled, binary and legacy input. The
// helpers build frames with PodWriteDigits, PodChecksum and FormatPodFrame, so the parser table
// can state its expected bytes directly. Each parser row gets a fresh receiver, appends each chunk
// with one parse pass after it, then pops every packet and compares the bytes left unparsed. Later
// tests cover the queue and buffer limits and the received-byte mark.
const std::string STX = "\x02";
const std::string ETX = "\x03";

using podtest::TextPacket;
PodPacket Packet(uint16_t id, const std::string& text = "") { return TextPacket(id, text); }

// The zeroed third char ends the string after the two digits; the tables rely on Hex2(0xF9) giving
// "F9", the checksum of bytes 1, 2, 3.
std::string Hex2(unsigned v) {
  char d[3] = {};
  PodWriteDigits(v, 2, d);
  return d;
}

// A four-digit frame with a good checksum.
std::string Frame(uint16_t id, const std::string& text) {
  // FormatPodFrame returns the frame's byte count, or -1 when it refuses the packet; this helper
  // is only used with packets it accepts.
  char buffer[kPodFrameBufferSize];
  int n = FormatPodFrame(Packet(id, text), false, buffer);
  return std::string(buffer, static_cast<size_t>(n));
}

// A binary block: header, raw bytes, their checksum and a closing ETX.
std::string Binary(const std::string& raw, const std::string& headerExtra = "") {
  // Four size digits plus a terminator; a three-byte payload gives "0003".
  char size[5] = {};
  PodWriteDigits(static_cast<uint32_t>(raw.size()), 4, size);
  // The checksum covers the raw bytes only, not the header, and is written as two characters
  // before the closing ETX.
  return STX + "000B" + size + headerExtra + ETX + raw +
         Hex2(PodChecksum(raw.data(), static_cast<uint16_t>(raw.size()))) + ETX;
}

TEST(PodFrameTest, GoldenFramesOfBothForms) {
  struct Row {
    const char* what;
    uint16_t id;
    std::string text;
    bool legacy;
    std::string frame;
  } rows[] = {
      {"Ping", 2, "", false, STX + "00023D" + ETX},
      {"Stream 1", 6, "01", false, STX + "000601D8" + ETX},
      {"legacy Ping", 2, "", true, STX + "02003D" + ETX},
      {"legacy id 5", 5, "0102", true, STX + "0504010273" + ETX},
  };
  for (const auto& row : rows) {
    PodPacket packet = Packet(row.id, row.text);
    char buffer[kPodFrameBufferSize];
    int n = FormatPodFrame(packet, row.legacy, buffer);
    // Clamping n keeps a refused -1 from turning into a huge size_t length.
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(n > 0 ? n : 0)), row.frame) << row.what;
  }
  // Packet fills in the checksum itself, matching the last two digits of the golden frames.
  EXPECT_EQ(Packet(2, "").checksum, 0x3D);
  EXPECT_EQ(Packet(6, "01").checksum, 0xD8);
  const uint8_t raw[] = {1, 2, 3};
  EXPECT_EQ(PodChecksum(raw, 3), 0xF9);
}

TEST(PodFrameTest, RefusesWhatCannotBeFramed) {
  char buffer[kPodFrameBufferSize];
  // A four-digit frame adds eight bytes to the text (STX, four id digits, two checksum digits,
  // ETX): 2043 + 8 = 2051, and one more character is refused.
  EXPECT_EQ(FormatPodFrame(Packet(1, std::string(2043, 'A')), false, buffer), 2051);
  EXPECT_EQ(FormatPodFrame(Packet(1, std::string(2044, 'A')), false, buffer), -1);
  // A legacy frame also adds eight bytes (two id digits, two length digits, two checksum digits,
  // STX, ETX): 255 + 8 = 263, while 256 and an id of 0x100 are refused.
  EXPECT_EQ(FormatPodFrame(Packet(1, std::string(255, 'A')), true, buffer), 263);
  EXPECT_EQ(FormatPodFrame(Packet(1, std::string(256, 'A')), true, buffer), -1);
  EXPECT_EQ(FormatPodFrame(Packet(0x100, ""), true, buffer), -1);
  PodPacket shortText = Packet(1, "AB");
  shortText.length = 4;  // says more than the text holds
  EXPECT_EQ(FormatPodFrame(shortText, false, buffer), -1);
}

struct Expected {
  uint16_t id;
  std::string text;
};

struct ParseRow {
  const char* what;
  bool legacy;
  std::vector<std::string> chunks;  // each appended, then one parsing pass
  std::vector<Expected> packets;
  std::string left;  // unparsed bytes after the last pass
};

TEST(PodParserTest, Table) {
  const std::string ping = STX + "00023D" + ETX;
  // The length argument keeps the embedded NUL, and the payload holds STX and ETX bytes that the
  // parser must not treat as framing.
  const std::string block6 = Binary(std::string("\x02\x03\x02\x03\x00\x01", 6));
  const std::string block3 = Binary("\x01\x02\x03");
  const std::string text1023(1023, '0');
  const std::string text1024(1024, '0');
  const std::string legacyBody = "05FF0102";  // length digits disagree with the text
  // The checksum covers all eight body characters.
  const std::string legacyFrame = STX + legacyBody + Hex2(PodChecksum(legacyBody.data(), 8)) + ETX;
  // Id 11 is written "0B"; in four-digit framing "000B" opens a binary block, but legacy framing
  // takes it as a text packet.
  const std::string legacy11 = STX + "0B00" + Hex2(PodChecksum("0B00", 4)) + ETX;

  // In each row that takes a frame, that frame's closing ETX stays in the buffer, and a binary
  // block leaves its checksum and ETX as well, so the `left` column ends with these bytes.
  const ParseRow rows[] = {
      {"whole frame", false, {ping}, {{2, ""}}, ETX},
      {"frame split over three appends", false, {STX + "000", "601D8", ETX}, {{6, "01"}}, ETX},
      {"STX and three bytes wait", false, {STX + "000"}, {}, STX + "000"},
      {"garbage before STX is removed", false, {"xyz" + ping}, {{2, ""}}, ETX},
      {"garbage without STX stays", false, {"hello"}, {}, "hello"},
      {"bad checksum, then a good frame", false, {STX + "00023E" + ETX + ping}, {{2, ""}}, ETX},
      {"stray ETX gives nothing", false, {ping + ETX + ETX}, {{2, ""}}, ETX + ETX + ETX},
      {"nested STX starts a new frame", false, {STX + "0006" + ping}, {{2, ""}}, ETX},
      {"frame too short for its checksum", false, {STX + "0002" + ETX}, {}, ETX},
      {"STX and ETX inside binary payload",
       false,
       {block6 + ping},
       {{11, std::string("\x02\x03\x02\x03\x00\x01", 6)}, {2, ""}},
       ETX},
      {"binary waits for checksum and closing byte",
       false,
       {block3.substr(0, block3.size() - 1)},
       {},
       block3.substr(0, block3.size() - 1)},
      {"binary taken once S + 3 bytes follow",
       false,
       {block3.substr(0, block3.size() - 1), ETX},
       {{11, "\x01\x02\x03"}},
       "F9" + ETX},
      {"binary header with more characters",
       false,
       {Binary("\x01\x02\x03", "XYZ")},
       {{11, "\x01\x02\x03"}},
       "F9" + ETX},
      {"binary with a bad checksum is dropped",
       false,
       {STX + "000B0003" + ETX + "\x01\x02\x03" + "F8" + ETX + ping},
       {{2, ""}},
       ETX},
      {"binary size 2048 dropped at once", false, {STX + "000B0800" + ETX + ping}, {{2, ""}}, ETX},
      {"binary size FFFF dropped at once", false, {STX + "000BFFFF" + ETX + ping}, {{2, ""}}, ETX},
      {"binary size not hex dropped", false, {STX + "000B00G1" + ETX + ping}, {{2, ""}}, ETX},
      {"binary header without size dropped", false, {STX + "000B" + ETX + ping}, {{2, ""}}, ETX},
      {"1023 characters taken", false, {Frame(0x20, text1023)}, {{0x20, text1023}}, ETX},
      {"1024 characters dropped", false, {Frame(0x20, text1024) + ping}, {{2, ""}}, ETX},
      {"frame without ETX given up", false, {STX + "0020" + std::string(2100, '0') + ping}, {{2, ""}}, ETX},
      {"legacy Ping", true, {STX + "02003D" + ETX}, {{2, ""}}, ETX},
      {"legacy length digits ignored", true, {legacyFrame}, {{5, "0102"}}, ETX},
      {"legacy id 11 is a text packet", true, {legacy11}, {{11, ""}}, ETX},
  };

  for (const auto& row : rows) {
    PodPacketReceiver receiver;
    // A receiver is built per row so no buffered bytes or queued packets carry over between rows.
    receiver.SetLegacyFraming(row.legacy);
    for (const auto& chunk : row.chunks) {
      receiver.Append(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size());
      receiver.Parse();
    }
    std::vector<Expected> got;
    PodPacket packet;
    while (receiver.Pop(&packet)) got.push_back({packet.id, std::string(packet.text, packet.length)});
    ASSERT_EQ(got.size(), row.packets.size()) << row.what;
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].id, row.packets[k].id) << row.what;
      EXPECT_EQ(got[k].text, row.packets[k].text) << row.what;
    }
    auto left = receiver.UnparsedBytesForTesting();
    EXPECT_EQ(std::string(left.begin(), left.end()), row.left) << row.what;
  }
}

TEST(PodParserTest, TextPacketsAreTerminatedAndStamped) {
  PodPacketReceiver receiver;
  std::string frame = Frame(6, "01");
  receiver.Append(reinterpret_cast<const uint8_t*>(frame.data()), frame.size());
  receiver.Parse();
  PodPacket packet;
  ASSERT_TRUE(receiver.Pop(&packet));
  EXPECT_EQ(packet.length, 2);
  // EXPECT_STREQ needs the parser to have NUL-terminated the text.
  EXPECT_STREQ(packet.text, "01");
  EXPECT_EQ(packet.checksum, 0xD8);
}

TEST(PodParserTest, FullQueueIsEmptiedBeforeTheNextPush) {
  PodPacketReceiver receiver;
  std::string frames;
  // 4097 empty frames with ids 0 to 10; all of them end up queued.
  for (int k = 0; k < 4097; ++k) frames += Frame(static_cast<uint16_t>(k % 11), "");
  receiver.Append(reinterpret_cast<const uint8_t*>(frames.data()), frames.size());
  receiver.Parse();
  EXPECT_EQ(receiver.QueuedCount(), 4097u);

  // Pushing onto the full queue first empties it, so only this id-12 packet remains.
  std::string last = Frame(12, "AB");
  receiver.Append(reinterpret_cast<const uint8_t*>(last.data()), last.size());
  receiver.Parse();
  ASSERT_EQ(receiver.QueuedCount(), 1u);
  PodPacket packet;
  ASSERT_TRUE(receiver.Pop(&packet));
  EXPECT_EQ(packet.id, 12);
}

TEST(PodParserTest, OverfullBufferIsEmptiedBeforeAnAppend) {
  PodPacketReceiver receiver;
  // Exactly kBufferLimit bytes with no STX are kept; the limit is not yet passed.
  std::vector<uint8_t> garbage(PodPacketReceiver::kBufferLimit, 'x');
  receiver.Append(garbage.data(), garbage.size());
  receiver.Parse();
  EXPECT_EQ(receiver.UnparsedCount(), PodPacketReceiver::kBufferLimit);  // not over the limit yet
  // This byte takes the buffer over the limit, so the next Append drops everything before adding
  // the ping.
  receiver.Append(garbage.data(), 1);
  std::string ping = Frame(2, "");
  receiver.Append(reinterpret_cast<const uint8_t*>(ping.data()), ping.size());
  EXPECT_EQ(receiver.UnparsedCount(), ping.size());
  receiver.Parse();
  EXPECT_EQ(receiver.QueuedCount(), 1u);
}

TEST(PodParserTest, ReceivedMarkOrdersPacketsAgainstNow) {
  PodPacketReceiver receiver;
  std::string ping = Frame(2, "");
  receiver.Append(reinterpret_cast<const uint8_t*>(ping.data()), ping.size());
  // The mark counts bytes appended so far, one ping here, so the first packet's stamp falls below
  // it and the second's at or above it.
  uint64_t mark = receiver.ReceivedMark();
  receiver.Append(reinterpret_cast<const uint8_t*>(ping.data()), ping.size());
  receiver.Parse();
  uint64_t first = 0, second = 0;
  // A null packet pointer pops only the stamp.
  ASSERT_TRUE(receiver.Pop(nullptr, &first));
  ASSERT_TRUE(receiver.Pop(nullptr, &second));
  EXPECT_LT(first, mark);
  EXPECT_GE(second, mark);
  receiver.Flush();
  EXPECT_EQ(receiver.UnparsedCount(), 0u);
  // Flush empties the buffer, but the mark keeps counting every byte appended: two 8-byte pings
  // give 16.
  EXPECT_EQ(receiver.ReceivedMark(), 2 * ping.size());
}

}  // namespace
