// Packets for the tests of this folder.
#pragma once

#include <cstring>
#include <string>

#include "core/pod/PodChecksum.h"
#include "core/pod/PodPacket.h"

namespace podtest {

// A text packet of that id and text, stamped with its send-side checksum.
inline PodPacket TextPacket(uint16_t id, const std::string& text = "") {
  PodPacket p;
  p.id = id;
  std::memcpy(p.text, text.data(), text.size());
  p.text[text.size()] = '\0';
  p.length = static_cast<uint16_t>(text.size());
  p.checksum = PodPacketChecksum(p);
  return p;
}

}  // namespace podtest
