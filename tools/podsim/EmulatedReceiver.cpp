/*
 * Emulates a radio receiver that relays to a set of emulated RF pods, all built on one EmulatedPod
 * that talks to the PC. The receiver's own commands and a relay layer are installed as responders
 * on that pod. The relay responders act on whichever RF pod ConnectRFPod last connected, and each
 * family's commands are swapped into the pod's table when the connected family changes.
 * Responders, setters and the worker share State behind its own mutex. A worker thread wakes every
 * tick, turns each pod's accrued units into data packets sent as binary blocks, and sends a
 * keep-alive about once a second while transmitting.
 */
#include "podsim/EmulatedReceiver.h"

#include <algorithm>
#include <cmath>

#include "podsim/EmulatedPodPeer.h"

namespace podsim {

namespace emulation = jex::ftdi::emulation;

namespace {

using Args = std::vector<SimValue>;
using Replies = std::vector<SimReply>;

// The worker's wake period. Units accrue from the real elapsed time, so the tick sets how bursty
// packets are, not how many are made.
constexpr auto kTick = std::chrono::milliseconds(10);
// A keep-alive goes out at most this often, and only while automatic transmission is on.
constexpr auto kKeepAlivePeriod = std::chrono::seconds(1);

SimValue U8(int64_t v) { return SimValue::Int("uint8", v); }

// NA receivers take band codes 0 and 8 with channels 0-45, EU ones 16 with 0-7.
bool ValidChannel(uint16_t receiverType, int64_t channel, int64_t band) {
  // Example: for receiver type 25, band 16 with channel 7 is valid, but channel 8 or band 0 is
  // not. Any other type accepts bands 0 and 8 with channels 0 to 45.
  if (receiverType == 25) return band == 16 && channel >= 0 && channel <= 7;
  return (band == 0 || band == 8) && channel >= 0 && channel <= 45;
}
SimValue U16(int64_t v) { return SimValue::Int("uint16", v); }

// The receiver's own commands, the keep-alive and the relay commands. The
// relay's register and frequency commands (0x1064, 0x1065, 0x106B, 0x106C)
// share their ids with the pod families' commands; nothing sends them, so
// the emulated receiver leaves them out and the ids to the connected family.
std::vector<SimCommand> ReceiverCommands() {
  // Each entry gives a name, an id, the request's argument fields and the reply's fields, with
  // fields separated by semicolons.
  return {
      {"SetTRCReg", 100, "uint8 tr;uint8 reg;uint8 value", ""},
      {"GetTRCReg", 101, "uint8 tr;uint8 reg", "uint8 value"},
      {"SaveTRCConfig", 102, "uint8 tr", ""},
      {"LoadTRCDefaults", 103, "uint8 tr", ""},
      {"ResetTRC", 104, "uint8 tr", ""},
      {"ResetLCD", 105, "", ""},
      {"SetFreq", 107, "uint8 tr;uint8 ch;uint8 band", ""},
      {"GetFreq", 108, "uint8 tr", "uint8 ch;uint8 band"},
      {"ConnectRFPod", 109, "", ""},
      {"DisconnectRFPod", 110, "", ""},
      {"GetStreamInfo", 111, "uint8 num", "uint16 devtype;uint16 id;uint8 type;uint16 sample_rate"},
      {"SetStreamInfo", 112, "uint8 num;uint16 devtype;uint16 id;uint8 type;uint16 sample_rate", ""},
      {"StreamChannelEnable", 113, "uint8 stream;uint8 enable", ""},
      {"LCD_Control", 114, "uint8 enable", ""},
      {"SetVrefAdjust", 115, "uint8 num;uint8 vref_adjust", ""},
      {"GetVrefAdjust", 116, "uint8 num", "uint8 vref_adjust"},
      {"ClearVrefAdjustFlag", 117, "", ""},
      {"KeepAlive", EmulatedReceiver::kKeepAliveId, "", ""},
      {"GetRSSIA", 119, "", "uint8 rssi"},
      {"GetRSSIB", 120, "", "uint8 rssi"},
      {"RFPod_ACK", 0x1000, "", ""},
      {"RFPod_NACK", 0x1001, "", ""},
      {"RFPod_Ping", 0x1002, "", ""},
      {"RFPod_Reset", 0x1003, "", ""},
      {"RFPod_Error", 0x1004, "", "uint16 error"},
      {"RFPod_Status", 0x1005, "", ""},
      {"RFPod_Stream", 0x1006, "uint8 enable", ""},
      {"RFPod_Boot", 0x1007, "", ""},
      {"RFPod_DevType", 0x1008, "", "uint16 type"},
      {"RFPod_GetId", 0x1009, "", "uint16 id"},
      {"RFPod_GetSampleRate", 0x100A, "", "uint16 sample_rate"},
      {"RFPod_Binary", 0x100B, "", "uint16 size"},
      {"RFPod_Firmware", 0x100C, "", "uint8 major;uint8 minor;uint16 build"},
      {"RFPod_SetId", 0x100D, "uint16 id", "uint16 id"},
  };
}

}  // namespace

// Everything the responders and the worker share. Responder lambdas hold it through a shared_ptr,
// so it lives as long as they do. Every field is read and written under mutex.
struct EmulatedReceiver::State {
  mutable std::mutex mutex;
  std::vector<EmulatedRfPod> pods;
  std::vector<double> owed;  // units each pod owes to automatic transmission
  // Index of the pod ConnectRFPod would connect, or -1 for none. AddRfPod sets it to 0 when the
  // first pod arrives.
  int inReach = -1;
  // Index of the pod the relay responders act on. It is -1 before any connect and after
  // DisconnectRFPod.
  int connected = -1;
  // The family whose commands are in the pod's table now. ConnectRFPod removes that family's
  // commands before it loads another.
  EmulatedRfPod::Family loadedFamily = EmulatedRfPod::Family::kNone;
  // Eight stream records, four per transceiver. MakePackets matches records 0-3 to transceiver A
  // and 4-7 to B.
  std::array<Stream, 8> streams{};
  std::array<Tuning, 2> tuning{};
  // Signal strengths that GetRSSIA and GetRSSIB report, one per transceiver.
  std::array<uint8_t, 2> strength{40, 40};
  // One table of 256 registers for each of the two transceivers. The TRC register responders index
  // it by transceiver and register.
  std::array<std::array<uint8_t, 256>, 2> trcRegisters{};
  bool lcd = true;
  bool autoTransmit = false;
  // Packet shaping and fault injection for MakePackets: units per packet, how many forwarded
  // packets to drop, and whether to hold back the next one.
  int unitsPerPacket = 1;
  int drop = 0;
  bool swap = false;
  // A packet held back by swap. It goes out right after the next forwarded packet.
  std::string held;
  // Count of packets a transceiver forwarded, including ones then dropped or held.
  uint64_t packets = 0;

  bool Valid(int pod) const { return pod >= 0 && pod < static_cast<int>(pods.size()); }
  // The connected pod, or null.
  EmulatedRfPod* Connected() { return Valid(connected) ? &pods[static_cast<size_t>(connected)] : nullptr; }
};

// Reports firmware 2.4.17 under the given device type. Both transceivers start on channel 0 of the
// type's first band. The worker starts last, once the state and the command table it uses are in
// place.
EmulatedReceiver::EmulatedReceiver(uint16_t deviceType)
    : deviceType_(deviceType), state_(std::make_shared<State>()), pod_(std::make_shared<EmulatedPod>(false)) {
  SimIdentity identity;
  identity.deviceType = deviceType;
  identity.major = 2;
  identity.minor = 4;
  identity.build = 17;
  pod_->SetIdentity(identity);
  // Type 25 starts on band 16 and every other type on band 0, the first bands ValidChannel accepts
  // for each.
  const uint8_t firstBand = deviceType == 25 ? 16 : 0;
  state_->tuning = {Tuning{0, firstBand}, Tuning{0, firstBand}};
  InstallCommands();
  InstallRelay();
  worker_ = std::thread(&EmulatedReceiver::Run, this);
}

EmulatedReceiver::~EmulatedReceiver() {
  {
    // stop_ is set under runMutex_, and the worker checks it under that lock, so the notify below
    // cannot slip in between the worker's check and its wait.
    std::lock_guard<std::mutex> lock(runMutex_);
    stop_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

bool EmulatedReceiver::IsValidChannel(uint8_t channel, uint8_t band) const {
  return ValidChannel(deviceType_, channel, band);
}

void EmulatedReceiver::InstallCommands() {
  EmulatedPod* pod = pod_.get();  // the pod owns the responders: it outlives them
  // Each responder captures the shared State by value, so the state outlives the receiver if the
  // pod keeps responders.
  std::shared_ptr<State> st = state_;
  pod->AddCommands(ReceiverCommands());
  // An answer of the named command with no values, used as a plain acknowledgement.
  auto ack = [](const std::string& name) { return Replies{{name, {}}}; };
  const uint16_t type = deviceType_;

  pod->SetResponder("SetTRCReg", [st, ack](const Args& a) {
    // A transceiver number above 1 gets no answer, which keeps the first index inside the
    // two-entry table.
    if (a[0].integer > 1) return Replies{};
    std::lock_guard<std::mutex> lock(st->mutex);
    st->trcRegisters[static_cast<size_t>(a[0].integer)][static_cast<size_t>(a[1].integer)] =
        static_cast<uint8_t>(a[2].integer);
    return ack("SetTRCReg");
  });
  pod->SetResponder("GetTRCReg", [st](const Args& a) {
    if (a[0].integer > 1) return Replies{};
    std::lock_guard<std::mutex> lock(st->mutex);
    return Replies{
        {"GetTRCReg", {U8(st->trcRegisters[static_cast<size_t>(a[0].integer)][static_cast<size_t>(a[1].integer)])}}};
  });
  pod->SetResponder("SetFreq", [st, ack, type](const Args& a) {
    // A channel outside the receiver's band, or a third transceiver: no answer.
    if (a[0].integer > 1 || !ValidChannel(type, a[1].integer, a[2].integer)) return Replies{};
    std::lock_guard<std::mutex> lock(st->mutex);
    // Example on a non-EU receiver: SetFreq 1, 45, 8 tunes transceiver B to channel 45 of band 8
    // and is acknowledged. SetFreq 1, 46, 8 gets no answer and changes nothing.
    st->tuning[static_cast<size_t>(a[0].integer)] = {static_cast<uint8_t>(a[1].integer),
                                                     static_cast<uint8_t>(a[2].integer)};
    return ack("SetFreq");
  });
  pod->SetResponder("GetFreq", [st](const Args& a) {
    if (a[0].integer > 1) return Replies{};
    std::lock_guard<std::mutex> lock(st->mutex);
    const Tuning t = st->tuning[static_cast<size_t>(a[0].integer)];
    return Replies{{"GetFreq", {U8(t.channel), U8(t.band)}}};
  });
  pod->SetResponder("GetStreamInfo", [st](const Args& a) {
    // A stream number above 7 gets no answer. The same check guards every per-stream command
    // below.
    if (a[0].integer > 7) return Replies{};
    std::lock_guard<std::mutex> lock(st->mutex);
    const Stream& s = st->streams[static_cast<size_t>(a[0].integer)];
    return Replies{{"GetStreamInfo", {U16(s.deviceType), U16(s.id), U8(s.type), U16(s.sampleRate)}}};
  });
  pod->SetResponder("SetStreamInfo", [st, ack](const Args& a) {
    if (a[0].integer > 7) return Replies{};
    std::lock_guard<std::mutex> lock(st->mutex);
    Stream& s = st->streams[static_cast<size_t>(a[0].integer)];
    s.deviceType = static_cast<uint16_t>(a[1].integer);
    s.id = static_cast<uint16_t>(a[2].integer);
    s.type = static_cast<uint8_t>(a[3].integer);
    s.sampleRate = static_cast<uint16_t>(a[4].integer);
    return ack("SetStreamInfo");
  });
  pod->SetResponder("StreamChannelEnable", [st, ack](const Args& a) {
    if (a[0].integer > 7) return Replies{};
    std::lock_guard<std::mutex> lock(st->mutex);
    st->streams[static_cast<size_t>(a[0].integer)].enabled = a[1].integer != 0;
    return ack("StreamChannelEnable");
  });
  pod->SetResponder("LCD_Control", [st, ack](const Args& a) {
    std::lock_guard<std::mutex> lock(st->mutex);
    st->lcd = a[0].integer != 0;
    return ack("LCD_Control");
  });
  pod->SetResponder("SetVrefAdjust", [st, ack](const Args& a) {
    if (a[0].integer > 7) return Replies{};
    std::lock_guard<std::mutex> lock(st->mutex);
    st->streams[static_cast<size_t>(a[0].integer)].vrefAdjust = static_cast<uint8_t>(a[1].integer);
    return ack("SetVrefAdjust");
  });
  pod->SetResponder("GetVrefAdjust", [st](const Args& a) {
    if (a[0].integer > 7) return Replies{};
    std::lock_guard<std::mutex> lock(st->mutex);
    return Replies{{"GetVrefAdjust", {U8(st->streams[static_cast<size_t>(a[0].integer)].vrefAdjust)}}};
  });
  // name[7] is the letter after "GetRSSI", so GetRSSIA reads strength 0 and GetRSSIB reads
  // strength 1. The loop variable points to a string literal, so capturing the pointer stays
  // valid.
  for (const char* name : {"GetRSSIA", "GetRSSIB"}) {
    const size_t tr = name[7] == 'A' ? 0 : 1;
    pod->SetResponder(name, [st, name, tr](const Args&) {
      std::lock_guard<std::mutex> lock(st->mutex);
      return Replies{{name, {U8(st->strength[tr])}}};
    });
  }
  // The receiver streams whatever is switched on; "Stream" changes nothing.
  pod->SetResponder("Stream", [ack](const Args&) { return ack("Stream"); });
  // A KeepAlive from the PC is accepted and gets no answer.
  pod->SetResponder("KeepAlive", [](const Args&) { return Replies{}; });
}

// Installs ConnectRFPod and DisconnectRFPod, then the relay responders. Each relay responder
// answers from the connected RF pod and changes it in place.
void EmulatedReceiver::InstallRelay() {
  EmulatedPod* pod = pod_.get();
  std::shared_ptr<State> st = state_;
  // Runs `answer` on the connected pod under the state lock; no pod: no answer.
  auto relay = [pod, st](const std::string& name, auto answer) {
    // `answer` runs with st->mutex held. It changes the RF pod in the vector directly, so a later
    // GetRfPod sees the change.
    pod->SetResponder(name, [st, answer](const Args& a) {
      std::lock_guard<std::mutex> lock(st->mutex);
      EmulatedRfPod* p = st->Connected();
      return p ? answer(*p, a) : Replies{};
    });
  };
  // An answer of the named command with no values that leaves the pod untouched.
  auto plain = [](const std::string& name) {
    return [name](EmulatedRfPod&, const Args&) { return Replies{{name, {}}}; };
  };

  // Connects the pod in reach; with no pod in reach there is no answer. When the family changes,
  // the old family's commands leave the table under the state lock, and the new family's commands
  // are added after the lock is released.
  pod->SetResponder("ConnectRFPod", [pod, st](const Args&) {
    EmulatedRfPod::Family family;
    {
      std::lock_guard<std::mutex> lock(st->mutex);
      if (!st->Valid(st->inReach)) return Replies{};
      st->connected = st->inReach;
      family = st->pods[static_cast<size_t>(st->connected)].GetFamily();
      // Same family as loaded: the table already holds its commands, so only the connection
      // changes.
      if (family == st->loadedFamily) return Replies{{"ConnectRFPod", {}}};
      // The families share their command ids: the connected one's answer them.
      for (const SimCommand& c : EmulatedRfPod::CommandsOf(st->loadedFamily)) pod->RemoveCommand(c.name);
      st->loadedFamily = family;
    }
    pod->AddCommands(EmulatedRfPod::CommandsOf(family));
    return Replies{{"ConnectRFPod", {}}};
  });
  // Only forgets the connection. The loaded family's commands stay in the table, and every relay
  // responder gets no answer until the next connect.
  pod->SetResponder("DisconnectRFPod", [st](const Args&) {
    std::lock_guard<std::mutex> lock(st->mutex);
    st->connected = -1;
    return Replies{{"DisconnectRFPod", {}}};
  });

  for (const char* name : {"RFPod_ACK", "RFPod_NACK", "RFPod_Ping", "RFPod_Reset", "RFPod_Status", "RFPod_Stream",
                           "RFPod_Boot", "RFPod_Binary"})
    relay(name, plain(name));
  // Always reports error code 0.
  relay("RFPod_Error", [](EmulatedRfPod&, const Args&) { return Replies{{"RFPod_Error", {U16(0)}}}; });
  relay("RFPod_DevType", [](EmulatedRfPod& p, const Args&) { return Replies{{"RFPod_DevType", {U16(p.deviceType)}}}; });
  relay("RFPod_GetId", [](EmulatedRfPod& p, const Args&) { return Replies{{"RFPod_GetId", {U16(p.id)}}}; });
  relay("RFPod_SetId", [](EmulatedRfPod& p, const Args& a) {
    p.id = static_cast<uint16_t>(a[0].integer);
    return Replies{{"RFPod_SetId", {U16(p.id)}}};
  });
  relay("RFPod_GetSampleRate", [](EmulatedRfPod& p, const Args&) {
    return Replies{{"RFPod_GetSampleRate", {U16(p.sampleRate)}}};
  });
  relay("RFPod_Firmware", [](EmulatedRfPod&, const Args&) {
    // Every relayed pod reports the same firmware, 1.3.9.
    return Replies{{"RFPod_Firmware", {U8(1), U8(3), U16(9)}}};
  });

  // The families' commands, under each family's names.
  for (const std::string p : {"5311_", "5461_", "5462_"}) {
    auto set = [p](const char* c) { return p + c; };
    relay(set("SetDeviceType"), [name = set("SetDeviceType")](EmulatedRfPod& rf, const Args& a) {
      rf.deviceType = static_cast<uint16_t>(a[0].integer);
      return Replies{{name, {}}};
    });
    relay(set("SetID"), [name = set("SetID")](EmulatedRfPod& rf, const Args& a) {
      rf.id = static_cast<uint16_t>(a[0].integer);
      return Replies{{name, {}}};
    });
    // Answers band before channel, the order SetFreq takes them. The receiver's own GetFreq
    // answers channel before band.
    relay(set("GetFreq"), [name = set("GetFreq")](EmulatedRfPod& rf, const Args&) {
      return Replies{{name, {U8(rf.band), U8(rf.channel)}}};
    });
    relay(set("SetFreq"), [name = set("SetFreq")](EmulatedRfPod& rf, const Args& a) {
      rf.band = static_cast<uint8_t>(a[0].integer);
      rf.channel = static_cast<uint8_t>(a[1].integer);
      return Replies{{name, {}}};
    });
    relay(set("SetConfigFlag"), [name = set("SetConfigFlag")](EmulatedRfPod& rf, const Args&) {
      rf.configFlag = true;
      return Replies{{name, {}}};
    });
    relay(set("ClearConfigFlag"), [name = set("ClearConfigFlag")](EmulatedRfPod& rf, const Args&) {
      rf.configFlag = false;
      return Replies{{name, {}}};
    });
  }
  // The 5311 family keeps a 16-bit bias, its own sample rate and a configuration byte on the RF
  // pod.
  relay("5311_SetBias", [](EmulatedRfPod& p, const Args& a) {
    p.bias = static_cast<uint16_t>(a[0].integer);
    return Replies{{"5311_SetBias", {}}};
  });
  relay("5311_GetBias", [](EmulatedRfPod& p, const Args&) { return Replies{{"5311_GetBias", {U16(p.bias)}}}; });
  relay("5311_SetSampleRate", [](EmulatedRfPod& p, const Args& a) {
    p.sampleRate = static_cast<uint16_t>(a[0].integer);
    return Replies{{"5311_SetSampleRate", {}}};
  });
  relay("5311_GetSampleRate", [](EmulatedRfPod& p, const Args&) {
    return Replies{{"5311_GetSampleRate", {U16(p.sampleRate)}}};
  });
  relay("5311_SetConfig", [](EmulatedRfPod& p, const Args& a) {
    p.configuration = static_cast<uint8_t>(a[0].integer);
    return Replies{{"5311_SetConfig", {}}};
  });
  relay("5311_GetConfig", [](EmulatedRfPod& p, const Args&) {
    return Replies{{"5311_GetConfig", {U8(p.configuration)}}};
  });

  // The 5461 and 5462 families share two 8-bit biases, a TRC register table, a second-channel
  // flag, seconds per sample and a Vref correction.
  for (const std::string p : {"5461_", "5462_"}) {
    auto set = [p](const char* c) { return p + c; };
    relay(set("SetBias"), [name = set("SetBias")](EmulatedRfPod& rf, const Args& a) {
      rf.bias1 = static_cast<uint8_t>(a[0].integer);
      rf.bias2 = static_cast<uint8_t>(a[1].integer);
      return Replies{{name, {}}};
    });
    relay(set("GetBias"), [name = set("GetBias")](EmulatedRfPod& rf, const Args&) {
      return Replies{{name, {U8(rf.bias1), U8(rf.bias2)}}};
    });
    relay(set("SetTRCReg"), [name = set("SetTRCReg")](EmulatedRfPod& rf, const Args& a) {
      rf.trcRegisters[static_cast<size_t>(a[0].integer)] = static_cast<uint8_t>(a[1].integer);
      return Replies{{name, {}}};
    });
    relay(set("GetTRCReg"), [name = set("GetTRCReg")](EmulatedRfPod& rf, const Args& a) {
      return Replies{{name, {U8(rf.trcRegisters[static_cast<size_t>(a[0].integer)])}}};
    });
    relay(set("SetChannel2"), [name = set("SetChannel2")](EmulatedRfPod& rf, const Args& a) {
      rf.channel2 = a[0].integer != 0;
      return Replies{{name, {}}};
    });
    relay(set("GetChannel2"), [name = set("GetChannel2")](EmulatedRfPod& rf, const Args&) {
      return Replies{{name, {U8(rf.channel2 ? 1 : 0)}}};
    });
    relay(set("SetSecondsPerSample"), [name = set("SetSecondsPerSample")](EmulatedRfPod& rf, const Args& a) {
      rf.secondsPerSample = static_cast<uint8_t>(a[0].integer);
      return Replies{{name, {}}};
    });
    relay(set("GetSecondsPerSample"), [name = set("GetSecondsPerSample")](EmulatedRfPod& rf, const Args&) {
      return Replies{{name, {U8(rf.secondsPerSample)}}};
    });
    relay(set("SetVrefCorrection"), [name = set("SetVrefCorrection")](EmulatedRfPod& rf, const Args& a) {
      rf.vrefCorrection = static_cast<uint8_t>(a[0].integer);
      return Replies{{name, {}}};
    });
    relay(set("GetVrefCorrection"), [name = set("GetVrefCorrection")](EmulatedRfPod& rf, const Args&) {
      return Replies{{name, {U8(rf.vrefCorrection)}}};
    });
  }
}

// ---- pods and state

int EmulatedReceiver::AddRfPod(const EmulatedRfPod& pod) {
  // owed grows together with pods, so both keep the same length, which Run's loop over pods relies
  // on. The first pod added comes into reach. Returns the new pod's index.
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->pods.push_back(pod);
  state_->owed.push_back(0.0);
  if (state_->inReach < 0) state_->inReach = 0;
  return static_cast<int>(state_->pods.size()) - 1;
}

EmulatedRfPod EmulatedReceiver::GetRfPod(int index) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // An invalid index yields a default-constructed pod.
  return state_->Valid(index) ? state_->pods[static_cast<size_t>(index)] : EmulatedRfPod{};
}

void EmulatedReceiver::SetRfPod(int index, const EmulatedRfPod& pod) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // Replacing a record also replaces its sequence and sample counters with the given ones. An
  // invalid index changes nothing.
  if (state_->Valid(index)) state_->pods[static_cast<size_t>(index)] = pod;
}

int EmulatedReceiver::GetRfPodCount() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return static_cast<int>(state_->pods.size());
}

void EmulatedReceiver::SetPodInReach(int index) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // Any invalid index leaves no pod in reach, so ConnectRFPod then gets no answer.
  state_->inReach = state_->Valid(index) ? index : -1;
}

int EmulatedReceiver::GetConnectedPod() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->connected;
}

EmulatedReceiver::Stream EmulatedReceiver::GetStream(int stream) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // Stream numbers wrap modulo 8, so stream 9 is stream 1.
  return state_->streams[static_cast<size_t>(stream) % 8];
}

void EmulatedReceiver::SetStream(int stream, const Stream& record) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->streams[static_cast<size_t>(stream) % 8] = record;
}

EmulatedReceiver::Tuning EmulatedReceiver::GetTuning(int transceiver) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // Any nonzero transceiver number means B.
  return state_->tuning[transceiver ? 1 : 0];
}

void EmulatedReceiver::SetTuning(int transceiver, const Tuning& tuning) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->tuning[transceiver ? 1 : 0] = tuning;
}

void EmulatedReceiver::SetChannelStrength(int transceiver, uint8_t strength) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->strength[transceiver ? 1 : 0] = strength;
}

bool EmulatedReceiver::IsLcdOn() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->lcd;
}

// ---- data

void EmulatedReceiver::SetAutoTransmit(bool on) {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->autoTransmit = on;
    // Clearing the carried fractions makes each switch start from no owed units.
    std::fill(state_->owed.begin(), state_->owed.end(), 0.0);
  }
  wake_.notify_all();
}

void EmulatedReceiver::SetUnitsPerPacket(int units) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // Values below 1 become 1 unit per packet.
  state_->unitsPerPacket = std::max(units, 1);
}

void EmulatedReceiver::DropPackets(int n) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // Negative counts drop nothing.
  state_->drop = std::max(n, 0);
}

void EmulatedReceiver::SwapNextPackets() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // The next forwarded packet is held back and goes out right after the one that follows it, so
  // the two swap order.
  state_->swap = true;
}

void EmulatedReceiver::RestartSequence(int pod, uint8_t sequence) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // Only the next sequence number changes; the sample counter carries on.
  if (state_->Valid(pod)) state_->pods[static_cast<size_t>(pod)].nextSequence = sequence;
}

uint64_t EmulatedReceiver::PacketsSent() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->packets;
}

// Needs st.mutex held. The pod is heard by the first transceiver, A before B, that is tuned to the
// pod's channel and band and has, among its four stream records, an enabled one with the pod's
// device type and id. Units are then split into packets of at most unitsPerPacket.
std::vector<std::string> EmulatedReceiver::MakePackets(int index, int units) {
  State& st = *state_;
  std::vector<std::string> out;
  if (!st.Valid(index) || units <= 0) return out;
  EmulatedRfPod& pod = st.pods[static_cast<size_t>(index)];
  char transceiver = 0;
  for (int tr = 0; tr < 2 && !transceiver; ++tr) {
    const Tuning& t = st.tuning[static_cast<size_t>(tr)];
    if (t.channel != pod.channel || t.band != pod.band) continue;
    for (int s = 4 * tr; s < 4 * tr + 4; ++s) {
      const Stream& record = st.streams[static_cast<size_t>(s)];
      if (record.enabled && record.deviceType == pod.deviceType && record.id == pod.id) transceiver = tr ? 'B' : 'A';
    }
  }
  // Example: 5 units at 2 per packet give packets of 2, 2 and 1 units. Each packet takes a
  // sequence number and advances nextSample by its units times SamplesPerUnit, whether or not a
  // transceiver hears it.
  const int perUnit = pod.SamplesPerUnit();
  while (units > 0) {
    const int n = std::min(units, st.unitsPerPacket);
    units -= n;
    const uint8_t sequence = pod.nextSequence++;
    const uint64_t first = pod.nextSample;
    pod.nextSample += static_cast<uint64_t>(n) * static_cast<uint64_t>(perUnit);
    if (!transceiver) continue;  // sent into the room; nobody forwards it
    // Counted before drop and swap, so Transmit reports dropped and held packets as made.
    ++st.packets;
    std::string packet = pod.Packet(transceiver, sequence, first, n);
    if (st.drop > 0) {
      --st.drop;
      continue;
    }
    if (st.swap) {
      st.swap = false;
      // swap is cleared here, so only one packet is held at a time.
      st.held = std::move(packet);
      continue;
    }
    out.push_back(std::move(packet));
    // A held packet follows the next forwarded one. If none follows in this call, it stays held
    // until a later call forwards a packet.
    if (!st.held.empty()) out.push_back(std::move(st.held));
    st.held.clear();
  }
  return out;
}

void EmulatedReceiver::Send(std::vector<std::string> packets) {
  // Sent outside st->mutex. SendBinaryBlock carries blocks only on a non-legacy link, and the
  // constructor builds this pod non-legacy.
  for (const std::string& raw : packets) pod_->SendBinaryBlock(raw);
}

// Returns the number of packets a transceiver forwarded, dropped and held ones included. It
// returns 0 for an invalid pod, no units, or a pod no transceiver hears.
int EmulatedReceiver::Transmit(int pod, int units) {
  std::vector<std::string> packets;
  uint64_t made;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    const uint64_t before = state_->packets;
    packets = MakePackets(pod, units);
    made = state_->packets - before;
  }
  Send(std::move(packets));
  return static_cast<int>(made);
}

void EmulatedReceiver::Run() {
  using Clock = std::chrono::steady_clock;
  Clock::time_point last = Clock::now();
  Clock::time_point nextKeepAlive = last + kKeepAlivePeriod;
  std::unique_lock<std::mutex> runLock(runMutex_);
  while (!stop_) {
    // Wakes once per tick or on stop. runMutex_ is held except while waiting and while sending.
    wake_.wait_for(runLock, kTick, [this] { return stop_; });
    if (stop_) break;
    const Clock::time_point now = Clock::now();
    // Real elapsed seconds, so a late tick makes up its share of units.
    const double elapsed = std::chrono::duration<double>(now - last).count();
    last = now;
    std::vector<std::string> packets;
    bool transmitting;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      transmitting = state_->autoTransmit;
      if (transmitting) {
        for (size_t p = 0; p < state_->pods.size(); ++p) {
          double& owed = state_->owed[p];
          // Example: a pod of 25 units per second over a 10 ms tick owes about 0.25 more. After
          // about four ticks owed reaches 1, one unit goes out, and the remaining fraction carries
          // over.
          owed += elapsed * state_->pods[p].UnitsPerSecond();
          const double whole = std::floor(owed);
          owed -= whole;
          for (std::string& packet : MakePackets(static_cast<int>(p), static_cast<int>(whole)))
            packets.push_back(std::move(packet));
        }
      }
    }
    // runMutex_ is released while sending, so the destructor can set stop_ without waiting on the
    // transport.
    runLock.unlock();
    Send(std::move(packets));
    if (transmitting && now >= nextKeepAlive) {
      nextKeepAlive = now + kKeepAlivePeriod;
      // Keep-alives are sent only while automatic transmission is on, at most once per period.
      pod_->SendPacket("KeepAlive");
    }
    runLock.lock();
  }
}

// ---- on an emulated FTDI device

std::shared_ptr<emulation::EmulatedPeer> MakeEmulatedReceiverPeer(std::shared_ptr<EmulatedReceiver> receiver) {
  // The receiver becomes the peer's owner, so the device keeps the receiver, its worker and its
  // pod alive.
  auto pod = receiver->GetPodPointer();
  return std::make_shared<KeepAlivePodPeer>(std::move(pod), EmulatedReceiver::kBaudRate, std::move(receiver));
}

std::shared_ptr<emulation::EmulatedDevice> AddEmulatedReceiverDevice(std::shared_ptr<EmulatedReceiver> receiver,
                                                                     const std::string& serialNumber,
                                                                     const std::string& description) {
  return emulation::AddDevice(description, serialNumber, MakeEmulatedReceiverPeer(std::move(receiver)));
}

// Type 25 on band 16 for EU, otherwise type 17 on band 0. Transceiver A is tuned to channel 0 and
// B to channel 1. Pods with ids 11, 12, 13 and 14 sit on channels 0, 1, 1 and 2. Pod 14 matches no
// tuning, so it is never forwarded unless a transceiver is retuned.
std::shared_ptr<EmulatedReceiver> MakeDemoReceiver(bool eu) {
  auto receiver = std::make_shared<EmulatedReceiver>(eu ? 25 : 17);
  const uint8_t band = eu ? 16 : 0;
  receiver->SetTuning(0, {0, band});
  receiver->SetTuning(1, {1, band});
  auto pod = [&](uint16_t type, uint16_t id, uint8_t channel) {
    EmulatedRfPod p;
    p.deviceType = type;
    p.id = id;
    p.band = band;
    p.channel = channel;
    return p;
  };
  receiver->AddRfPod(pod(eu ? 24 : 23, 11, 0));
  EmulatedRfPod bio = pod(eu ? 22 : 20, 12, 1);
  bio.channel2 = true;
  bio.secondsPerSample = 11;
  // The pod with id 12 is put in reach, so ConnectRFPod connects it.
  const int in = receiver->AddRfPod(bio);
  receiver->AddRfPod(pod(eu ? 27 : 26, 13, 1));
  receiver->AddRfPod(pod(eu ? 29 : 28, 14, 2));
  receiver->SetPodInReach(in);
  const uint16_t fast = eu ? 24 : 23;
  // Records 0-3 belong to transceiver A and name pod 11. Records 4-6 belong to B and name pods 12
  // and 13.
  receiver->SetStream(0, {fast, 11, 1, 200, false, 0});
  receiver->SetStream(1, {fast, 11, 1, 200, false, 0});
  receiver->SetStream(2, {fast, 11, 2, 200, false, 0});
  receiver->SetStream(3, {fast, 11, 3, 200, false, 0});
  receiver->SetStream(4, {bio.deviceType, 12, 3, 11, false, 0});
  receiver->SetStream(5, {bio.deviceType, 12, 3, 11, false, 0});
  receiver->SetStream(6, {static_cast<uint16_t>(eu ? 27 : 26), 13, 3, 1, false, 0});
  // Turning transmission on starts the worker's packets and keep-alives at once.
  receiver->SetAutoTransmit(true);
  return receiver;
}

}  // namespace podsim
