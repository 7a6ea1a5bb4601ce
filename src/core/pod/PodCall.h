// Typed command calls: the values a caller passes by address, checked
// against a command's signature, turned into the packet to send, and a reply
// packet turned back into the caller's values.
#pragma once

#include <span>

#include "core/pod/PodCommand.h"
#include "core/pod/PodPacket.h"
#include "core/pod/PodResult.h"
#include "core/pod/PodValueRef.h"

// True when `values` holds exactly one value of the right type per field of
// `fields`, each with an input address (or, for replies, an output address).
// A mismatch is kPodValueMismatch to callers: count, a type, a missing
// address, or a string longer than 255 bytes.
bool PodValuesFit(const CoreVariableSet& fields, std::span<const PodValueRef> values, bool forReply);

// The packet of the command with these argument values. The command's own
// argument variables are neither read nor changed, so any number of threads
// may encode with one command at once. False (packet without id or text) when
// the values do not fit or the text would be too long.
bool EncodePodCall(const PodCommand& command, std::span<const PodValueRef> arguments, PodPacket* packet);

// Writes the reply fields of `command` read from the packet's text to the
// outputs. Nothing is written unless every field could be read. The
// command's own reply variables are neither read nor changed.
bool DecodePodCallReply(const PodCommand& command, const PodPacket& packet, std::span<const PodValueRef> outputs);
