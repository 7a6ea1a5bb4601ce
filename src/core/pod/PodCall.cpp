/*
 * Converts between a caller's typed values and packet text for one command. PodValuesFit checks
 * the values against the command's argument or reply fields. EncodePodCall appends each argument's
 * encoding to the packet text and seals it with the command id. DecodePodCallReply parses the
 * reply fields in order and stages them, so outputs are written only after every field parsed.
 * Both read only the field types of the command, never its variables.
 */
#include "core/pod/PodCall.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/pod/PodChecksum.h"

namespace {

// A null field yields Unknown, so a value fits it only if the value's own type is Unknown too.
PodValueType FieldType(const CoreVariable* field) {
  return field ? PodValueTypeFromName(field->GetTypeName()) : PodValueType::Unknown;
}

}  // namespace

bool PodValuesFit(const CoreVariableSet& fields, std::span<const PodValueRef> values, bool forReply) {
  if (values.size() != fields.GetCount()) return false;
  for (uint32_t i = 0; i < fields.GetCount(); ++i) {
    const PodValueRef& value = values[i];
    if (value.GetType() != FieldType(fields.At(i))) return false;
    // Encoding reads through the input address and decoding writes through the output address, so
    // only the side in use must be non-null.
    if (forReply ? value.GetOutput() == nullptr : value.GetInput() == nullptr) return false;
  }
  return true;
}

bool EncodePodCall(const PodCommand& command, std::span<const PodValueRef> arguments, PodPacket* packet) {
  if (!packet) return false;
  // The packet is reset first, so every false return below leaves a packet with no id.
  packet->Reset(kPodNoPacketId);
  if (!command.IsValid() || !PodValuesFit(command.GetArguments(), arguments, false)) return false;
  int used = 0;
  for (const PodValueRef& value : arguments) {
    char* out = packet->text + used;
    // The room left shrinks by each value's width, and a negative count from an encoder ends the
    // call with the packet reset.
    const int room = kPodMaxSendLength - used;
    int n = value.GetType() == PodValueType::String
                ? EncodePodString(*static_cast<const std::string*>(value.GetInput()), out, room)
                : EncodePodNumber(value.GetType(), value.GetInput(), out, room);
    if (n < 0) {
      packet->Reset(kPodNoPacketId);
      return false;
    }
    used += n;
  }
  // SealPodPacket puts the terminator at text[used], stores the length and computes the checksum
  // over the id and the text.
  SealPodPacket(packet, command.GetId(), used);
  return true;
}

bool DecodePodCallReply(const PodCommand& command, const PodPacket& packet, std::span<const PodValueRef> outputs) {
  if (!command.IsValid() || !PodValuesFit(command.GetReplyFields(), outputs, true)) return false;
  // The stated length is clamped to the text buffer, so a corrupt length cannot make a decoder
  // read past it. Each decoder is given only the bytes left after the earlier fields.
  const int available = packet.length < kPodPacketTextSize ? packet.length : kPodPacketTextSize;
  // Read every field first, so that a short reply writes nothing.
  struct Decoded {
    alignas(8) unsigned char number[8];
    std::string text;
  };
  std::vector<Decoded> decoded(outputs.size());
  int used = 0;
  for (size_t i = 0; i < outputs.size(); ++i) {
    const PodValueType type = outputs[i].GetType();
    int n = type == PodValueType::String
                ? DecodePodString(packet.text + used, available - used, &decoded[i].text)
                : DecodePodNumber(type, packet.text + used, available - used, decoded[i].number);
    if (n < 0) return false;
    used += n;
  }
  for (size_t i = 0; i < outputs.size(); ++i) {
    const PodValueType type = outputs[i].GetType();
    if (type == PodValueType::String)
      *static_cast<std::string*>(outputs[i].GetOutput()) = std::move(decoded[i].text);
    else
      std::memcpy(outputs[i].GetOutput(), decoded[i].number, static_cast<size_t>(PodStorageSize(type)));
  }
  return true;
}
