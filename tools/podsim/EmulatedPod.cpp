/*
 * Emulates a pod at the packet level, with one worker thread (Run) doing all parsing, answering
 * and output. Receive appends bytes to incoming_ and bumps wakeups_. The worker feeds them to
 * reader_, hands each packet to HandleRequest, and records it. HandleRequest runs a responder or
 * DefaultAnswer and frames each reply. The frames go through Schedule into pending_, each with a
 * due time and a sequence number. Run sends the due frames through the output callback with mutex_
 * released, or parks them in heldOutput_ while held. While streaming it also makes binary blocks
 * on a fixed period. Test controls (ignore, refuse, repeat, delay, silence, hold) act only on this
 * path.
 */
#include "podsim/EmulatedPod.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace podsim {

namespace {

constexpr unsigned kBinaryId = 11;

// Returns one value per type in the signature, in order: "string" gives empty text, "float" and
// "double" give 0.0, and any other type gives integer 0.
std::vector<SimValue> ZeroValues(const std::string& signature) {
  std::vector<SimValue> values;
  for (const std::string& type : SimSignatureTypes(signature)) {
    if (type == "string")
      values.push_back(SimValue::Text(""));
    else if (type == "float" || type == "double")
      values.push_back(SimValue::Real(type, 0.0));
    else
      values.push_back(SimValue::Int(type, 0));
  }
  return values;
}

}  // namespace

// The two-digit SimHex form of minor followed by the four-digit form of build.
std::string SimIdentity::LegacySoftwareVersion() const { return SimHex(minor, 2) + SimHex(build, 4); }

// The thread starts last, in the body, so Run never sees a half-built command table or reader.
EmulatedPod::EmulatedPod(bool legacy) : legacy_(legacy), reader_(legacy) {
  AddCommands(legacy ? SimLegacyBaseCommands() : SimCurrentBaseCommands());
  worker_ = std::thread(&EmulatedPod::Run, this);
}

EmulatedPod::~EmulatedPod() {
  {
    PlainLock lock(mutex_);
    stop_ = true;
    // Run's wait loop watches both stop_ and wakeups_, so both are changed under the lock before
    // the notify; join must finish before any member is destroyed.
    ++wakeups_;
  }
  changed_.notify_all();
  worker_.join();
}

void EmulatedPod::SetOutput(Output output) {
  // A lock of its own lets Emit call the output while mutex_ is free; swapping the output waits
  // for an emit already running.
  PlainLock lock(outputMutex_);
  output_ = std::move(output);
}

void EmulatedPod::Receive(const void* bytes, size_t count) {
  if (!bytes || count == 0) return;
  {
    PlainLock lock(mutex_);
    // Bytes are only queued here; reader_ parses them on the worker thread.
    incoming_.append(static_cast<const char*>(bytes), count);
    ++wakeups_;
  }
  changed_.notify_all();
}

void EmulatedPod::SetLinkControl(std::function<void(bool)> control) {
  PlainLock lock(mutex_);
  linkControl_ = std::move(control);
}

// Replaces an entry of the same name and puts the new one last; FindById returns the first match,
// so if two names share an id the older one wins.
void EmulatedPod::AddCommand(const SimCommand& command) {
  PlainLock lock(mutex_);
  auto same =
      std::find_if(commands_.begin(), commands_.end(), [&](const SimCommand& c) { return c.name == command.name; });
  if (same != commands_.end()) commands_.erase(same);
  commands_.push_back(command);
}

void EmulatedPod::AddCommands(const std::vector<SimCommand>& commands) {
  for (const auto& command : commands) AddCommand(command);
}

void EmulatedPod::RemoveCommand(const std::string& name) {
  PlainLock lock(mutex_);
  std::erase_if(commands_, [&](const SimCommand& c) { return c.name == name; });
}

bool EmulatedPod::HasCommand(const std::string& name) const {
  PlainLock lock(mutex_);
  return FindByName(name) != nullptr;
}

void EmulatedPod::SetResponder(const std::string& name, Responder responder) {
  PlainLock lock(mutex_);
  // A responder overrides DefaultAnswer for that name and runs without mutex_ held.
  responders_[name] = std::move(responder);
}

void EmulatedPod::SetReplyValues(const std::string& name, std::vector<SimValue> values) {
  // Name and values are copied into the lambda, so each later request gets one reply under the
  // same name with the same values.
  SetResponder(name, [name, values](const std::vector<SimValue>&) { return std::vector<SimReply>{{name, values}}; });
}

void EmulatedPod::SetIdentity(const SimIdentity& identity) {
  PlainLock lock(mutex_);
  identity_ = identity;
}

SimIdentity EmulatedPod::GetIdentity() const {
  PlainLock lock(mutex_);
  return identity_;
}

void EmulatedPod::SetSilent(bool silent) {
  PlainLock lock(mutex_);
  silent_ = silent;
}

void EmulatedPod::Hold(bool held) {
  PlainLock lock(mutex_);
  held_ = held;
  if (held) return;
  // Released frames are due now; Schedule gives them rising order numbers, so they keep their held
  // order and follow any frame already due at an earlier time.
  for (std::string& bytes : heldOutput_) Schedule(std::move(bytes), Clock::now());
  heldOutput_.clear();
}

bool EmulatedPod::IsHeld() const {
  PlainLock lock(mutex_);
  return held_;
}

size_t EmulatedPod::HeldOutputs() const {
  PlainLock lock(mutex_);
  return heldOutput_.size();
}

void EmulatedPod::SetReplyDelay(std::chrono::milliseconds delay) {
  PlainLock lock(mutex_);
  replyDelay_ = delay;
}

void EmulatedPod::IgnoreNext(int requests) {
  PlainLock lock(mutex_);
  // Drops the next n decodable requests of any command other than Ack and Nack; this check comes
  // before the per-command refusals.
  ignore_ = requests;
}

void EmulatedPod::RefuseNext(const std::string& command, int requests) {
  PlainLock lock(mutex_);
  // Only positive counts go down, so a negative count refuses that command for good and zero stops
  // refusing.
  refusals_[command] = requests;
}

void EmulatedPod::AnswerTwice(const std::string& command, int requests) {
  PlainLock lock(mutex_);
  // Each reply of the next n requests of this command is scheduled twice with the same due time.
  repeats_[command] = requests;
}

void EmulatedPod::SendRaw(const std::string& bytes) {
  PlainLock lock(mutex_);
  Schedule(bytes, Clock::now());
}

void EmulatedPod::SendGarbage(size_t count) {
  // Bytes of every kind but STX, so that no frame can start inside them.
  std::string garbage;
  for (size_t k = 0; k < count; ++k) {
    // Because 37 is odd, each run of 256 bytes covers every byte value once.
    char c = static_cast<char>((k * 37 + 11) % 256);
    garbage += c == '\x02' ? 'x' : c;
  }
  SendRaw(garbage);
}

bool EmulatedPod::SendPacket(const std::string& command, const std::vector<SimValue>& values) {
  PlainLock lock(mutex_);
  bool ok = false;
  // On failure FrameReply logs to stderr, nothing is scheduled, and false is returned.
  std::string frame = FrameReply({command, values}, &ok);
  if (ok) Schedule(frame, Clock::now());
  return ok;
}

void EmulatedPod::SendReset() {
  PlainLock lock(mutex_);
  streaming_ = false;
  Schedule(SimTextFrame(3, "", legacy_), Clock::now());
}

void EmulatedPod::SendBinaryBlock(const std::string& raw) {
  // Does nothing in the legacy form.
  if (!legacy_) SendRaw(SimBinaryFrame(raw));
}

void EmulatedPod::DropLink() {
  std::function<void(bool)> control;
  {
    // Losing the link powers the pod down as far as the PC can tell.
    PlainLock lock(mutex_);
    streaming_ = false;
    // Replies not yet sent are lost, but output already held stays in heldOutput_.
    pending_.clear();
    control = linkControl_;
  }
  // Called outside the lock so the control can call back into the pod.
  if (control) control(false);
}

void EmulatedPod::RestoreLink() {
  std::function<void(bool)> control;
  {
    PlainLock lock(mutex_);
    control = linkControl_;
  }
  if (control) control(true);
}

void EmulatedPod::SetStreamBlock(size_t bytes, std::chrono::milliseconds period) {
  PlainLock lock(mutex_);
  blockBytes_ = bytes;
  // A period of zero or less becomes 1 ms, so nextBlock_ keeps moving forward in Run.
  blockPeriod_ = period.count() > 0 ? period : std::chrono::milliseconds(1);
}

void EmulatedPod::SetBlockGenerator(BlockGenerator generator) {
  PlainLock lock(mutex_);
  generator_ = std::move(generator);
}

void EmulatedPod::StartStreaming() {
  {
    PlainLock lock(mutex_);
    // The schedule is reset only on a change from off to on; a repeated start keeps the current
    // block cadence, and the wakeup makes the first block go out at once.
    if (!streaming_) nextBlock_ = Clock::now();
    streaming_ = true;
    ++wakeups_;
  }
  changed_.notify_all();
}

void EmulatedPod::StopStreaming() {
  PlainLock lock(mutex_);
  // No wakeup is needed: a worker waiting for nextBlock_ times out and then sees streaming_ is
  // off.
  streaming_ = false;
}

bool EmulatedPod::IsStreaming() const {
  PlainLock lock(mutex_);
  return streaming_;
}

uint64_t EmulatedPod::BlocksSent() const {
  PlainLock lock(mutex_);
  return blocksSent_;
}

std::vector<SimPacket> EmulatedPod::Received() const {
  PlainLock lock(mutex_);
  return std::vector<SimPacket>(received_.begin(), received_.end());
}

int EmulatedPod::CountReceived(const std::string& command) const {
  PlainLock lock(mutex_);
  return CountReceivedLocked(command);
}

// Needs mutex_ held. The count is looked up by the id the name has now, so after RemoveCommand it
// reads 0.
int EmulatedPod::CountReceivedLocked(const std::string& command) const {
  const SimCommand* c = FindByName(command);
  if (!c) return 0;
  auto count = receivedCounts_.find(c->id);
  return count == receivedCounts_.end() ? 0 : count->second;
}

std::vector<std::vector<SimValue>> EmulatedPod::ReceivedValues(const std::string& command) const {
  PlainLock lock(mutex_);
  std::vector<std::vector<SimValue>> found;
  const SimCommand* known = FindByName(command);
  if (!known) return found;
  // Only the last kKeptPackets packets are scanned, and only those whose data decode against the
  // current argument signature count.
  for (const SimPacket& packet : received_) {
    std::vector<SimValue> values;
    if (packet.id == known->id && SimDecode(known->arguments, packet.data, &values)) found.push_back(values);
  }
  return found;
}

std::vector<std::string> EmulatedPod::ReceivedNames() const {
  PlainLock lock(mutex_);
  std::vector<std::string> names;
  for (const SimPacket& packet : received_) {
    const SimCommand* known = FindById(packet.id);
    // Pings and ids with no command are left out.
    if (known && known->name != "Ping") names.push_back(known->name);
  }
  return names;
}

bool EmulatedPod::WaitForReceived(const std::string& command, int count, std::chrono::milliseconds timeout) const {
  const Clock::time_point deadline = Clock::now() + timeout;
  PlainLock lock(mutex_);
  // Run notifies after each batch of handled packets; on timeout the count is checked once more
  // before giving up.
  while (CountReceivedLocked(command) < count)
    if (changed_.wait_until(mutex_, deadline) == std::cv_status::timeout) return CountReceivedLocked(command) >= count;
  return true;
}

void EmulatedPod::ClearReceived() {
  PlainLock lock(mutex_);
  received_.clear();
  receivedCounts_.clear();
}

int EmulatedPod::BadFrames() const {
  PlainLock lock(mutex_);
  return reader_.BadFrames();
}

std::string EmulatedPod::RampBlock(uint64_t index, size_t bytes) {
  std::string raw(bytes, '\0');
  for (size_t k = 0; k + 1 < bytes; k += 2) {
    // A ramp from -2000 to 1999 that carries on across blocks, stored as little-endian int16: with
    // bytes 8 and index 1, the samples are numbers 4..7, which gives -1996..-1993; an odd last
    // byte stays zero.
    auto sample = static_cast<int16_t>(static_cast<int64_t>((index * bytes / 2 + k / 2) % 4000) - 2000);
    auto u = static_cast<uint16_t>(sample);
    raw[k] = static_cast<char>(u & 0xFF);
    raw[k + 1] = static_cast<char>(u >> 8);
  }
  return raw;
}

const SimCommand* EmulatedPod::FindById(unsigned id) const {
  for (const auto& c : commands_)
    if (c.id == id) return &c;
  return nullptr;
}

const SimCommand* EmulatedPod::FindByName(const std::string& name) const {
  for (const auto& c : commands_)
    if (c.name == name) return &c;
  return nullptr;
}

void EmulatedPod::Schedule(std::string bytes, Clock::time_point due) {
  // Needs mutex_ held; order_ breaks ties between equal due times, and the wakeups_ bump ends
  // Run's wait even if the notify comes before it waits.
  pending_.push_back({due, order_++, std::move(bytes)});
  ++wakeups_;
  changed_.notify_all();
}

std::string EmulatedPod::FrameReply(const SimReply& reply, bool* ok) const {
  *ok = false;
  const SimCommand* command = FindByName(reply.command);
  std::string hex;
  if (!command || !SimEncode(command->reply, reply.values, &hex)) {
    std::fprintf(stderr, "podsim: cannot send %s with %zu values\n", reply.command.c_str(), reply.values.size());
    return {};
  }
  // In the four-digit form id 11 starts a binary block: a text frame with
  // that id would be read as one.
  if (!legacy_ && command->id == kBinaryId) {
    std::fprintf(stderr, "podsim: %s cannot go out as a text packet\n", reply.command.c_str());
    return {};
  }
  *ok = true;
  return SimTextFrame(command->id, hex, legacy_);
}

std::vector<SimReply> EmulatedPod::DefaultAnswer(const SimCommand& command, const std::vector<SimValue>& arguments) {
  const std::string& name = command.name;
  const SimIdentity& id = identity_;
  // Runs under mutex_ and may change streaming state.
  if (name == "Ack" || name == "Nack") return {};
  // A request for a binary block gets none: the pod streams its own.
  if (!legacy_ && command.id == kBinaryId) return {};
  if (name == "Stream" || name == "Data_Stream_On" || name == "Data_Stream_Off") {
    // "Stream" with a first argument that is not zero turns streaming on, and with zero or no
    // argument turns it off; these commands still fall through to the reply at the end.
    bool on = name == "Data_Stream_On" || (name == "Stream" && !arguments.empty() && arguments[0].integer != 0);
    if (on && !streaming_) nextBlock_ = Clock::now();
    streaming_ = on;
  }
  if (name == "Reset" && !legacy_) streaming_ = false;
  if (name == "Read_ID")
    return {{"ID_Report",
             {SimValue::Int("uint16", id.deviceType), SimValue::Int("uint8", id.major),
              SimValue::Text(id.LegacySoftwareVersion()), SimValue::Int("uint16", id.deviceId),
              SimValue::Real("float", id.sampleRate)}}};
  if (name == "Get_DA_Specs") return {{"DA_Specs", ZeroValues(FindByName("DA_Specs")->reply)}};
  if (name == "Get_Gain_Specs") return {{"Gain_Specs", ZeroValues(FindByName("Gain_Specs")->reply)}};
  if (name == "Read_Sensor_IDs") return {{"Sensor_ID_Report", {SimValue::Text("")}}};
  if (name == "Get_Dev_Type") return {{name, {SimValue::Int("uint16", id.deviceType)}}};
  if (name == "Get_Dev_Id") return {{name, {SimValue::Int("uint16", id.deviceId)}}};
  if (name == "Sample_Rate") return {{name, {SimValue::Int("uint16", id.sampleRate)}}};
  if (name == "Firmware")
    return {{name,
             {SimValue::Int("uint8", id.major), SimValue::Int("uint8", id.minor), SimValue::Int("uint16", id.build)}}};
  // Any other command is answered under its own name with zero values of its reply signature.
  return {{name, ZeroValues(command.reply)}};
}

void EmulatedPod::HandleRequest(const SimPacket& packet) {
  const SimCommand* found = FindById(packet.id);
  // Filters run in this order: unknown id, undecodable data, Ack or Nack, the ignore count, then
  // refusals; a dropped request still gets recorded by Run.
  if (!found) return;
  const SimCommand command = *found;  // a responder may change the table
  std::vector<SimValue> arguments;
  if (!SimDecode(command.arguments, packet.data, &arguments)) return;
  if (command.name == "Ack" || command.name == "Nack") return;
  if (ignore_ > 0) {
    --ignore_;
    return;
  }
  auto refusal = refusals_.find(command.name);
  if (refusal != refusals_.end() && refusal->second != 0) {
    if (refusal->second > 0) --refusal->second;
    return;
  }
  std::vector<SimReply> replies;
  auto entry = responders_.find(command.name);
  if (entry != responders_.end()) {
    // A copy, run without the lock: responders call back into the pod (and
    // may replace themselves).
    const Responder responder = entry->second;
    // Run holds mutex_ through manual lock calls, so it is released and taken back around the
    // call; entries may be changed meanwhile.
    mutex_.unlock();
    replies = responder(arguments);
    mutex_.lock();
  } else {
    replies = DefaultAnswer(command, arguments);
  }
  // Measured after any responder returns, so a slow responder adds to the delay.
  const Clock::time_point due = Clock::now() + replyDelay_;
  int copies = 1;
  auto repeat = repeats_.find(command.name);
  if (repeat != repeats_.end() && repeat->second > 0) {
    --repeat->second;
    copies = 2;
  }
  for (const auto& reply : replies) {
    bool ok = false;
    std::string frame = FrameReply(reply, &ok);
    // A reply that cannot be framed is skipped, and the other replies still go out.
    for (int copy = 0; ok && copy < copies; ++copy) Schedule(frame, due);
  }
}

void EmulatedPod::Emit(const std::string& bytes) {
  PlainLock lock(outputMutex_);
  if (output_) output_(bytes);
}

void EmulatedPod::Run() {
  mutex_.lock();
  // Each pass handles the input, makes at most one stream block, and sends due frames, and sleeps
  // only when none of these has work.
  while (!stop_) {
    // Taken before the lock is let go for a responder or the output: what
    // comes meanwhile (bytes, a stream switched on) then ends the wait below.
    const uint64_t seen = wakeups_;
    if (!incoming_.empty()) {
      reader_.Feed(incoming_);
      incoming_.clear();
      SimPacket packet;
      while (reader_.Next(&packet)) {
        // Counted once handled: a waiter for the request then finds its
        // replies queued ahead of anything it sends next (a responder runs
        // without the lock, so counting first let a marker overtake them).
        HandleRequest(packet);
        received_.push_back(packet);
        // received_ keeps only the last kKeptPackets packets, but receivedCounts_ keeps counting.
        if (received_.size() > kKeptPackets) received_.pop_front();
        ++receivedCounts_[packet.id];
      }
      // Wakes WaitForReceived callers.
      changed_.notify_all();
    }

    Clock::time_point now = Clock::now();
    // The legacy form never streams blocks.
    const bool blocks = streaming_ && !legacy_;
    if (blocks && now >= nextBlock_) {
      std::string raw = generator_ ? generator_(blocksSent_) : RampBlock(blocksSent_, blockBytes_);
      Schedule(SimBinaryFrame(raw), now);
      ++blocksSent_;
      nextBlock_ += blockPeriod_;
      if (nextBlock_ < now) nextBlock_ = now + blockPeriod_;  // never burst to catch up
    }

    std::vector<Pending> due;
    // Sorted by due time, then by schedule order, so the due frames come off the front in sending
    // order.
    std::stable_sort(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) {
      return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    while (!pending_.empty() && pending_.front().due <= now) {
      due.push_back(std::move(pending_.front()));
      pending_.erase(pending_.begin());
    }
    if (!due.empty() && held_) {
      for (auto& p : due) heldOutput_.push_back(std::move(p.bytes));
      // While held, due frames are parked rather than sent, and the pass starts again.
      continue;
    }
    if (!due.empty()) {
      const bool silent = silent_;
      mutex_.unlock();
      if (!silent)
        for (const auto& p : due) Emit(p.bytes);
      mutex_.lock();
      continue;
    }

    // Sleeps until the earliest pending frame or the next block; with neither it waits only for a
    // wakeups_ change. The inner loop guards against wakeups that change nothing.
    Clock::time_point wake = Clock::time_point::max();
    if (!pending_.empty()) wake = pending_.front().due;
    if (blocks) wake = std::min(wake, nextBlock_);
    while (!stop_ && wakeups_ == seen) {
      if (wake == Clock::time_point::max())
        changed_.wait(mutex_);
      else if (changed_.wait_until(mutex_, wake) == std::cv_status::timeout)
        break;
    }
  }
  mutex_.unlock();
}

}  // namespace podsim
