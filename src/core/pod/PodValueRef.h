// One value of a command call, passed by address.
//
// A call names a command and then gives, in the order of the command's
// signature, the address of each argument value and then the address where
// each reply field is to be written. The address's C++ type says the value's
// type, and the call checks it against the signature at run time: a uint8
// field takes a uint8_t*, a "string" field a std::string*, a "void *" field
// a void**. Arguments may be given through const pointers; reply fields need
// writable ones.
#pragma once

#include <cstdint>
#include <string>

#include "core/pod/PodValueCodec.h"

class PodValueRef {
 public:
  PodValueRef(const bool* value) : PodValueRef(PodValueType::Bool, value) {}
  PodValueRef(bool* value) : PodValueRef(PodValueType::Bool, value, value) {}
  PodValueRef(const uint8_t* value) : PodValueRef(PodValueType::UInt8, value) {}
  PodValueRef(uint8_t* value) : PodValueRef(PodValueType::UInt8, value, value) {}
  PodValueRef(const int8_t* value) : PodValueRef(PodValueType::SInt8, value) {}
  PodValueRef(int8_t* value) : PodValueRef(PodValueType::SInt8, value, value) {}
  PodValueRef(const uint16_t* value) : PodValueRef(PodValueType::UInt16, value) {}
  PodValueRef(uint16_t* value) : PodValueRef(PodValueType::UInt16, value, value) {}
  PodValueRef(const int16_t* value) : PodValueRef(PodValueType::SInt16, value) {}
  PodValueRef(int16_t* value) : PodValueRef(PodValueType::SInt16, value, value) {}
  PodValueRef(const uint32_t* value) : PodValueRef(PodValueType::UInt32, value) {}
  PodValueRef(uint32_t* value) : PodValueRef(PodValueType::UInt32, value, value) {}
  PodValueRef(const int32_t* value) : PodValueRef(PodValueType::SInt32, value) {}
  PodValueRef(int32_t* value) : PodValueRef(PodValueType::SInt32, value, value) {}
  PodValueRef(const float* value) : PodValueRef(PodValueType::Float, value) {}
  PodValueRef(float* value) : PodValueRef(PodValueType::Float, value, value) {}
  PodValueRef(const double* value) : PodValueRef(PodValueType::Double, value) {}
  PodValueRef(double* value) : PodValueRef(PodValueType::Double, value, value) {}
  PodValueRef(void* const* value) : PodValueRef(PodValueType::Pointer, value) {}
  PodValueRef(void** value) : PodValueRef(PodValueType::Pointer, value, value) {}
  PodValueRef(const std::string* value) : PodValueRef(PodValueType::String, value) {}
  PodValueRef(std::string* value) : PodValueRef(PodValueType::String, value, value) {}

  PodValueType GetType() const { return type_; }
  // The value to send (for a String a std::string); null for a null address.
  const void* GetInput() const { return input_; }
  // Where a reply value goes; null when given through a const pointer.
  void* GetOutput() const { return output_; }

 private:
  PodValueRef(PodValueType type, const void* input, void* output = nullptr)
      : type_(type), input_(input), output_(output) {}

  PodValueType type_;
  const void* input_;
  void* output_;
};
