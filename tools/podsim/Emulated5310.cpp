/*
 * Emulates a 5310 pod with a command table, the shared base commands followed by its own. The
 * constructor registers a responder for each of its own commands. Every responder reads or changes
 * one shared State under that state's mutex, and refuses by returning false. A block generator
 * streams numbered blocks that repeat the current sample codes. The public methods let tests read
 * the settings, inject offsets, frames and TTL events, or silence, unplug and replug the link.
 */
#include "podsim/Emulated5310.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>

#include "podsim/EmulatedPodPeer.h"
#include "podsim/LockedResponder.h"
#include "podsim/SimCommands.h"

namespace podsim {

namespace emulation = jex::ftdi::emulation;

namespace {

using Args = std::vector<SimValue>;

SimValue U8(int64_t v) { return SimValue::Int("uint8", v); }
SimValue U16(int64_t v) { return SimValue::Int("uint16", v); }
// The low 16 bits are reinterpreted as signed: a stored 65535 reads back as −1.
SimValue S16(int64_t v) { return SimValue::Int("sint16", static_cast<int16_t>(static_cast<uint16_t>(v))); }

// Little-endian, low byte first: −2 becomes 0xFE, 0xFF.
void PutInt16(std::string& raw, int16_t value) {
  const auto u = static_cast<uint16_t>(value);
  raw.push_back(static_cast<char>(u & 0xFF));
  raw.push_back(static_cast<char>(u >> 8));
}

// SetSampleRate refuses any rate other than these five.
bool IsRate(int64_t rate) { return rate == 125 || rate == 250 || rate == 500 || rate == 1000 || rate == 2000; }

}  // namespace

// The emulator and the block generator share this state through shared_ptr, so the streaming
// worker keeps it alive.
struct Emulated5310::State {
  // Frames of one streamed block: rate / 50.
  size_t FramesPerBlock() const { return std::max<size_t>(1, sampleRate / (1000 / kBlockMilliseconds)); }

  // The caller must hold mutex, because a numbered block advances sequence. A numbered block opens
  // with the 16-bit sequence, low byte first, which wraps from 65535 to 0. Then come the frames,
  // each as four channels of two bytes. At 500 Hz, that gives 10 frames and 2 + 80 bytes.
  std::string Block(const std::vector<std::array<int16_t, 4>>& frames, bool numbered) {
    std::string raw;
    if (numbered) {
      raw.push_back(static_cast<char>(sequence & 0xFF));
      raw.push_back(static_cast<char>(sequence >> 8));
      ++sequence;
    }
    for (const auto& frame : frames)
      for (int16_t code : frame) PutInt16(raw, code);
    return raw;
  }

  std::string NextStreamBlock() {  // on the pod's worker
    std::lock_guard<std::mutex> lock(mutex);
    // Every frame of the block is a copy of codes.
    return Block(std::vector<std::array<int16_t, 4>>(FramesPerBlock(), codes), true);
  }

  mutable std::mutex mutex;  // no guard annotations: see LockedResponder.h
  // This is what GetADC replies, and SetIdentification sets it.
  uint16_t identification = 250;
  uint16_t sampleRate = 500;
  std::array<Channel, 4> channels{};
  Ttl ttl;
  uint8_t ground = 0;
  uint8_t cycle = 0;
  uint16_t dac = 0;  // "SetDAC", all channels at once
  uint8_t ext1 = 0, ext2 = 0;
  // Indexed 4 * channel + type. MeasureOffsets copies measured into offsets.
  std::array<int16_t, 16> offsets{};
  std::array<int16_t, 16> measured{};
  // These are the sample codes streamed until SetSampleCodes replaces them.
  std::array<int16_t, 4> codes{1000, -1000, 500, 2000};
  uint16_t sequence = 0;
};

std::vector<SimCommand> Emulated5310::CommandTable() {
  std::vector<SimCommand> table = SimCurrentBaseCommands();
  std::string offsetFields;
  // Sixteen sint16 fields in channel-major order, ch0_type0 to ch3_type3, matching the 4 * channel
  // + type index of offsets.
  for (int c = 0; c < 4; ++c)
    for (int t = 0; t < 4; ++t)
      offsetFields += (offsetFields.empty() ? "" : ";") + std::string("sint16 ch") + std::to_string(c) + "_type" +
                      std::to_string(t);
  // Each entry gives the name, the command number, the argument fields and the reply fields, with
  // fields separated by semicolons.
  const std::vector<SimCommand> own = {
      {"GetSampleRate", 100, "", "uint16 rate"},
      {"SetSampleRate", 101, "uint16 rate", ""},
      {"GetHighPass", 102, "uint8 channel", "uint8 high_pass"},
      {"SetHighPass", 103, "uint8 channel;uint8 high_pass", ""},
      {"GetLowPass", 104, "uint8 channel", "uint32 low_pass"},
      {"SetLowPass", 105, "uint8 channel;uint32 low_pass", ""},
      {"GetDCType", 106, "uint8 channel", "uint8 dc_type"},
      {"SetDCType", 107, "uint8 channel;uint8 dc_type", ""},
      {"GetGain", 108, "uint8 channel", "uint8 gain"},
      {"SetGain", 109, "uint8 channel;uint8 gain", ""},
      {"GetDAC", 110, "", "sint16 dac"},
      {"SetDAC", 111, "sint16 dac", ""},
      {"GetDAC_CH", 112, "uint8 channel", "sint16 dac"},
      {"SetDAC_CH", 113, "uint8 channel;sint16 dac", ""},
      {"GetADC", 114, "", "uint16 adc"},
      {"MeasureOffsets", 115, "", offsetFields},
      {"GetOffsets", 116, "", offsetFields},
      {"GetOffset", 117, "uint8 channel;uint8 type", "uint16 offset"},
      {"SetGroundControl", 118, "uint8 gnd", ""},
      {"GetGroundControl", 119, "", "uint8 gnd"},
      {"SetDAC_AC", 120, "uint8 channel;uint8 freq;uint8 amp", "uint8 freq;uint8 amp"},
      {"EnableDAC_AC", 121, "uint8 channel;uint8 enable", "uint8 enable"},
      {"GetDAC_AC", 122, "uint8 channel", "uint8 freq;uint8 amp"},
      {"GetEnableDAC_AC", 123, "uint8 channel", "uint8 enable"},
      {"SetTTLOut", 124, "uint8 ttl", ""},
      {"GetTTLOut", 125, "", "uint8 ttl"},
      {"GetTTLIn", 126, "", "uint8 ttl"},
      {"EnableTTLEvents", 127, "uint8 enable", ""},
      {"TTL1Report", 128, "", "uint8 ttl"},
      {"ResetADC", 131, "", ""},
      {"CycleEnable", 132, "uint8 enable", ""},
      {"TTL2Report", 133, "", "uint8 ttl"},
      {"EnableTTLEvents2", 134, "uint8 enable", ""},
      {"GetTTLIn2", 135, "", "uint8 ttl"},
      {"SetEXT1", 136, "uint8 ext1", ""},
      {"GetEXT1", 137, "", "uint8 ext1"},
      {"SetEXT2", 138, "uint8 ext2", ""},
      {"GetEXT2", 139, "", "uint8 ext2"},
      {"SetMuxChannels", 140, "uint8 channel;uint8 mux_number;uint8 dwell_time", ""},
      {"EnableMuxChannels", 141, "uint8 enable", ""},
      {"SetTTL1", 142, "uint8 ttl1", ""},
      {"GetTTL1", 143, "", "uint8 ttl1"},
      {"SetTTL2", 144, "uint8 ttl2", ""},
      {"GetTTL2", 145, "", "uint8 ttl2"},
      {"GetIOStatus", 146, "", "uint8 status"},
      {"SetTTL1DB", 147, "uint8 delay;uint8 rising", ""},
      {"GetTTL1DB", 148, "", "uint8 delay;uint8 rising"},
      {"SetTTL2DB", 149, "uint8 delay;uint8 rising", ""},
      {"GetTTL2DB", 150, "", "uint8 delay;uint8 rising"},
  };
  // The base commands stay first, and the pod's own commands are appended after them.
  table.insert(table.end(), own.begin(), own.end());
  return table;
}

Emulated5310::Emulated5310() : state_(std::make_shared<State>()), pod_(std::make_shared<EmulatedPod>(false)) {
  EmulatedPod* pod = pod_.get();  // the pod owns the responders, so it outlives them
  std::shared_ptr<State> state = state_;
  pod->AddCommands(CommandTable());
  SimIdentity identity;
  identity.deviceType = kDeviceType;
  identity.major = 1;
  identity.minor = 2;
  identity.build = 7;
  identity.sampleRate = 500;
  pod->SetIdentity(identity);
  // The generator ignores its argument. It holds the state itself, so it does not depend on this
  // object.
  pod->SetBlockGenerator([state](uint64_t) { return state->NextStreamBlock(); });
  // Streaming uses a fixed block period, and the block contents come from the generator above.
  pod->SetStreamBlock(0, std::chrono::milliseconds(kBlockMilliseconds));

  // Answers under the state's lock; no answer (a refusal) when `set` says no.
  auto respond = [&](const std::string& name, auto body) { RespondLocked(*pod, state, name, body); };
  // A per-channel setting: refused for a channel above 3 or a value above `max`.
  auto channelSetter = [&](const std::string& name, auto field, int64_t max) {
    respond(name, [field, max](State& s, const Args& a, Args&) {
      if (a[0].integer > 3 || a[1].integer > max) return false;
      using T = std::remove_reference_t<decltype(s.channels[0].*field)>;
      // The value is cast to the field's own type, for example uint8 for gain.
      s.channels[static_cast<size_t>(a[0].integer)].*field = static_cast<T>(a[1].integer);
      return true;
    });
  };
  auto channelGetter = [&](const std::string& name, auto field, const char* type) {
    // Refuses a channel above 3, and otherwise replies with the field under the given type name.
    respond(name, [field, type](State& s, const Args& a, Args& reply) {
      if (a[0].integer > 3) return false;
      reply.push_back(SimValue::Int(type, s.channels[static_cast<size_t>(a[0].integer)].*field));
      return true;
    });
  };
  auto setter = [&](const std::string& name, auto field) {
    // Has no range check; the argument is cast to the field's type.
    respond(name, [field](State& s, const Args& a, Args&) {
      s.*field = static_cast<std::remove_reference_t<decltype(s.*field)>>(a[0].integer);
      return true;
    });
  };
  auto getter = [&](const std::string& name, auto field, const char* type) {
    respond(name, [field, type](State& s, const Args&, Args& reply) {
      reply.push_back(SimValue::Int(type, s.*field));
      return true;
    });
  };

  // The comma operator pushes the reply and yields true. The getters below use the same form.
  respond("GetADC", [](State& s, const Args&, Args& r) { return r.push_back(U16(s.identification)), true; });
  respond("SetSampleRate", [](State& s, const Args& a, Args&) {
    if (!IsRate(a[0].integer)) return false;
    s.sampleRate = static_cast<uint16_t>(a[0].integer);
    return true;
  });
  respond("GetSampleRate", [](State& s, const Args&, Args& r) { return r.push_back(U16(s.sampleRate)), true; });
  // The limit of 3 keeps ReportReset's index offsets[4 * c + highPass] inside the 16 offsets.
  channelSetter("SetHighPass", &Channel::highPass, 3);
  channelGetter("GetHighPass", &Channel::highPass, "uint8");
  // UINT32_MAX puts no limit on the value, only on the channel.
  channelSetter("SetLowPass", &Channel::lowPass, UINT32_MAX);
  channelGetter("GetLowPass", &Channel::lowPass, "uint32");
  channelSetter("SetDCType", &Channel::dcType, 1);
  channelGetter("GetDCType", &Channel::dcType, "uint8");
  channelSetter("SetGain", &Channel::gain, 7);
  channelGetter("GetGain", &Channel::gain, "uint8");
  // The value is stored unsigned and read back signed through S16.
  respond("SetDAC_CH", [](State& s, const Args& a, Args&) {
    if (a[0].integer > 3) return false;
    s.channels[static_cast<size_t>(a[0].integer)].dac = static_cast<uint16_t>(a[1].integer);
    return true;
  });
  respond("GetDAC_CH", [](State& s, const Args& a, Args& r) {
    if (a[0].integer > 3) return false;
    r.push_back(S16(s.channels[static_cast<size_t>(a[0].integer)].dac));
    return true;
  });
  // Sets every channel's DAC and the common value that GetDAC replies with.
  respond("SetDAC", [](State& s, const Args& a, Args&) {
    s.dac = static_cast<uint16_t>(a[0].integer);
    for (Channel& c : s.channels) c.dac = s.dac;
    return true;
  });
  respond("GetDAC", [](State& s, const Args&, Args& r) { return r.push_back(S16(s.dac)), true; });
  respond("GetOffsets", [](State& s, const Args&, Args& r) {
    // The unsigned cast followed by S16 returns each offset with its sign intact.
    for (int16_t v : s.offsets) r.push_back(S16(static_cast<uint16_t>(v)));
    return true;
  });
  // Offsets change only here or through SetOffsets. Values given to SetMeasuredOffsets appear only
  // after this command.
  respond("MeasureOffsets", [](State& s, const Args&, Args& r) {
    s.offsets = s.measured;
    for (int16_t v : s.offsets) r.push_back(S16(static_cast<uint16_t>(v)));
    return true;
  });
  respond("GetOffset", [](State& s, const Args& a, Args& r) {
    if (a[0].integer > 3 || a[1].integer > 3) return false;
    // Channel 2, type 1 reads offsets[9]. The reply is unsigned, so −1 comes back as 65535.
    r.push_back(U16(static_cast<uint16_t>(s.offsets[static_cast<size_t>(4 * a[0].integer + a[1].integer)])));
    return true;
  });
  setter("SetGroundControl", &State::ground);
  getter("GetGroundControl", &State::ground, "uint8");
  // Stores the sine frequency and amplitude, and echoes both back as the reply.
  respond("SetDAC_AC", [](State& s, const Args& a, Args& r) {
    if (a[0].integer > 3) return false;
    Channel& c = s.channels[static_cast<size_t>(a[0].integer)];
    c.sineFrequency = static_cast<uint8_t>(a[1].integer);
    c.sineAmplitude = static_cast<uint8_t>(a[2].integer);
    r = {U8(c.sineFrequency), U8(c.sineAmplitude)};
    return true;
  });
  respond("GetDAC_AC", [](State& s, const Args& a, Args& r) {
    if (a[0].integer > 3) return false;
    const Channel& c = s.channels[static_cast<size_t>(a[0].integer)];
    r = {U8(c.sineFrequency), U8(c.sineAmplitude)};
    return true;
  });
  // Echoes back the enable value it stored.
  respond("EnableDAC_AC", [](State& s, const Args& a, Args& r) {
    if (a[0].integer > 3) return false;
    s.channels[static_cast<size_t>(a[0].integer)].sineEnabled = static_cast<uint8_t>(a[1].integer);
    r = {U8(a[1].integer)};
    return true;
  });
  channelGetter("GetEnableDAC_AC", &Channel::sineEnabled, "uint8");
  // No command reads this value back; only GetCycleEnable reports it.
  setter("CycleEnable", &State::cycle);
  setter("SetEXT1", &State::ext1);
  getter("GetEXT1", &State::ext1, "uint8");
  setter("SetEXT2", &State::ext2);
  getter("GetEXT2", &State::ext2, "uint8");

  // First generation TTL lines.
  respond("SetTTLOut",
          [](State& s, const Args& a, Args&) { return s.ttl.out = static_cast<uint8_t>(a[0].integer), true; });
  respond("GetTTLOut", [](State& s, const Args&, Args& r) { return r.push_back(U8(s.ttl.out)), true; });
  respond("GetTTLIn", [](State& s, const Args&, Args& r) { return r.push_back(U8(s.ttl.in)), true; });
  respond("GetTTLIn2", [](State& s, const Args&, Args& r) { return r.push_back(U8(s.ttl.level[1])), true; });
  respond("EnableTTLEvents",
          [](State& s, const Args& a, Args&) { return s.ttl.events = static_cast<uint8_t>(a[0].integer), true; });
  respond("EnableTTLEvents2",
          [](State& s, const Args& a, Args&) { return s.ttl.events2 = static_cast<uint8_t>(a[0].integer), true; });
  // Second generation: each line an input (mode 3) or an output at its level.
  for (size_t line = 0; line < 2; ++line) {
    // Gives the suffix "1" or "2" of the command names for this line.
    const std::string n = std::to_string(line + 1);
    respond("SetTTL" + n, [line](State& s, const Args& a, Args&) {
      // Accepts mode 0, 1 or 3. It refuses 2 and anything above 3.
      if (a[0].integer != 3 && a[0].integer > 1) return false;
      s.ttl.mode[line] = static_cast<uint8_t>(a[0].integer);
      return true;
    });
    respond("GetTTL" + n, [line](State& s, const Args&, Args& r) {
      // In mode 3 the reply is the line's input level. Otherwise it is the mode itself, 0 or 1.
      r.push_back(U8(s.ttl.mode[line] == 3 ? s.ttl.level[line] : s.ttl.mode[line]));
      return true;
    });
    respond("SetTTL" + n + "DB", [line](State& s, const Args& a, Args&) {
      // Both values are stored without a range check.
      s.ttl.delay[line] = static_cast<uint8_t>(a[0].integer);
      s.ttl.rising[line] = static_cast<uint8_t>(a[1].integer);
      return true;
    });
    respond("GetTTL" + n + "DB", [line](State& s, const Args&, Args& r) {
      r = {U8(s.ttl.delay[line]), U8(s.ttl.rising[line])};
      return true;
    });
  }
  respond("GetIOStatus", [](State& s, const Args&, Args& r) {
    int status = 0;
    if (s.ttl.mode[0] != 3) status |= 0x01;
    if (s.ttl.mode[1] != 3) status |= 0x02;
    if (s.ttl.events) status |= 0x10;
    if (s.ttl.events2) status |= 0x20;
    r.push_back(U8(status));
    return true;
  });
}

// Stops the pod's stream when the emulator is destroyed.
Emulated5310::~Emulated5310() { pod_->StopStreaming(); }

uint16_t Emulated5310::GetSampleRate() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->sampleRate;
}

Emulated5310::Channel Emulated5310::GetChannel(int channel) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // An out-of-range index is clamped rather than refused: −1 reads channel 0, and 9 reads channel
  // 3.
  return state_->channels[static_cast<size_t>(std::clamp(channel, 0, 3))];
}

Emulated5310::Ttl Emulated5310::GetTtl() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->ttl;
}

uint8_t Emulated5310::GetGroundControl() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->ground;
}

uint8_t Emulated5310::GetCycleEnable() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->cycle;
}

// Replaces the offsets that GetOffsets, GetOffset and ReportReset read, without any command being
// sent.
void Emulated5310::SetOffsets(const std::array<int16_t, 16>& offsets) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->offsets = offsets;
}

void Emulated5310::SetMeasuredOffsets(const std::array<int16_t, 16>& offsets) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->measured = offsets;
}

std::array<int16_t, 16> Emulated5310::GetOffsets() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->offsets;
}

void Emulated5310::SetIdentification(uint16_t adc) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->identification = adc;
}

// Every stream block generated after this call repeats these codes.
void Emulated5310::SetSampleCodes(const std::array<int16_t, 4>& codes) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->codes = codes;
}

// The next numbered block, streamed or sent, carries this number.
void Emulated5310::SetNextSequence(uint16_t sequence) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->sequence = sequence;
}

void Emulated5310::SendFrames(const std::vector<std::array<int16_t, 4>>& frames, bool numbered) {
  std::string raw;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // The block is built under the lock, which advances sequence when numbered, but it is sent
    // after the lock is released.
    raw = state_->Block(frames, numbered);
  }
  pod_->SendBinaryBlock(raw);
}

void Emulated5310::ReportReset(bool sequenceOnly) {
  pod_->StopStreaming();
  std::array<int16_t, 4> zeroed{};
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // For each channel, picks the offset of its current high-pass type; channel 2 at high pass 1
    // gives offsets[9].
    for (size_t c = 0; c < 4; ++c) zeroed[c] = state_->offsets[4 * c + state_->channels[c].highPass];
  }
  // With sequenceOnly, the frame list is empty, so the block holds no samples.
  SendFrames(sequenceOnly ? std::vector<std::array<int16_t, 4>>{} : std::vector<std::array<int16_t, 4>>{zeroed});
}

void Emulated5310::SetTtlInput(int line, uint8_t level) {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (line == 1) state_->ttl.in = level;
    state_->ttl.level[line == 1 ? 0 : 1] = level;
  }
  // The report goes out after the lock is released.
  pod_->SendPacket(line == 1 ? "TTL1Report" : "TTL2Report", {U8(level)});
}

void Emulated5310::SetSilent(bool silent) { pod_->SetSilent(silent); }
// Unplug drops the link and Replug restores it; between the two calls the host gets no answers.
void Emulated5310::Unplug() { pod_->DropLink(); }
void Emulated5310::Replug() { pod_->RestoreLink(); }

}  // namespace podsim
