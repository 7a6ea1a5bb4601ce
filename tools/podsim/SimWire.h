// The emulated pod's own view of the wire: frames, checksums and values.
//
// Written apart from the application's codec on purpose: the tests check both
// against the same golden bytes, so a fault in one cannot hide behind the
// same fault in the other.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace podsim {

// One packet as the emulator sees it: the id and the data exactly as carried
// (hexadecimal text for text packets, raw bytes for binary blocks).
struct SimPacket {
  unsigned id = 0;
  std::string data;
};

// Uppercase hexadecimal digits of value, most significant first.
std::string SimHex(uint64_t value, int digits);

// 0xFF minus the low byte of the sum of the characters.
unsigned SimChecksum(std::string_view bytes);

// "STX id data checksum ETX"; the legacy form puts a two-digit id and a
// two-digit length in place of the four-digit id.
std::string SimTextFrame(unsigned id, std::string_view hexData, bool legacy);

// A binary block (id 11): header with the byte count, ETX, the raw bytes,
// their checksum and a closing ETX.
std::string SimBinaryFrame(std::string_view raw);

// Collects what the PC sends and cuts it into packets. Frames whose checksum
// or header does not hold are counted and dropped.
class SimFrameReader {
 public:
  explicit SimFrameReader(bool legacy = false) : legacy_(legacy) {}
  void SetLegacy(bool legacy) { legacy_ = legacy; }
  void Feed(std::string_view bytes);
  // The next complete packet, oldest first.
  bool Next(SimPacket* packet);
  int BadFrames() const { return badFrames_; }

 private:
  bool legacy_;
  std::string pending_;
  std::vector<SimPacket> ready_;
  size_t nextReady_ = 0;
  int badFrames_ = 0;
};

// A typed value of a command's arguments or reply.
struct SimValue {
  std::string type;  // "uint8", "sint16", "float", "string", ...
  int64_t integer = 0;
  double real = 0.0;
  std::string text;

  static SimValue Int(std::string type, int64_t v) { return {std::move(type), v, 0.0, {}}; }
  static SimValue Real(std::string type, double v) { return {std::move(type), 0, v, {}}; }
  static SimValue Text(std::string v) { return {"string", 0, 0.0, std::move(v)}; }
};

// The types of a signature such as "uint8 channel;uint16 value", in order.
std::vector<std::string> SimSignatureTypes(std::string_view signature);

// Values to packet text by the signature's types. False when a value does not
// fit its type or a type is unknown.
bool SimEncode(std::string_view signature, const std::vector<SimValue>& values, std::string* hex);

// Packet text to values; false when the text is too short or not hexadecimal.
bool SimDecode(std::string_view signature, std::string_view hex, std::vector<SimValue>* values);

}  // namespace podsim
