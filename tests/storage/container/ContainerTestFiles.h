// Small helpers of the container tests: whole files as bytes, patches at an
// offset, and a container with one inner file of known bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "storage/container/zvfs.h"
#include "support/FileBytes.h"

namespace container_test {

using jex::test::ReadFileBytes;
using jex::test::WriteFileBytes;

template <class T>
void PatchAt(std::string& bytes, size_t offset, T value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

template <class T>
T ValueAt(const std::string& bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// Byte i of the test pattern.
inline uint8_t PatternByte(int64_t i) { return static_cast<uint8_t>((i * 131 + i / 251) & 0xFF); }
std::vector<uint8_t> Pattern(int64_t n);

// Writes a container at path (payload P) holding one inner file per name,
// each filled with n bytes of the pattern. False (with a gtest failure) on error.
bool MakeContainer(const std::string& path, uint32_t payload, const std::vector<std::string>& names, int64_t n);

// The whole inner file read through a fresh handle; empty when it cannot be opened.
std::vector<uint8_t> ReadInner(zvfs_container_t* container, const char* name);

}  // namespace container_test
