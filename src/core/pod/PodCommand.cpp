/*
 * Turns a command's signature texts into typed argument and reply variables, and converts those
 * variables to and from a packet's hexadecimal text. The constructor parses both signatures
 * through AddVariable, which clears valid_ for an unknown type name or a name the set refuses;
 * nothing here sets it back, and both EncodeArguments and DecodeReply check it. EncodeArguments
 * appends each argument's encoding at a running offset and seals the packet. DecodeReply consumes
 * the text at a running offset, up to the packet's length, and restamps the packet. EncodeValue
 * and DecodeValue choose the string codec or the number codec by the variable's type name.
 */
#include "core/pod/PodCommand.h"

#include <cstring>

#include "core/pod/PodChecksum.h"
#include "core/pod/PodSignature.h"
#include "core/pod/PodValueCodec.h"

PodCommand::PodCommand(const std::string& name, uint16_t id, std::string_view argumentSignature,
                       std::string_view replySignature, int extraTimeoutMs)
    : name_(name), id_(id), extraTimeoutMs_(extraTimeoutMs) {
  ParseArgumentSignature(argumentSignature);
  ParseReplySignature(replySignature);
}

// Both failure cases clear valid_ for good, so one bad field makes the whole command refuse to
// encode and decode.
bool PodCommand::AddVariable(CoreVariableSet& set, const std::string& name, const std::string& typeName) {
  if (PodValueTypeFromName(typeName) == PodValueType::Unknown || !set.AddWithText(name, typeName, "")) {
    valid_ = false;
    return false;
  }
  return true;
}

bool PodCommand::AddArgument(const std::string& name, const std::string& typeName) {
  return AddVariable(arguments_, name, typeName);
}

bool PodCommand::AddReplyField(const std::string& name, const std::string& typeName) {
  return AddVariable(replyFields_, name, typeName);
}

// Parsing does not stop at a failed field: later fields are still added, but the command stays
// invalid.
void PodCommand::ParseArgumentSignature(std::string_view signature) {
  for (const auto& field : ParsePodSignature(signature)) AddArgument(field.name, field.type);
}

void PodCommand::ParseReplySignature(std::string_view signature) {
  for (const auto& field : ParsePodSignature(signature)) AddReplyField(field.name, field.type);
}

bool PodCommand::SetArgument(const std::string& name, const void* value) {
  if (!value) return false;
  return arguments_.SetValue(name, value);
}

bool PodCommand::SetArgumentText(const std::string& name, std::string_view text) {
  CoreVariable* variable = arguments_.Find(name);
  // Only a string argument is accepted, and the length limit is checked before any conversion, so
  // a refused text leaves the old value in place.
  if (!variable || variable->GetTypeId() != CORE_TYPE_STRING || text.size() > kPodMaxStringLength) return false;
  return variable->FromString(text);
}

int PodCommand::EncodeValue(const CoreVariable& variable, char* out, int room) {
  const PodValueType type = PodValueTypeFromName(variable.GetTypeName());
  if (type == PodValueType::String) {
    const auto* text = static_cast<const char_buffer_t*>(variable.GetData());
    if (!text) return -1;
    // A null data pointer encodes as an empty string, whatever the length field holds.
    std::string_view bytes =
        text->data ? std::string_view(text->data, static_cast<size_t>(text->length)) : std::string_view();
    return EncodePodString(bytes, out, room);
  }
  return EncodePodNumber(type, variable.GetData(), out, room);
}

int PodCommand::DecodeValue(CoreVariable& variable, const char* text, int available) {
  const PodValueType type = PodValueTypeFromName(variable.GetTypeName());
  if (type == PodValueType::String) {
    std::string bytes;
    int used = DecodePodString(text, available, &bytes);
    // The variable holds text: a NUL among the bytes ends it there.
    if (used >= 0) variable.FromString(std::string_view(bytes.c_str()));
    return used;
  }
  // Numbers are decoded straight into the variable's own storage.
  return DecodePodNumber(type, text, available, variable.GetData());
}

bool PodCommand::EncodeArguments(PodPacket* packet) const {
  if (!packet) return false;
  // The reset comes before the validity check, so an invalid command also leaves a packet with no
  // id and no text.
  packet->Reset(kPodNoPacketId);
  if (!valid_) return false;
  int used = 0;
  for (uint32_t i = 0; i < arguments_.GetCount(); ++i) {
    const CoreVariable* variable = arguments_.At(i);
    // The room shrinks by what is already used, so an encoding that would pass kPodMaxSendLength
    // returns -1 instead of writing further.
    int n = variable ? EncodeValue(*variable, packet->text + used, kPodMaxSendLength - used) : -1;
    if (n < 0) {
      // A failure discards the text already written, so no partial packet is left behind.
      packet->Reset(kPodNoPacketId);
      return false;
    }
    used += n;
  }
  SealPodPacket(packet, id_, used);
  return true;
}

bool PodCommand::DecodeReply(PodPacket* packet) {
  if (!packet) return false;
  // The packet's length field is clamped to the text buffer's size, so a length larger than the
  // buffer cannot send a read past it.
  const int available = packet->length < kPodPacketTextSize ? packet->length : kPodPacketTextSize;
  bool complete = valid_;
  int used = 0;
  // The loop stops at the first field that finds too little text; that field and the ones after it
  // keep their previous values.
  for (uint32_t i = 0; complete && i < replyFields_.GetCount(); ++i) {
    CoreVariable* variable = replyFields_.At(i);
    int n = variable ? DecodeValue(*variable, packet->text + used, available - used) : -1;
    if (n < 0)
      complete = false;
    else
      used += n;
  }
  // The packet is restamped even when decoding failed. Its length becomes the characters actually
  // consumed: for example, fields using 6 of 10 received characters leave a length of 6, and the
  // checksum is recomputed over the new id and length.
  packet->id = id_;
  packet->length = static_cast<uint16_t>(used);
  packet->checksum = PodPacketChecksum(*packet);
  return complete;
}
