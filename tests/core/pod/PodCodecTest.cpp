// The value codec and the signature tokenizer of pod commands.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/pod/PodSignature.h"
#include "core/pod/PodValueCodec.h"

namespace {

// A value in native storage, as a command variable holds it.
struct Value {
  // The type decides how many storage bytes are meaningful: PodStorageSize bytes for numbers, none
  // for Void.
  PodValueType type;
  uint8_t storage[8];
};

template <typename T>
Value Make(PodValueType type, T v) {
  // Storage starts zeroed, so bytes past sizeof(T) stay 0. The value is copied in native byte
  // order, so on a little-endian host 1000 sits as E8 03 and the codec has to reorder it to
  // produce "03E8".
  Value value{type, {}};
  std::memcpy(value.storage, &v, sizeof v);
  return value;
}

// Each row is encoded and compared with its text, then the text is decoded back and compared
// bytewise with the original storage. For example, UInt16 1000 is 0x03E8 and travels as "03E8". A
// Pointer travels as eight digits, and Void as no digits at all.
TEST(PodValueCodecTest, NumbersTravelMostSignificantByteFirst) {
  struct Row {
    Value value;
    std::string text;
  } rows[] = {
      {Make<uint8_t>(PodValueType::UInt8, 3), "03"},
      {Make<uint8_t>(PodValueType::Bool, 1), "01"},
      {Make<int8_t>(PodValueType::SInt8, -1), "FF"},
      {Make<uint16_t>(PodValueType::UInt16, 1000), "03E8"},
      {Make<uint16_t>(PodValueType::UInt16, 0xABCD), "ABCD"},
      {Make<int16_t>(PodValueType::SInt16, -2), "FFFE"},
      {Make<uint32_t>(PodValueType::UInt32, 0x12345678u), "12345678"},
      {Make<int32_t>(PodValueType::SInt32, -1), "FFFFFFFF"},
      {Make<float>(PodValueType::Float, 2.0f), "40000000"},
      {Make<double>(PodValueType::Double, 1.0), "3FF0000000000000"},
      {Make<uintptr_t>(PodValueType::Pointer, 0x1234), "00001234"},
      {Make<uint8_t>(PodValueType::Void, 0), ""},
  };
  for (const auto& row : rows) {
    // Thirty-two characters hold the sixteen digits of a Double with room to spare.
    char out[32] = {};
    int n = EncodePodNumber(row.value.type, row.value.storage, out, sizeof out);
    // A negative result marks a failure; it is clamped to 0 so that it cannot become a huge size_t
    // length.
    EXPECT_EQ(std::string(out, static_cast<size_t>(n < 0 ? 0 : n)), row.text);

    uint8_t back[8] = {};
    EXPECT_EQ(DecodePodNumber(row.value.type, row.text.c_str(), static_cast<int>(row.text.size()), back),
              static_cast<int>(row.text.size()));
    // Void is compared over zero bytes, so for it only the decoded length is checked.
    int size = row.value.type == PodValueType::Void ? 0 : PodStorageSize(row.value.type);
    EXPECT_EQ(std::memcmp(back, row.value.storage, static_cast<size_t>(size)), 0) << row.text;
  }
}

// A pod may answer a "bool" field with any byte; a C++ bool may only ever
// hold 0 or 1, so every other byte must arrive as 1.
TEST(PodValueCodecTest, ABoolFieldTakesZeroOrOneFromAnyByte) {
  const struct {
    const char* wire;
    uint8_t stored;
  } rows[] = {{"00", 0}, {"01", 1}, {"02", 1}, {"13", 1}, {"80", 1}, {"FF", 1}};
  for (const auto& row : rows) {
    // Starting at 0xAA shows that decoding really overwrote the byte. The same text is then
    // decoded into a genuine bool, because the codec writes a single byte either way.
    uint8_t storage = 0xAA;
    ASSERT_EQ(DecodePodNumber(PodValueType::Bool, row.wire, 2, &storage), 2) << row.wire;
    EXPECT_EQ(storage, row.stored) << row.wire;
    bool flag = false;
    ASSERT_EQ(DecodePodNumber(PodValueType::Bool, row.wire, 2, &flag), 2);
    EXPECT_EQ(flag, row.stored != 0) << row.wire;
  }
}

// A string travels as two hex digits of byte count followed by two digits per byte, so n bytes
// take 2 + 2n characters. "abc" gives "03" + "616263" = 8; 255 bytes give 512. 256 bytes cannot be
// counted in two digits, so the result is -1.
TEST(PodValueCodecTest, StringsCarryTwoDigitLengths) {
  char out[600] = {};
  EXPECT_EQ(EncodePodString("abc", out, sizeof out), 8);
  EXPECT_EQ(std::string(out, 8), "03616263");
  EXPECT_EQ(EncodePodString("", out, sizeof out), 2);
  EXPECT_EQ(std::string(out, 2), "00");
  EXPECT_EQ(EncodePodString(std::string(255, 'x'), out, sizeof out), 512);
  EXPECT_EQ(EncodePodString(std::string(256, 'x'), out, sizeof out), -1);

  std::string text;
  // Decoding returns the number of characters it consumed: the two length digits plus two per
  // byte.
  EXPECT_EQ(DecodePodString("0348656C", 8, &text), 8);
  EXPECT_EQ(text, "Hel");
  EXPECT_EQ(DecodePodString("00", 2, &text), 2);
  EXPECT_EQ(text, "");
}

// On failure the result is -1 and the destination keeps its old contents.
TEST(PodValueCodecTest, ShortTextIsReportedNotReadPast) {
  uint8_t storage[8] = {0xAA, 0xAA};
  // "012" is three of the four digits a UInt16 needs.
  EXPECT_EQ(DecodePodNumber(PodValueType::UInt16, "012", 3, storage), -1);
  EXPECT_EQ(storage[0], 0xAA);  // left unchanged
  std::string text = "kept";
  // "05" promises five bytes but only one byte, "41", follows.
  EXPECT_EQ(DecodePodString("0541", 4, &text), -1);
  EXPECT_EQ(DecodePodString("0", 1, &text), -1);
  EXPECT_EQ(text, "kept");
  char out[4];
  EXPECT_EQ(EncodePodNumber(PodValueType::UInt32, storage, out, 4), -1);  // no room for 8 digits
  // Unknown has no encoding at all, whatever room is given.
  EXPECT_EQ(EncodePodNumber(PodValueType::Unknown, storage, out, 4), -1);
}

// Each ';', space, tab, CR or LF ends a token, so two delimiters in a row make an empty token, and
// "\r\n" counts as two. Tokens are paired in order as type then name. An odd last token gets an
// empty name, and a single trailing delimiter adds nothing. Commas are not delimiters, so they
// stay inside names.
TEST(PodSignatureTest, Table) {
  using F = std::vector<PodSignatureField>;
  struct Row {
    const char* signature;
    F fields;
  } rows[] = {
      {"uint8 channel;uint16 value", {{"uint8", "channel"}, {"uint16", "value"}}},
      {"uint8 major;uint8 minor;uint16 build", {{"uint8", "major"}, {"uint8", "minor"}, {"uint16", "build"}}},
      {"uint8 channel;", {{"uint8", "channel"}}},
      {"", {}},
      {"uint8", {{"uint8", ""}}},
      {"uint8\ta\r\nuint16 b", {{"uint8", "a"}, {"", "uint16"}, {"b", ""}}},
      {"uint8 a;;uint16 b", {{"uint8", "a"}, {"", "uint16"}, {"b", ""}}},
      {";uint8 a", {{"", "uint8"}, {"a", ""}}},
      {"uint16 hours_0_7, uint16 hours_8_23", {{"uint16", "hours_0_7,"}, {"uint16", "hours_8_23"}}},
  };
  for (const auto& row : rows) {
    F got = ParsePodSignature(row.signature);
    ASSERT_EQ(got.size(), row.fields.size()) << row.signature;
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].type, row.fields[k].type) << row.signature;
      EXPECT_EQ(got[k].name, row.fields[k].name) << row.signature;
    }
  }
  // Type names match case-sensitively, and the pointer name includes its space.
  EXPECT_EQ(PodValueTypeFromName("void *"), PodValueType::Pointer);
  EXPECT_EQ(PodValueTypeFromName("Uint8"), PodValueType::Unknown);
}

}  // namespace
