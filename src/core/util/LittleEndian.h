// Numbers of the system's binary formats, which are little-endian: copied
// from and to their bytes as they are in memory on the machines it runs on.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "the file formats are little-endian; their numbers are copied as they are in memory");

template <class T>
T LoadLittleEndian(const uint8_t* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

template <class T>
void StoreLittleEndian(uint8_t* bytes, T value) {
  std::memcpy(bytes, &value, sizeof value);
}
