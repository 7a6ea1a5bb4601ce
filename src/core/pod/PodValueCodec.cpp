/*
 * Converts typed pod values to and from packet text. PodValueTypeFromName maps a signature type
 * name to a PodValueType, and PodWireWidth and PodStorageSize give its size on the wire and in
 * memory. The Encode and Decode functions move values between native storage and hexadecimal
 * digits, each returning the characters it used or -1. Every number goes through one 64-bit
 * integer loaded or stored at the storage size, so one path serves every width and signedness.
 */
#include "core/pod/PodValueCodec.h"

#include <cstring>

#include "core/pod/PodChecksum.h"

namespace {

struct TypeName {
  const char* name;
  PodValueType type;
};

// Looked up by exact, case-sensitive match; any name not listed, including "void *" spaced
// differently, gives Unknown.
constexpr TypeName kTypeNames[] = {
    {"void", PodValueType::Void},     {"bool", PodValueType::Bool},     {"uint8", PodValueType::UInt8},
    {"sint8", PodValueType::SInt8},   {"uint16", PodValueType::UInt16}, {"sint16", PodValueType::SInt16},
    {"uint32", PodValueType::UInt32}, {"sint32", PodValueType::SInt32}, {"float", PodValueType::Float},
    {"double", PodValueType::Double}, {"string", PodValueType::String}, {"void *", PodValueType::Pointer},
};

template <typename U>
uint64_t Load(const void* storage) {
  U v;
  std::memcpy(&v, storage, sizeof v);
  return v;
}

template <typename U>
void Store(uint64_t bits, void* storage) {
  auto v = static_cast<U>(bits);
  std::memcpy(storage, &v, sizeof v);
}

// The value held at storage (native layout and size) as an unsigned number.
uint64_t LoadBits(int size, const void* storage) {
  // Sizes other than 1, 2, 4 or 8 give 0; reading through memcpy needs no alignment of storage.
  switch (size) {
    case 1: return Load<uint8_t>(storage);
    case 2: return Load<uint16_t>(storage);
    case 4: return Load<uint32_t>(storage);
    case 8: return Load<uint64_t>(storage);
    default: return 0;
  }
}

// Keeps only the low size bytes of bits; any other size writes nothing.
void StoreBits(int size, uint64_t bits, void* storage) {
  switch (size) {
    case 1: Store<uint8_t>(bits, storage); break;
    case 2: Store<uint16_t>(bits, storage); break;
    case 4: Store<uint32_t>(bits, storage); break;
    case 8: Store<uint64_t>(bits, storage); break;
    default: break;
  }
}

}  // namespace

PodValueType PodValueTypeFromName(std::string_view name) {
  for (const auto& entry : kTypeNames)
    if (name == entry.name) return entry.type;
  return PodValueType::Unknown;
}

int PodWireWidth(PodValueType type) {
  switch (type) {
    case PodValueType::Bool:
    case PodValueType::UInt8:
    case PodValueType::SInt8:
    case PodValueType::String: return 1;
    case PodValueType::UInt16:
    case PodValueType::SInt16: return 2;
    case PodValueType::UInt32:
    case PodValueType::SInt32:
    case PodValueType::Float:
    case PodValueType::Pointer: return 4;
    case PodValueType::Double: return 8;
    default: return 0;
  }
}

int PodStorageSize(PodValueType type) {
  // Only a pointer differs from its wire width: on a 64-bit build it takes 8 bytes in memory but 4
  // on the wire.
  return type == PodValueType::Pointer ? static_cast<int>(sizeof(void*)) : PodWireWidth(type);
}

int EncodePodNumber(PodValueType type, const void* storage, char* out, int room) {
  if (type == PodValueType::Void) return 0;
  if (type == PodValueType::Unknown || type == PodValueType::String || !storage) return -1;
  const int digits = PodWireWidth(type) * 2;
  if (digits > room) return -1;
  // A pointer is kept at its native size but travels as its low 32 bits.
  uint64_t bits = LoadBits(PodStorageSize(type), storage);
  // Matters where storage is wider than the wire, as for a 64-bit pointer; a Double's 16 digits
  // skip it, since shifting by 64 bits is undefined.
  if (digits < 16) bits &= (uint64_t{1} << (4 * digits)) - 1;
  // Fills from the last digit back, so the most significant byte comes first: a UInt16 of 0x1234
  // writes "1234".
  for (int i = digits - 1; i >= 0; --i) {
    out[i] = "0123456789ABCDEF"[bits & 0xF];
    bits >>= 4;
  }
  return digits;
}

int EncodePodString(std::string_view bytes, char* out, int room) {
  if (bytes.size() > kPodMaxStringLength) return -1;
  // A 3-byte string takes 2 + 2 * 3 = 8 characters.
  const int digits = 2 + 2 * static_cast<int>(bytes.size());
  if (digits > room) return -1;
  PodWriteDigits(static_cast<uint32_t>(bytes.size()), 2, out);
  for (size_t i = 0; i < bytes.size(); ++i) PodWriteDigits(static_cast<uint8_t>(bytes[i]), 2, out + 2 + 2 * i);
  return digits;
}

int DecodePodNumber(PodValueType type, const char* text, int available, void* storage) {
  if (type == PodValueType::Void) return 0;
  if (type == PodValueType::Unknown || type == PodValueType::String || !storage) return -1;
  const int digits = PodWireWidth(type) * 2;
  // Checked before any digit is read, so on this failure storage is not touched.
  if (!text || available < digits) return -1;
  uint64_t bits = 0;
  for (int i = 0; i < digits; ++i)
    bits = (bits << 4) + static_cast<uint64_t>(static_cast<uint32_t>(PodDigitValue(text[i])));
  // The storage of a bool may hold only 0 or 1: any other byte means true.
  if (type == PodValueType::Bool) bits = bits != 0 ? 1 : 0;
  // Keeps the low bytes at the storage size: "FFFE" for a SInt16 stores the bit pattern of -2.
  StoreBits(PodStorageSize(type), bits, storage);
  return digits;
}

int DecodePodString(const char* text, int available, std::string* bytes) {
  if (!text || !bytes || available < 2) return -1;
  // The mask keeps n within 0..255, the range two digits can give.
  const int n = static_cast<int>(PodReadDigits(text, 2) & 0xFF);
  // A length of 3 needs 8 characters in all; with fewer, bytes is left unchanged.
  if (available < 2 + 2 * n) return -1;
  bytes->resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) (*bytes)[static_cast<size_t>(i)] = static_cast<char>(PodReadDigits(text + 2 + 2 * i, 2));
  return 2 + 2 * n;
}
