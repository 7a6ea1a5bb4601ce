/*
 * Encodes and decodes the pods' ASCII framing. A text frame is STX; a header of the id as four hex
 * digits (legacy: two id digits and two digits of data length); the data as hex; a two-digit
 * checksum of everything after STX; and ETX. SimFrameReader cuts such frames out of an arbitrary
 * byte stream and queues the valid ones. SimEncode and SimDecode convert typed values to and from
 * the data's fixed-width upper-case hex, taking field order and widths from a signature.
 */
#include "podsim/SimWire.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace podsim {

namespace {

constexpr char kStx = '\x02';
constexpr char kEtx = '\x03';

// strchr also finds the string's terminator, so '\0' has to be excluded explicitly.
bool IsHex(char c) { return std::strchr("0123456789ABCDEF", c) != nullptr && c != '\0'; }

// Parses hexadecimal digits (upper case only); false for anything else.
bool ParseHex(std::string_view digits, uint64_t* value) {
  // More than 16 digits could not fit in 64 bits.
  if (digits.empty() || digits.size() > 16) return false;
  uint64_t v = 0;
  for (char c : digits) {
    if (!IsHex(c)) return false;
    v = v * 16 + static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'A' + 10);
  }
  *value = v;
  return true;
}

struct TypeInfo {
  const char* name;
  int bytes;
  bool isSigned;
  bool isReal;
};

// A field takes twice its byte width in hex digits.
const TypeInfo kTypes[] = {
    {"bool", 1, false, false},  {"uint8", 1, false, false},  {"sint8", 1, true, false},  {"uint16", 2, false, false},
    {"sint16", 2, true, false}, {"uint32", 4, false, false}, {"sint32", 4, true, false}, {"void *", 4, false, false},
    {"float", 4, false, true},  {"double", 8, false, true},
};

const TypeInfo* FindType(const std::string& name) {
  for (const auto& t : kTypes)
    if (name == t.name) return &t;
  return nullptr;
}

}  // namespace

// Pads to at least `digits` characters and keeps only the last `digits`, so wider values lose
// their high digits: SimHex(0x1AB, 2) is "AB".
std::string SimHex(uint64_t value, int digits) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*" PRIX64, digits, value);
  return std::string(buffer).substr(std::strlen(buffer) - static_cast<size_t>(digits));
}

// 255 minus the byte sum modulo 256. For "0002" the bytes sum to 194, giving 61, written "3D".
unsigned SimChecksum(std::string_view bytes) {
  unsigned sum = 0;
  for (unsigned char c : bytes) sum = (sum + c) % 256;
  return 255 - sum;
}

std::string SimTextFrame(unsigned id, std::string_view hexData, bool legacy) {
  // The legacy length counts hex characters of data, not bytes. A current Ping (id 2, no data) is
  // framed as STX "00023D" ETX.
  std::string header = legacy ? SimHex(id, 2) + SimHex(hexData.size(), 2) : SimHex(id, 4);
  std::string body = header + std::string(hexData);
  return std::string(1, kStx) + body + SimHex(SimChecksum(body), 2) + kEtx;
}

std::string SimBinaryFrame(std::string_view raw) {
  // The header carries id 0x0B and the raw size as four hex digits. The raw bytes follow the first
  // ETX unencoded, and the checksum covers only those bytes.
  return std::string(1, kStx) + "000B" + SimHex(raw.size(), 4) + kEtx + std::string(raw) + SimHex(SimChecksum(raw), 2) +
         kEtx;
}

void SimFrameReader::Feed(std::string_view bytes) {
  pending_.append(bytes);
  for (;;) {
    size_t stx = pending_.find(kStx);
    // With no STX nothing can start a frame, so everything buffered is dropped.
    if (stx == std::string::npos) {
      pending_.clear();
      return;
    }
    size_t etx = pending_.find(kEtx, stx);
    if (etx == std::string::npos) {
      // An incomplete frame keeps its STX onward for the next Feed.
      pending_.erase(0, stx);
      return;
    }
    // A later STX before the ETX starts the frame over.
    size_t restart = pending_.rfind(kStx, etx);
    std::string body = pending_.substr(restart + 1, etx - restart - 1);
    pending_.erase(0, etx + 1);

    uint64_t id = 0, length = 0, checksum = 0;
    const size_t headerSize = 4;
    // A body needs four header digits and two checksum digits, and the checksum covers everything
    // before it.
    bool ok = body.size() >= headerSize + 2 && ParseHex(body.substr(body.size() - 2), &checksum) &&
              checksum == SimChecksum(std::string_view(body).substr(0, body.size() - 2));
    if (ok) ok = ParseHex(body.substr(0, legacy_ ? 2 : 4), &id);
    // The legacy length has to equal the data's hex characters: the body size minus 4 header and 2
    // checksum characters.
    if (ok && legacy_) ok = ParseHex(body.substr(2, 2), &length) && length == body.size() - 6;
    if (!ok) {
      // Bad frames are counted and skipped, and later frames in the buffer still parse.
      ++badFrames_;
      continue;
    }
    ready_.push_back({static_cast<unsigned>(id), body.substr(headerSize, body.size() - headerSize - 2)});
  }
}

bool SimFrameReader::Next(SimPacket* packet) {
  // Once the queue is drained it is emptied, so it does not grow between Feed calls.
  if (nextReady_ >= ready_.size()) {
    ready_.clear();
    nextReady_ = 0;
    return false;
  }
  *packet = ready_[nextReady_++];
  return true;
}

std::vector<std::string> SimSignatureTypes(std::string_view signature) {
  // Words separated by runs of blanks or semicolons; every other word is a type.
  std::vector<std::string> words;
  std::string word;
  // The appended separator flushes the last word: "uint8 major;uint8 minor;uint16 build" yields
  // uint8, uint8, uint16.
  for (char c : std::string(signature) + ";") {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  std::vector<std::string> types;
  for (size_t i = 0; i < words.size(); i += 2) types.push_back(words[i]);
  return types;
}

bool SimEncode(std::string_view signature, const std::vector<SimValue>& values, std::string* hex) {
  std::vector<std::string> types = SimSignatureTypes(signature);
  if (types.size() != values.size()) return false;
  std::string out;
  for (size_t i = 0; i < types.size(); ++i) {
    const SimValue& v = values[i];
    // A void field consumes a value but writes nothing.
    if (types[i] == "void") continue;
    if (types[i] == "string") {
      // A string is a two-digit byte count followed by two hex digits per byte, so it holds at
      // most 255 bytes.
      if (v.text.size() > 255) return false;
      out += SimHex(v.text.size(), 2);
      for (unsigned char c : v.text) out += SimHex(c, 2);
      continue;
    }
    const TypeInfo* t = FindType(types[i]);
    if (!t) return false;
    uint64_t bits;
    // A float is narrowed from the double and its bit pattern written; a double's 8 bytes are
    // copied whole.
    if (t->isReal && t->bytes == 4) {
      float f = static_cast<float>(v.real);
      uint32_t b;
      std::memcpy(&b, &f, 4);
      bits = b;
    } else if (t->isReal) {
      std::memcpy(&bits, &v.real, 8);
    } else {
      bits = static_cast<uint64_t>(v.integer);
    }
    const int width = t->bytes * 2;
    // Integers are masked to the field width, so sint16 -1 writes "FFFF". The 64-bit case is
    // skipped because shifting by 64 is undefined.
    if (width < 16) bits &= (uint64_t{1} << (4 * width)) - 1;
    out += SimHex(bits, width);
  }
  *hex = out;
  return true;
}

bool SimDecode(std::string_view signature, std::string_view hex, std::vector<SimValue>* values) {
  values->clear();
  size_t at = 0;
  for (const std::string& type : SimSignatureTypes(signature)) {
    if (type == "void") {
      // Void yields a zero value without consuming any hex, matching SimEncode.
      values->push_back(SimValue::Int(type, 0));
      continue;
    }
    uint64_t bits = 0;
    if (type == "string") {
      // Each read checks the remaining length first, so truncated data fails instead of reading
      // past the end.
      if (at + 2 > hex.size() || !ParseHex(hex.substr(at, 2), &bits)) return false;
      at += 2;
      std::string text;
      for (uint64_t k = 0; k < bits; ++k, at += 2) {
        uint64_t c = 0;
        if (at + 2 > hex.size() || !ParseHex(hex.substr(at, 2), &c)) return false;
        text += static_cast<char>(c);
      }
      values->push_back(SimValue::Text(text));
      continue;
    }
    const TypeInfo* t = FindType(type);
    if (!t) return false;
    const size_t width = static_cast<size_t>(t->bytes) * 2;
    if (at + width > hex.size() || !ParseHex(hex.substr(at, width), &bits)) return false;
    at += width;
    SimValue v;
    v.type = type;
    if (t->isReal && t->bytes == 4) {
      uint32_t b = static_cast<uint32_t>(bits);
      float f;
      std::memcpy(&f, &b, 4);
      v.real = f;
    } else if (t->isReal) {
      std::memcpy(&v.real, &bits, 8);
    } else if (t->isSigned) {
      // Sign-extend from the type's width.
      const uint64_t sign = uint64_t{1} << (t->bytes * 8 - 1);
      // For sint16 the sign bit is 0x8000: "FFFF" gives (0xFFFF ^ 0x8000) - 0x8000, which wraps to
      // -1, while "7FFF" stays 0x7FFF.
      v.integer = static_cast<int64_t>((bits ^ sign) - sign);
    } else {
      v.integer = static_cast<int64_t>(bits);
    }
    values->push_back(v);
  }
  return true;
}

}  // namespace podsim
