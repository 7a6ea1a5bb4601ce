// Sample blocks through the packet engine: binary frames of 360 raw bytes (60
// groups of three 16-bit samples) handed over as the connection's reader
// hands them over, parsed, queued and dispatched to a handler for id 11, all
// on this one thread (the engine's own thread sleeps). Next to it, memcpy of
// the same bytes in the same run. A unit streaming three channels at 2000 Hz
// needs 12,000 bytes of samples per second.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/io/AsyncIOEvent.h"
#include "core/pod/AsyncPod.h"
#include "core/pod/PodChecksum.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBlockBytes = 360;
constexpr int kBlocks = 4000;
constexpr size_t kChunk = 65535;  // the most the reader takes per pass

std::string BlockFrame(int index) {
  std::string raw(kBlockBytes, '\0');
  for (int k = 0; k < kBlockBytes; ++k) raw[static_cast<size_t>(k)] = static_cast<char>((index * 31 + k * 7) & 0xFF);
  char header[16];
  std::snprintf(header, sizeof header,
                "\x02"
                "000B%04X\x03",
                kBlockBytes);
  char checksum[3];
  std::snprintf(checksum, sizeof checksum, "%02X", PodChecksum(raw.data(), kBlockBytes));
  return header + raw + checksum + "\x03";
}

struct Sink {
  uint64_t blocks = 0;
  uint64_t bytes = 0;
  uint32_t sum = 0;
  static void OnBlock(PodEvent* event) {
    auto* self = static_cast<Sink*>(event->GetContext());
    const PodPacket* p = event->packet;
    ++self->blocks;
    self->bytes += p->length;
    // Reads every sample, as the unit's handler does.
    for (int k = 0; k + 1 < p->length; k += 2)
      self->sum += static_cast<uint16_t>(static_cast<uint8_t>(p->text[k]) | static_cast<uint8_t>(p->text[k + 1]) << 8);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const double seconds = quick ? 0.3 : 5.0;

  std::string stream;
  for (int i = 0; i < kBlocks; ++i) stream += BlockFrame(i);

  AsyncPod engine;
  engine.pollInterval = 1000000;  // the engine thread stays asleep: cycles run here
  Sink sink;
  engine.RegisterCallback(kPodBinaryId, &Sink::OnBlock, &sink);
  AsyncIOEvent event;
  event.SetKind(AsyncIOEvent::kData);

  uint64_t frameBytes = 0;
  const auto start = Clock::now();
  double elapsed = 0;
  do {
    for (size_t at = 0; at < stream.size(); at += kChunk) {
      const size_t n = std::min(kChunk, stream.size() - at);
      event.SetData(reinterpret_cast<const uint8_t*>(stream.data() + at), static_cast<int>(n));
      engine.OnAsyncIOEvent(&event);
      engine.RunCycle();
    }
    frameBytes += stream.size();
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < seconds);
  engine.RunCycle();

  if (sink.blocks * static_cast<uint64_t>(kBlockBytes) != sink.bytes ||
      sink.blocks != frameBytes / stream.size() * kBlocks) {
    std::fprintf(stderr, "pod bench: %llu blocks dispatched, %llu expected\n",
                 static_cast<unsigned long long>(sink.blocks),
                 static_cast<unsigned long long>(frameBytes / stream.size() * kBlocks));
    return 1;
  }

  // memcpy of the same bytes, in the same chunks.
  std::vector<char> target(kChunk);
  uint64_t copied = 0;
  const auto copyStart = Clock::now();
  double copyElapsed = 0;
  do {
    for (size_t at = 0; at < stream.size(); at += kChunk) {
      const size_t n = std::min(kChunk, stream.size() - at);
      std::memcpy(target.data(), stream.data() + at, n);
      asm volatile("" : : "r"(target.data()) : "memory");
    }
    copied += stream.size();
    copyElapsed = std::chrono::duration<double>(Clock::now() - copyStart).count();
  } while (copyElapsed < seconds / 5);

  const double mb = 1e6;
  std::printf("pod_parse_dispatch_raw: %.1f MB/s\n", static_cast<double>(sink.bytes) / elapsed / mb);
  std::printf("pod_parse_dispatch_frames: %.1f MB/s\n", static_cast<double>(frameBytes) / elapsed / mb);
  std::printf("pod_parse_dispatch_blocks: %.0f blocks/s\n", static_cast<double>(sink.blocks) / elapsed);
  std::printf("pod_memcpy_same_bytes: %.1f MB/s\n", static_cast<double>(copied) / copyElapsed / mb);
  std::printf("pod_realtime_factor: %.0f x\n", static_cast<double>(sink.bytes) / elapsed / 12000.0);
  std::printf("pod_sample_sum: %u units\n", sink.sum);  // keeps the reads from being optimised away
  return 0;
}
