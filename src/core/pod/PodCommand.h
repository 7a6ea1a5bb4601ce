// One named, numbered and typed command of a pod's command table.
//
// The arguments and the reply fields are core variables declared by signature
// texts ("uint8 channel;uint16 value"). The command turns its argument values
// into a packet's hexadecimal text and a reply packet's text back into its
// reply values. A command has no lock: whoever fills, sends and decodes a
// registered command holds its registry's lock for the whole exchange.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/pod/PodPacket.h"
#include "core/variables/CoreVariableSet.h"

class PodCommand {
 public:
  // Parses the argument signature, then the reply signature. A type name the
  // registry does not know leaves the command invalid (see IsValid).
  PodCommand(const std::string& name, uint16_t id, std::string_view argumentSignature = {},
             std::string_view replySignature = {}, int extraTimeoutMs = 0);
  // Copies are deep: each copy owns its own values.
  PodCommand(const PodCommand& other) = default;
  PodCommand& operator=(const PodCommand& other) = default;

  const std::string& GetName() const { return name_; }
  uint16_t GetId() const { return id_; }
  int GetExtraTimeout() const { return extraTimeoutMs_; }
  // False when a signature named a type that does not exist: such a command
  // neither encodes nor decodes.
  bool IsValid() const { return valid_; }

  CoreVariableSet& GetArguments() { return arguments_; }
  const CoreVariableSet& GetArguments() const { return arguments_; }
  CoreVariableSet& GetReplyFields() { return replyFields_; }
  const CoreVariableSet& GetReplyFields() const { return replyFields_; }

  // Append one variable of a registered type; false (and the command becomes
  // invalid) for a type name that is not registered.
  bool AddArgument(const std::string& name, const std::string& typeName);
  bool AddReplyField(const std::string& name, const std::string& typeName);
  void ParseArgumentSignature(std::string_view signature);
  void ParseReplySignature(std::string_view signature);

  // Sets the argument of that name (exact, case-sensitive) from the caller's
  // value: the type's size of bytes; for a "string" a char_buffer_t whose
  // text is copied. False for an unknown name or a null value.
  bool SetArgument(const std::string& name, const void* value);
  // Sets a "string" argument from bytes; false when it is not a string
  // argument or longer than 255 bytes.
  bool SetArgumentText(const std::string& name, std::string_view text);

  // Builds a packet to send: this command's id, the argument encodings in
  // order, their length and checksum. False (and a packet without id and
  // text) when the command is invalid, a string is longer than 255 bytes or
  // the text would exceed what the writer sends.
  bool EncodeArguments(PodPacket* packet) const;

  // Stores a received packet's text into the reply fields, reading no further
  // than its length, and restamps the packet: this command's id, the length
  // used and its checksum. False when the text is shorter than the fields
  // need (the fields not reached keep their values) or the command is invalid.
  bool DecodeReply(PodPacket* packet);

  // One variable to text, appended at out[0..room): the characters written,
  // or -1. And back: the characters used, or -1 for a short text.
  static int EncodeValue(const CoreVariable& variable, char* out, int room);
  static int DecodeValue(CoreVariable& variable, const char* text, int available);

 private:
  bool AddVariable(CoreVariableSet& set, const std::string& name, const std::string& typeName);

  std::string name_;
  uint16_t id_;
  int extraTimeoutMs_;
  bool valid_ = true;
  CoreVariableSet arguments_;
  CoreVariableSet replyFields_;
};
