// The value codec of pod commands: typed values to packet text and back.
//
// Numbers travel most significant byte first, two uppercase hexadecimal
// digits per byte; floats as their IEEE-754 bit patterns; strings as a
// two-digit length followed by their bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class PodValueType {
  Unknown,  // a type name the registry does not know
  Void,
  Bool,
  UInt8,
  SInt8,
  UInt16,
  SInt16,
  UInt32,
  SInt32,
  Float,
  Double,
  String,
  Pointer,  // "void *": native size in memory, 4 bytes on the wire
};

// The type of a registered type name ("uint16", "void *", ...).
PodValueType PodValueTypeFromName(std::string_view name);

// Bytes a value of this type takes on the wire (a string: its length byte only).
int PodWireWidth(PodValueType type);

// Bytes of a value's storage in memory (not meaningful for String and Unknown).
int PodStorageSize(PodValueType type);

// Longest string a value carries: its length has two digits.
constexpr size_t kPodMaxStringLength = 255;

// Appends the encoding of the value held at storage (native layout, the
// type's storage size) to out[0..room). Returns the characters written, or -1
// when they do not fit or the type cannot be encoded.
int EncodePodNumber(PodValueType type, const void* storage, char* out, int room);

// Appends a string's encoding. -1 when it is longer than 255 bytes or does not fit.
int EncodePodString(std::string_view bytes, char* out, int room);

// Reads one value from text[0..available) into storage. Returns the
// characters used, or -1 when the text is too short for it (storage is then
// left unchanged). A bool stores 1 for every byte but 0.
int DecodePodNumber(PodValueType type, const char* text, int available, void* storage);

// Reads one string. -1 when the text is shorter than its length says.
int DecodePodString(const char* text, int available, std::string* bytes);
