// Raw data packets of the wireless receiver decoded into samples of its
// eight data streams, on this one thread: two 5311 pods (transceivers A and
// B, three fast streams and a slow one each, three units a packet) and, in a
// second run, a 5466 pod and a BIO pod on each transceiver (one unit a
// packet), all through the receiver's packet handler with a
// listener on every data stream, as the application listens. The highest
// rate the RF pods take is 1000 samples per second (the 5311's rate list),
// so eight streams need at most 8,000 samples per second.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "devices/rf/p5463.h"
#include "podsim/EmulatedRfPod.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kNeeded = 8 * 1000.0;  // samples per second of eight streams at 1000 Hz

struct Counter : DataStreamListener {
  uint64_t samples = 0;
  double sum = 0;
  void OnDataStreamEvent(data_stream_event_t* event) override {
    if (event->change_kind != DATA_STREAM_DATA || !event->value) return;
    double value = 0;
    event->value->GetValue(&value);
    sum += value;
    ++samples;
  }
};

struct Pod {
  podsim::EmulatedRfPod pod;
  char transceiver;
};

// Packets of 256 consecutive sequence numbers for each pod, interleaved.
std::vector<PodPacket> Packets(const std::vector<Pod>& pods, int unitsPerPacket) {
  std::vector<PodPacket> packets;
  for (int seq = 0; seq < 256; ++seq) {
    for (const Pod& p : pods) {
      const uint64_t first =
          static_cast<uint64_t>(seq) * static_cast<uint64_t>(unitsPerPacket * p.pod.SamplesPerUnit());
      const std::string raw = p.pod.Packet(p.transceiver, static_cast<uint8_t>(seq), first, unitsPerPacket);
      PodPacket packet;
      packet.id = kPodBinaryId;
      std::memcpy(packet.text, raw.data(), raw.size());
      packet.length = static_cast<uint16_t>(raw.size());
      packets.push_back(packet);
    }
  }
  return packets;
}

podsim::EmulatedRfPod RfPod(uint16_t type, uint16_t id, bool channel2 = false) {
  podsim::EmulatedRfPod pod;
  pod.deviceType = type;
  pod.id = id;
  pod.channel2 = channel2;
  return pod;
}

// Decodes the packets over and over for `seconds`; samples per second.
double Run(p5463& receiver, const std::vector<PodPacket>& packets, double seconds, Counter& counter) {
  const uint64_t before = counter.samples;
  const auto start = Clock::now();
  double elapsed = 0;
  do {
    for (const PodPacket& packet : packets) receiver.OnPacket(packet);
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < seconds);
  return static_cast<double>(counter.samples - before) / elapsed;
}

void Assign(p5463& receiver, int stream, const rf_stream_config_t& preset, uint16_t type, uint16_t id) {
  rf_stream_config_t c = preset;
  c.device_type = type;
  c.pod_id = id;
  receiver.ApplyStreamConfig(stream, c);
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const double seconds = quick ? 0.3 : 5.0;

  const PodDevicePtr<p5463> receiverOwner = MakePodDevice<p5463>(17);
  p5463& receiver = *receiverOwner;
  Counter counter;
  receiver.AddListener(&counter, "ALL");

  // Two 5311 pods on the two transceivers' four streams each.
  for (int s = 0; s < 4; ++s) {
    Assign(receiver, s, s < 3 ? rf_channel_eeg2() : rf_channel_bio(), 23, 1);
    Assign(receiver, 4 + s, s < 3 ? rf_channel_eeg2() : rf_channel_bio(), 24, 2);
  }
  const std::vector<PodPacket> pods5311 = Packets({{RfPod(23, 1), 'A'}, {RfPod(24, 2), 'B'}}, 3);
  const double rate5311 = Run(receiver, pods5311, seconds, counter);

  // A 5466 pod on each transceiver's first three streams, a BIO pod on its fourth.
  for (int tr = 0; tr < 2; ++tr) {
    const auto fast = static_cast<uint16_t>(tr ? 29 : 28);
    const auto bio = static_cast<uint16_t>(tr ? 21 : 19);
    for (int s = 0; s < 3; ++s) Assign(receiver, 4 * tr + s, rf_channel_eeg2(), fast, static_cast<uint16_t>(10 + tr));
    Assign(receiver, 4 * tr + 3, rf_channel_bio_5462(), bio, static_cast<uint16_t>(20 + tr));
  }
  const std::vector<PodPacket> mixed =
      Packets({{RfPod(28, 10), 'A'}, {RfPod(29, 11), 'B'}, {RfPod(19, 20), 'A'}, {RfPod(21, 21), 'B'}}, 1);
  const double rateMixed = Run(receiver, mixed, seconds / 2, counter);

  std::printf("rf_decode_5311_samples: %.0f samples/s\n", rate5311);
  std::printf("rf_decode_5311_realtime_factor: %.0f x\n", rate5311 / kNeeded);
  std::printf("rf_decode_mixed_samples: %.0f samples/s\n", rateMixed);
  std::printf("rf_decode_mixed_realtime_factor: %.0f x\n", rateMixed / kNeeded);
  std::printf("rf_decode_value_sum: %.3g sum\n", counter.sum);  // keeps the reads from being optimised away
  receiver.RemoveListener(&counter);
  if (rate5311 < 100 * kNeeded) {
    std::fprintf(stderr, "rf bench: below 100 times the data rate of eight streams at 1000 Hz\n");
    return quick ? 0 : 1;
  }
  return 0;
}
