// Turning a packet into the bytes of its frame.
#pragma once

#include "core/pod/PodPacket.h"

// Formats the frame of a text packet into out (room for kPodFrameBufferSize
// characters): "%c%04X%s%02X%c" with the stored checksum, or in the legacy
// form "%c%02X%02X%s%02X%c" with the checksum of its own header and text.
// Returns the frame's length (length + 8), or -1 when the packet cannot be
// framed: a text longer than the writer's limit (or 255 in the legacy form),
// a NUL among its length characters, or a legacy id above 0xFF.
int FormatPodFrame(const PodPacket& packet, bool legacy, char* out);
