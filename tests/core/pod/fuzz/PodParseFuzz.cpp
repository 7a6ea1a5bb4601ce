#include "core/pod/fuzz/PodParseFuzz.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/pod/PodChecksum.h"
#include "core/pod/PodPacketReceiver.h"

namespace {

void Require(bool rule) {
  if (!rule) std::abort();
}

// Every packet the parser lets through is one a device could have sent.
void CheckPacket(const PodPacket& p, bool legacy) {
  if (!legacy && p.id == kPodBinaryId) {
    Require(p.length <= kPodMaxBinarySize);
    Require(PodChecksum(p.text, p.length) == p.checksum);
    return;
  }
  Require(p.length <= kPodMaxReceivedText);
  Require(p.text[p.length] == '\0');
}

// One receiver per framing for the whole process: making one (its packet
// queue's slots) costs far more than parsing an input. Flushed, it parses as
// a new one does.
PodPacketReceiver& FlushedReceiver(bool legacy) {
  static PodPacketReceiver receivers[2];
  PodPacketReceiver& receiver = receivers[legacy ? 1 : 0];
  receiver.SetLegacyFraming(legacy);
  receiver.Flush();
  return receiver;
}

std::vector<std::string> Feed(const uint8_t* bytes, size_t size, bool legacy, const size_t* chunks, size_t chunkCount) {
  PodPacketReceiver& receiver = FlushedReceiver(legacy);
  std::vector<std::string> packets;
  size_t at = 0;
  for (size_t k = 0; at < size; ++k) {
    size_t n = chunks[k % chunkCount];
    if (n > size - at) n = size - at;
    receiver.Append(bytes + at, n);
    at += n;
    receiver.Parse();
    Require(receiver.UnparsedCount() <= PodPacketReceiver::kBufferLimit + n);
    PodPacket packet;
    while (receiver.Pop(&packet)) {
      CheckPacket(packet, legacy);
      packets.push_back(std::to_string(packet.id) + ":" + std::string(packet.text, packet.length));
    }
  }
  return packets;
}

}  // namespace

int FuzzPodParseInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const bool legacy = flags & 1;
  const uint8_t* bytes = data + 1;
  const size_t count = size - 1;

  const size_t whole[] = {count ? count : 1};
  const size_t small[] = {1 + static_cast<size_t>(flags >> 1) % 7, 3, 1, 11};
  std::vector<std::string> once = Feed(bytes, count, legacy, whole, 1);
  std::vector<std::string> chunked = Feed(bytes, count, legacy, small, 4);
  // The same bytes give the same packets however they arrive (below the
  // buffer's limit, which empties it whole).
  if (count <= PodPacketReceiver::kBufferLimit) Require(once == chunked);
  return 0;
}
