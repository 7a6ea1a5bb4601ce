/*
 * Emulates the 5730 unit on top of an EmulatedPod, with all mutable unit state in a State object
 * that the constructor's handlers share by pointer. Configuration, TTL lines and clock sit under
 * one mutex, and each responder and test accessor locks it for a short read or write. The pod's
 * worker calls NextBlock to build each 20 ms block from MouseSleepSignal. SetConfig and
 * ReportReset change the rate, so both push the new block size to the pod after releasing the
 * lock.
 */
#include "podsim/Emulated5730.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>

#include "core/util/PlainMutex.h"
#include "podsim/EmulatedPodPeer.h"
#include "podsim/SimCommands.h"

namespace podsim {

namespace emulation = jex::ftdi::emulation;

namespace {

using SteadyClock = std::chrono::steady_clock;

SimValue U8(int64_t v) { return SimValue::Int("uint8", v); }
SimValue U16(int64_t v) { return SimValue::Int("uint16", v); }

// Writes the code as two's-complement little-endian, low byte first; for example -2 becomes
// 0xFFFE, stored as FE then FF.
void PutSample(std::string& raw, size_t at, int16_t code) {
  const auto u = static_cast<uint16_t>(code);
  raw[at] = static_cast<char>(u & 0xFF);
  raw[at + 1] = static_cast<char>(u >> 8);
}

}  // namespace

struct Emulated5730::State {
  explicit State(const Options& options)
      : signal(options.hypnogram ? options.hypnogram : Hypnogram::LightPhase(options.seed), options.seed) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // timegm on the local broken-down time stores local wall-clock fields as if they were UTC, so
    // Clock's gmtime_r gives back local hour and day.
    clockBase = timegm(&local);
    clockSetAt = SteadyClock::now();
  }

  // Six bytes per group (three int16 samples) at rate / 50 groups per block: 400 Hz gives 8
  // groups, 48 bytes; 2000 Hz gives 40 groups, 240 bytes.
  size_t BlockBytes() const JEX_REQUIRES(mutex) { return 6u * config.sampleRate / (1000 / kBlockMilliseconds); }

  std::string NextBlock() {  // on the pod's worker, under the pod's lock
    Configuration c;
    {
      // Copies the configuration so that signal synthesis below runs without holding the mutex
      // that responders and accessors take.
      PlainLock lock(mutex);
      c = config;
    }
    const size_t groups = c.sampleRate / (1000 / kBlockMilliseconds);
    // The first two channels scale by the EEG gain code and the third by the EMG gain code.
    const double gains[3] = {UnitGainForCode(c.eegGain), UnitGainForCode(c.eegGain), UnitGainForCode(c.emgGain)};
    std::string raw(groups * 6, '\0');
    for (size_t g = 0; g < groups; ++g) {
      double uv[kMouseChannels];
      signal.Next(c.sampleRate, uv);
      for (int ch = 0; ch < kMouseChannels; ++ch) {
        bool clip = false;
        PutSample(raw, g * 6 + ch * 2, MicrovoltsToUnitCode(uv[ch], gains[ch], &clip));
        // Counted atomically because ClippedSamples reads it from the test's thread while the
        // worker writes it.
        if (clip) clipped.fetch_add(1);
      }
    }
    return raw;
  }

  void Clock(uint8_t fields[6]) const {
    PlainLock lock(mutex);
    // The clock advances by whole steady-clock seconds since the last set, so wall-clock jumps on
    // the host do not move it.
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(SteadyClock::now() - clockSetAt).count();
    const std::time_t now = clockBase + static_cast<std::time_t>(elapsed);
    std::tm t{};
    gmtime_r(&now, &t);
    // Month becomes 1-based and the year two-digit; for example tm_year 125 reports 25.
    const int values[6] = {t.tm_sec, t.tm_min, t.tm_hour, t.tm_mday, t.tm_mon + 1, t.tm_year % 100};
    for (int k = 0; k < 6; ++k) fields[k] = static_cast<uint8_t>(values[k]);
  }

  // Reverses Clock's encoding: month 1–12 maps to 0–11 and the year is read as 2000 plus the two
  // digits. No range check is made here, and timegm normalises out-of-range fields.
  void SetClock(const std::vector<SimValue>& a) {
    std::tm t{};
    t.tm_sec = static_cast<int>(a[0].integer);
    t.tm_min = static_cast<int>(a[1].integer);
    t.tm_hour = static_cast<int>(a[2].integer);
    t.tm_mday = static_cast<int>(a[3].integer);
    t.tm_mon = static_cast<int>(a[4].integer) - 1;
    t.tm_year = static_cast<int>(a[5].integer) + 100;
    PlainLock lock(mutex);
    clockBase = timegm(&t);
    clockSetAt = SteadyClock::now();
  }

  mutable PlainMutex mutex;
  Configuration config JEX_GUARDED_BY(mutex);
  bool ttlOut JEX_GUARDED_BY(mutex) = false;
  uint8_t ttlIn JEX_GUARDED_BY(mutex) = 0;
  uint8_t ttlMask JEX_GUARDED_BY(mutex) = 0;
  std::time_t clockBase JEX_GUARDED_BY(mutex) = 0;
  SteadyClock::time_point clockSetAt JEX_GUARDED_BY(mutex);
  // Not guarded by the mutex. Only NextBlock advances it.
  MouseSleepSignal signal;  // used on the pod's worker only
  std::atomic<uint64_t> clipped{0};
};

std::vector<SimCommand> Emulated5730::CommandTable() {
  std::vector<SimCommand> table = SimCurrentBaseCommands();
  const std::vector<SimCommand> own = {
      {"Status", 5, "",
       "uint8 second;uint8 minute;uint8 hour;uint8 day;uint8 month;uint8 year;uint16 eeg_lowpass;uint8 eeg_gain;"
       "uint16 emg_lowpass;uint8 emg_gain;uint16 sample_frequency;uint8 ad_bits;uint8 version_major;"
       "uint8 version_minor;uint16 version_build"},
      {"SetTime", 100, "uint8 second;uint8 minute;uint8 hour;uint8 day;uint8 month;uint8 year", ""},
      {"SetConfig", 101, "uint16 eeg_lowpass;uint8 eeg_gain;uint16 emg_lowpass;uint8 emg_gain;uint16 sample_frequency",
       ""},
      {"SetTTLOut", 112, "uint8 on", ""},
      {"GetTTLOut", 113, "", "uint8 on"},
      {"GetTTLIn", 114, "", "uint8 on"},
      {"EnableTTLEvents", 115, "uint8 enable", ""},
      {"GetEnabledTTLEvents", 116, "", "uint8 enable"},
      {"TTLEvent", kTtlEventId, "", "uint8 lines"},
  };
  for (const auto& command : own) {
    // A unit command replaces any base command of the same name and then goes to the end of the
    // table, so the unit's definition is the one that remains.
    std::erase_if(table, [&](const SimCommand& c) { return c.name == command.name; });
    table.push_back(command);
  }
  return table;
}

bool Emulated5730::IsValid(const Configuration& c) {
  const bool rate =
      c.sampleRate == 400 || c.sampleRate == 600 || c.sampleRate == 800 || c.sampleRate == 1000 || c.sampleRate == 2000;
  // Low-pass corners must be at least 1040 hundredths (10.40 Hz), with no upper limit. The
  // defaults 4000 and 10000 pass, as does the default rate of 400.
  return rate && c.eegGain <= 7 && c.emgGain <= 7 && c.eegLowpass >= 1040 && c.emgLowpass >= 1040;
}

Emulated5730::Emulated5730() : Emulated5730(Options{}) {}

Emulated5730::Emulated5730(const Options& options)
    : state_(std::make_shared<State>(options)), pod_(std::make_shared<EmulatedPod>(false)) {
  EmulatedPod* pod = pod_.get();  // the pod owns the handlers below, so it outlives them
  std::shared_ptr<State> state = state_;
  pod->AddCommands(CommandTable());
  SimIdentity identity;
  identity.deviceType = kDeviceType;
  identity.major = 2;
  identity.minor = 1;
  identity.build = 17;
  size_t blockBytes;
  {
    PlainLock lock(state->mutex);
    identity.sampleRate = state->config.sampleRate;
    // The block size comes from the default configuration, 48 bytes at 400 Hz.
    blockBytes = state->BlockBytes();
  }
  pod->SetIdentity(identity);
  pod->SetStreamBlock(blockBytes, std::chrono::milliseconds(kBlockMilliseconds));
  // The generator ignores its numeric argument and builds each block from the signal's own
  // position.
  pod->SetBlockGenerator([state](uint64_t) { return state->NextBlock(); });

  using Args = std::vector<SimValue>;
  using Replies = std::vector<SimReply>;
  pod->SetResponder("Status", [state](const Args&) {
    uint8_t clock[6];
    // Clock takes the mutex itself, so it runs before this responder takes the lock.
    state->Clock(clock);
    PlainLock lock(state->mutex);
    const Configuration c = state->config;
    return Replies{
        {"Status",
         {U8(clock[0]), U8(clock[1]), U8(clock[2]), U8(clock[3]), U8(clock[4]), U8(clock[5]), U16(c.eegLowpass),
          U8(c.eegGain), U16(c.emgLowpass), U8(c.emgGain), U16(c.sampleRate), U8(14), U8(2), U8(1), U16(17)}}};
  });
  pod->SetResponder("SetTime", [state](const Args& a) {
    state->SetClock(a);
    return Replies{{"SetTime", {}}};
  });
  pod->SetResponder("SetConfig", [state, pod](const Args& a) {
    Configuration c;
    c.eegLowpass = static_cast<uint16_t>(a[0].integer);
    c.eegGain = static_cast<uint8_t>(a[1].integer);
    c.emgLowpass = static_cast<uint16_t>(a[2].integer);
    c.emgGain = static_cast<uint8_t>(a[3].integer);
    c.sampleRate = static_cast<uint16_t>(a[4].integer);
    // Nothing is stored on refusal, so the previous configuration and block size stay in force.
    if (!IsValid(c)) return Replies{};  // the unit refuses by not answering
    size_t bytes;
    {
      PlainLock lock(state->mutex);
      state->config = c;
      bytes = state->BlockBytes();
    }
    // Called after the lock is released. The next stream block has the new rate's size, for
    // example 240 bytes after switching to 2000 Hz.
    pod->SetStreamBlock(bytes, std::chrono::milliseconds(kBlockMilliseconds));
    return Replies{{"SetConfig", {}}};
  });
  pod->SetResponder("SetTTLOut", [state](const Args& a) {
    PlainLock lock(state->mutex);
    // Any nonzero byte turns the output on, and GetTTLOut reports it back as 1.
    state->ttlOut = a[0].integer != 0;
    return Replies{{"SetTTLOut", {}}};
  });
  pod->SetResponder("GetTTLOut", [state](const Args&) {
    PlainLock lock(state->mutex);
    return Replies{{"GetTTLOut", {U8(state->ttlOut ? 1 : 0)}}};
  });
  pod->SetResponder("GetTTLIn", [state](const Args&) {
    PlainLock lock(state->mutex);
    return Replies{{"GetTTLIn", {U8(state->ttlIn)}}};
  });
  pod->SetResponder("EnableTTLEvents", [state](const Args& a) {
    PlainLock lock(state->mutex);
    // Stores the whole byte, but SetTtlInput only consults bits 0 and 1.
    state->ttlMask = static_cast<uint8_t>(a[0].integer);
    return Replies{{"EnableTTLEvents", {}}};
  });
  pod->SetResponder("GetEnabledTTLEvents", [state](const Args&) {
    PlainLock lock(state->mutex);
    return Replies{{"GetEnabledTTLEvents", {U8(state->ttlMask)}}};
  });
}

Emulated5730::~Emulated5730() = default;

std::shared_ptr<Hypnogram> Emulated5730::GetHypnogram() const { return state_->signal.GetHypnogram(); }
double Emulated5730::SignalTime() const { return state_->signal.Time(); }
uint64_t Emulated5730::SampleTimes() const { return state_->signal.SampleTimes(); }
uint64_t Emulated5730::ClippedSamples() const { return state_->clipped.load(); }

Emulated5730::Configuration Emulated5730::GetConfiguration() const {
  PlainLock lock(state_->mutex);
  return state_->config;
}

bool Emulated5730::GetTtlOut() const {
  PlainLock lock(state_->mutex);
  return state_->ttlOut;
}

uint8_t Emulated5730::GetTtlIn() const {
  PlainLock lock(state_->mutex);
  return state_->ttlIn;
}

uint8_t Emulated5730::GetEnabledTtlEvents() const {
  PlainLock lock(state_->mutex);
  return state_->ttlMask;
}

void Emulated5730::GetClock(uint8_t fields[6]) const { state_->Clock(fields); }

void Emulated5730::SetTtlInput(uint8_t lines) {
  bool send = false;
  {
    PlainLock lock(state_->mutex);
    const bool was = state_->ttlIn & 1, now = lines & 1;
    send = (!was && now && (state_->ttlMask & 1)) || (was && !now && (state_->ttlMask & 2));
    state_->ttlIn = lines;
  }
  // The packet goes out after the lock is released, and it carries all the lines, not just bit 0.
  if (send) SendTtlEvent(lines);
}

void Emulated5730::SendTtlEvent(uint8_t lines) { pod_->SendPacket("TTLEvent", {U8(lines)}); }

void Emulated5730::ReportReset(int groups) {
  size_t bytes;
  {
    PlainLock lock(state_->mutex);
    // Back to the defaults (400 Hz), so the block size shrinks to 48 bytes.
    state_->config = Configuration{};
    state_->ttlOut = false;
    bytes = state_->BlockBytes();
  }
  pod_->StopStreaming();
  pod_->SetStreamBlock(bytes, std::chrono::milliseconds(kBlockMilliseconds));
  // Negative group counts clamp to zero and send an empty block. With the default of 1, six zero
  // bytes are sent.
  pod_->SendBinaryBlock(std::string(6u * static_cast<size_t>(std::max(groups, 0)), '\0'));
}

void Emulated5730::SetSilent(bool silent) { pod_->SetSilent(silent); }
void Emulated5730::Unplug() { pod_->DropLink(); }
void Emulated5730::Replug() { pod_->RestoreLink(); }

}  // namespace podsim
