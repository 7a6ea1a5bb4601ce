// Pod commands: signatures into typed variables, arguments into packets and
// replies back into values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/pod/PodChecksum.h"
#include "core/pod/PodCommand.h"
#include "core/pod/PodCommandRegistry.h"
#include "core/pod/PodTestPackets.h"
#include "core/util/CharBuffer.h"

namespace {

// Only the packet's first length characters are taken; the terminator is left out.
std::string Text(const PodPacket& p) { return std::string(p.text, p.length); }

// Id 0x77 is deliberately not the command's id, so the tests can see DecodeReply put the command's
// own id in its place.
PodPacket Reply(const std::string& text) { return podtest::TextPacket(0x77, text); }

// The packet text is each argument's encoding joined in signature order: "03" for channel, then
// "03E8" for value. It is NUL-terminated right after length, and its checksum matches
// PodPacketChecksum.
TEST(PodCommandTest, EncodesArgumentsInSignatureOrder) {
  PodCommand command("Set_Bias", 9, "uint8 channel;uint16 value");
  uint8_t channel = 3;
  uint16_t value = 1000;
  ASSERT_TRUE(command.SetArgument("channel", &channel));
  ASSERT_TRUE(command.SetArgument("value", &value));
  PodPacket packet;
  ASSERT_TRUE(command.EncodeArguments(&packet));
  EXPECT_EQ(packet.id, 9);
  EXPECT_EQ(Text(packet), "0303E8");
  EXPECT_EQ(packet.text[6], '\0');
  EXPECT_EQ(packet.checksum, PodPacketChecksum(packet));

  // A command without arguments still yields a packet: length 0, with a fixed checksum for id 2.
  PodCommand ping("Ping", 2);
  ASSERT_TRUE(ping.EncodeArguments(&packet));
  EXPECT_EQ(packet.length, 0);
  EXPECT_EQ(packet.checksum, 0x3D);

  // Each type keeps its own wire form inside one packet: float 2.0 as "40000000", the string with
  // its length prefix, sint32 -1 as "FFFFFFFF", and the double as sixteen digits.
  PodCommand mixed("Mixed", 0x20, "float temp;string data;sint32 n;double d");
  float temp = 2.0f;
  int32_t n = -1;
  double d = 1.0;
  mixed.SetArgument("temp", &temp);
  mixed.SetArgumentText("data", "abc");
  mixed.SetArgument("n", &n);
  mixed.SetArgument("d", &d);
  ASSERT_TRUE(mixed.EncodeArguments(&packet));
  EXPECT_EQ(Text(packet),
            "40000000"
            "03616263"
            "FFFFFFFF"
            "3FF0000000000000");
}

// Fields are read in signature order, and any text after the last one is ignored. On success the
// packet is restamped: the command's id, a length equal to the characters consumed (8 even for
// "0102000AFF"), and a freshly computed checksum.
TEST(PodCommandTest, DecodesRepliesAndRestampsThePacket) {
  PodCommand firmware("Firmware", 12, "", "uint8 major;uint8 minor;uint16 build");
  for (std::string text : {"0102000A", "0102000AFF"}) {  // characters after the last field are ignored
    PodPacket reply = Reply(text);
    ASSERT_TRUE(firmware.DecodeReply(&reply)) << text;
    uint8_t major = 0, minor = 0;
    uint16_t build = 0;
    firmware.GetReplyFields().Find("major")->GetValue(&major);
    firmware.GetReplyFields().Find("minor")->GetValue(&minor);
    firmware.GetReplyFields().Find("build")->GetValue(&build);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 2);
    EXPECT_EQ(build, 10);
    EXPECT_EQ(reply.id, 12);
    EXPECT_EQ(reply.length, 8);
    EXPECT_EQ(reply.checksum, PodPacketChecksum(reply));
  }

  // The string field consumes "03" plus three bytes, eight characters in all, so the float is read
  // right after it.
  PodCommand report("ID_Report", 16, "", "uint16 model;string softwareVersion;float rate");
  PodPacket reply = Reply(
      "1234"
      "0348656C"
      "40000000");
  ASSERT_TRUE(report.DecodeReply(&reply));
  EXPECT_EQ(report.GetReplyFields().Find("softwareVersion")->ToString(), "Hel");
}

// Only four characters remain, enough for major and minor. The call fails, build keeps the 0x5555
// set before it, and the length is not restamped.
TEST(PodCommandTest, ShortReplyIsReportedAndNotReadPastItsLength) {
  PodCommand firmware("Firmware", 12, "", "uint8 major;uint8 minor;uint16 build");
  uint16_t build = 0x5555;
  firmware.GetReplyFields().Find("build")->SetValue(&build);
  PodPacket reply = Reply("0102000A");
  reply.length = 4;  // the digits of build lie past the packet's end
  EXPECT_FALSE(firmware.DecodeReply(&reply));
  firmware.GetReplyFields().Find("build")->GetValue(&build);
  EXPECT_EQ(build, 0x5555);
  EXPECT_EQ(reply.length, 4);

  PodCommand text("Data_Report", 5, "", "string report");
  // The length prefix says five bytes, but only three follow.
  PodPacket longer = Reply("05414243");  // says five bytes, carries three
  EXPECT_FALSE(text.DecodeReply(&longer));
}

// Because the comma belongs to the first name, only "hours_0_7," is accepted. Both values still
// encode in order, giving "0102" + "0102".
TEST(PodCommandTest, SignatureQuirksAndRefusals) {
  // The comma stays in the first name; both values are still sent in order.
  PodCommand hours("SetHours", 0x30, "uint16 hours_0_7, uint16 hours_8_23");
  uint16_t h = 0x0102;
  EXPECT_FALSE(hours.SetArgument("hours_0_7", &h));
  EXPECT_TRUE(hours.SetArgument("hours_0_7,", &h));
  EXPECT_TRUE(hours.SetArgument("hours_8_23", &h));
  PodPacket packet;
  ASSERT_TRUE(hours.EncodeArguments(&packet));
  EXPECT_EQ(Text(packet), "01020102");

  // A trailing ';' adds no empty field, so the command stays valid with one argument.
  PodCommand trailing("DA_Zero", 4, "uint8 channel;");
  EXPECT_EQ(trailing.GetArguments().GetCount(), 1u);
  EXPECT_TRUE(trailing.IsValid());

  // A doubled delimiter shifts the pairs onto type names that do not exist.
  PodCommand shifted("Shifted", 4, "uint8 a;;uint16 b");
  EXPECT_FALSE(shifted.IsValid());
  EXPECT_FALSE(shifted.EncodeArguments(&packet));
  EXPECT_EQ(packet.id, kPodNoPacketId);

  // A 256-byte text is refused when it is set. Four 255-byte texts are accepted, but they encode
  // to 4 × 512 characters, and with "00" for e that makes 2050. The encode then fails and leaves
  // the length at 0.
  PodCommand strings("Strings", 5, "string a;string b;string c;string d;string e");
  EXPECT_FALSE(strings.SetArgumentText("a", std::string(256, 'x')));
  for (const char* name : {"a", "b", "c", "d"}) EXPECT_TRUE(strings.SetArgumentText(name, std::string(255, 'x')));
  EXPECT_FALSE(strings.EncodeArguments(&packet));  // 2050 characters: more than the writer sends
  EXPECT_EQ(packet.length, 0);

  // An unknown argument name and a null value are both refused.
  EXPECT_FALSE(strings.SetArgument("nothing", &h));
  EXPECT_FALSE(strings.SetArgument("a", nullptr));
}

// The text is copied when SetArgument is called, so changing or freeing the caller's buffer
// afterwards does not change the "03616263" that is sent.
TEST(PodCommandTest, StringArgumentsAreCopiedNotShared) {
  PodCommand command("Set_Gain", 18, "string gain");
  char_buffer_t caller = char_buffer_from_string("abc");
  ASSERT_TRUE(command.SetArgument("gain", &caller));
  char_buffer_set(&caller, "xyz");
  char_buffer_free(&caller);
  PodPacket packet;
  ASSERT_TRUE(command.EncodeArguments(&packet));
  EXPECT_EQ(Text(packet), "03616263");
}

// Copy construction gives the copy its own values. The original keeps "high", and its unset
// channel still reads "0".
TEST(PodCommandTest, CopiesOwnTheirValues) {
  PodCommand original("Set_Gain", 18, "string gain;uint8 channel");
  original.SetArgumentText("gain", "high");
  PodCommand copy = original;
  copy.SetArgumentText("gain", "low");
  uint8_t channel = 7;
  copy.SetArgument("channel", &channel);
  EXPECT_EQ(original.GetArguments().Find("gain")->ToString(), "high");
  EXPECT_EQ(original.GetArguments().Find("channel")->ToString(), "0");

  // Assignment replaces the name and the whole argument list: two arguments, not the one of
  // "Other". Later changes to the source do not reach the target.
  PodCommand assigned("Other", 1, "uint32 x");
  assigned = copy;
  copy.SetArgumentText("gain", "mid");
  EXPECT_EQ(assigned.GetName(), "Set_Gain");
  EXPECT_EQ(assigned.GetArguments().GetCount(), 2u);
  EXPECT_EQ(assigned.GetArguments().Find("gain")->ToString(), "low");
}

// Adding a name that already exists removes the earlier command, hands it back to the caller, and
// appends the new one at the end. The order becomes Stream, Firmware, Ping. Lookup is
// case-sensitive, and a new name returns nullptr.
TEST(PodCommandRegistryTest, ALaterCommandOfTheSameNameMovesToTheEnd) {
  PodCommandRegistry registry;
  const PodCommand table[] = {{"Ping", 2}, {"Stream", 6, "uint8 enable"}, {"Firmware", 12}};
  registry.AddAll(table, 3);
  auto old = registry.Add(PodCommand("Ping", 0x40, "uint16 x"));
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->GetId(), 2);
  ASSERT_EQ(registry.GetCount(), 3u);
  EXPECT_EQ(registry.At(0)->GetName(), "Stream");
  EXPECT_EQ(registry.At(2)->GetName(), "Ping");
  EXPECT_EQ(registry.Find("Ping")->GetId(), 0x40);
  EXPECT_EQ(registry.Find("ping"), nullptr);
  EXPECT_EQ(registry.Add(PodCommand("Reset", 3)), nullptr);
}

}  // namespace
