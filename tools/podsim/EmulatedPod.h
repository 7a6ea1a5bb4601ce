// An emulated pod: parses what the PC sends, answers from a command table,
// streams binary blocks on a timer, and misbehaves on request.
//
// The pod knows nothing of how its bytes travel. A transport (the emulated
// FTDI backend in-process, a pty or a loopback TCP port) hands it what the PC
// writes through Receive() and delivers what it says through the output set
// with SetOutput(). One worker thread of the pod's own does all the talking,
// so output is never emitted on the transport's calling thread. Responders
// run on that thread without the pod's lock, so they may call the pod.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/util/PlainMutex.h"
#include "podsim/SimCommands.h"
#include "podsim/SimWire.h"

namespace podsim {

// One packet the pod sends: a command of its table and its reply values.
struct SimReply {
  std::string command;
  std::vector<SimValue> values;
};

// What a pod says about itself when asked.
struct SimIdentity {
  unsigned deviceType = 0;  // "Get_Dev_Type"; the model of "ID_Report"
  unsigned deviceId = 1;    // "Get_Dev_Id"; the id of "ID_Report"
  unsigned major = 1;       // "Firmware"; the hardware revision of "ID_Report"
  unsigned minor = 0;
  unsigned build = 0;
  unsigned sampleRate = 2000;  // "Sample_Rate"; "ID_Report"

  // The software version of "ID_Report": minor and build as hexadecimal
  // digits ("0A1B2C" for minor 0x0A, build 0x1B2C), as the legacy pods
  // carry their firmware version.
  std::string LegacySoftwareVersion() const;
};

class EmulatedPod {
 public:
  using Clock = std::chrono::steady_clock;
  using Output = std::function<void(const std::string& bytes)>;
  // Answers one request: the packets to send back (none: no answer).
  using Responder = std::function<std::vector<SimReply>(const std::vector<SimValue>& arguments)>;
  // The raw bytes of stream block number `index`.
  using BlockGenerator = std::function<std::string(uint64_t index)>;

  // A pod of the current command set, or of the legacy one (two-digit framing).
  explicit EmulatedPod(bool legacy = false);
  ~EmulatedPod();
  EmulatedPod(const EmulatedPod&) = delete;
  EmulatedPod& operator=(const EmulatedPod&) = delete;

  bool IsLegacy() const { return legacy_; }

  // ---- transport side
  // Where the pod's bytes go; null to stop. Returns once no call of the old
  // output is in progress, so a transport may go away right after.
  void SetOutput(Output output);
  // What the PC wrote. Never blocks on the pod's work.
  void Receive(const void* bytes, size_t count);
  // Called by DropLink() (false) and RestoreLink() (true): the transport cuts
  // and restores the link its own way.
  void SetLinkControl(std::function<void(bool up)> control);

  // ---- command table
  // Adds a command; a command of a name already present replaces it.
  void AddCommand(const SimCommand& command);
  void AddCommands(const std::vector<SimCommand>& commands);
  // Forgets the command of that name; its responder stays for a command of
  // the same name added later.
  void RemoveCommand(const std::string& name);
  bool HasCommand(const std::string& name) const;
  // Answers requests of this command with the responder's packets.
  void SetResponder(const std::string& name, Responder responder);
  // Answers requests of this command with these values under its own id.
  void SetReplyValues(const std::string& name, std::vector<SimValue> values);
  void SetIdentity(const SimIdentity& identity);
  SimIdentity GetIdentity() const;

  // ---- misbehaviour
  // A silent pod says nothing at all (no answers, no stream) but still listens.
  void SetSilent(bool silent);
  // A held pod keeps everything it would say, and says it, in order, once
  // let go: a test holds a unit silent, checks that nobody waits for it, and
  // then lets it answer what it was asked meanwhile.
  void Hold(bool held);
  bool IsHeld() const;
  // What it keeps to say (frames and blocks) while held.
  size_t HeldOutputs() const;
  // Answers go out this long after the request.
  void SetReplyDelay(std::chrono::milliseconds delay);
  // The next n requests (of any command but "Ack" and "Nack") get no answer.
  void IgnoreNext(int requests);
  // The next n requests of this command get no answer (-1: every one until
  // cleared with 0): the pod refuses them. Its responder is not called.
  void RefuseNext(const std::string& command, int requests = 1);
  // The answers to the next n requests of this command go out twice, the
  // second right after the first (a unit, or a link, that repeats a frame).
  void AnswerTwice(const std::string& command, int requests = 1);
  // Bytes sent as they are, now (after anything already due).
  void SendRaw(const std::string& bytes);
  void SendGarbage(size_t count);
  // An unsolicited packet of a command of the table.
  bool SendPacket(const std::string& command, const std::vector<SimValue>& values = {});
  // The pod reset itself: streaming stops and a "Reset" packet (id 3) goes out.
  void SendReset();
  // A binary block (id 11); nothing on a legacy link.
  void SendBinaryBlock(const std::string& raw);
  // Cuts the link through the transport; the pod stops streaming and forgets
  // what it had not yet sent, as if it had lost power.
  void DropLink();
  void RestoreLink();

  // ---- streaming (binary blocks of the current framing; a legacy pod
  // keeps the streaming state but sends no blocks, which its link cannot carry)
  // Block size in raw bytes and the time between blocks.
  void SetStreamBlock(size_t bytes, std::chrono::milliseconds period);
  void SetBlockGenerator(BlockGenerator generator);
  void StartStreaming();
  void StopStreaming();
  bool IsStreaming() const;
  uint64_t BlocksSent() const;

  // ---- what the PC sent
  // The latest packets, at most kKeptPackets of them (a pod may run for days).
  static constexpr size_t kKeptPackets = 10000;
  std::vector<SimPacket> Received() const;
  // Every request of the command since the last ClearReceived.
  int CountReceived(const std::string& command) const;
  // The arguments of each request of the command received, oldest first.
  std::vector<std::vector<SimValue>> ReceivedValues(const std::string& command) const;
  // The names of the requests received, oldest first, without "Ping".
  std::vector<std::string> ReceivedNames() const;
  // Waits until `count` requests of the command have arrived and been
  // handled: their replies are queued ahead of whatever is sent after.
  bool WaitForReceived(const std::string& command, int count, std::chrono::milliseconds timeout) const;
  void ClearReceived();
  int BadFrames() const;

  // A ramp of signed 16-bit samples, three per six bytes (little-endian).
  static std::string RampBlock(uint64_t index, size_t bytes);

 private:
  struct Pending {
    Clock::time_point due;
    uint64_t order;
    std::string bytes;
  };

  void Run();
  // Releases the lock while a responder runs.
  void HandleRequest(const SimPacket& packet) JEX_REQUIRES(mutex_);
  std::vector<SimReply> DefaultAnswer(const SimCommand& command, const std::vector<SimValue>& arguments)
      JEX_REQUIRES(mutex_);
  std::string FrameReply(const SimReply& reply, bool* ok) const JEX_REQUIRES(mutex_);
  const SimCommand* FindById(unsigned id) const JEX_REQUIRES(mutex_);
  const SimCommand* FindByName(const std::string& name) const JEX_REQUIRES(mutex_);
  int CountReceivedLocked(const std::string& command) const JEX_REQUIRES(mutex_);
  void Schedule(std::string bytes, Clock::time_point due) JEX_REQUIRES(mutex_);
  void Emit(const std::string& bytes);

  const bool legacy_;
  mutable PlainMutex mutex_;
  mutable std::condition_variable_any changed_;
  PlainMutex outputMutex_;
  Output output_ JEX_GUARDED_BY(outputMutex_);
  std::function<void(bool)> linkControl_ JEX_GUARDED_BY(mutex_);

  std::vector<SimCommand> commands_ JEX_GUARDED_BY(mutex_);
  std::map<std::string, Responder> responders_ JEX_GUARDED_BY(mutex_);
  SimIdentity identity_ JEX_GUARDED_BY(mutex_);

  std::string incoming_ JEX_GUARDED_BY(mutex_);
  SimFrameReader reader_ JEX_GUARDED_BY(mutex_);
  std::deque<SimPacket> received_ JEX_GUARDED_BY(mutex_);
  std::map<unsigned, int> receivedCounts_ JEX_GUARDED_BY(mutex_);  // by command id
  std::vector<Pending> pending_ JEX_GUARDED_BY(mutex_);
  uint64_t order_ JEX_GUARDED_BY(mutex_) = 0;
  uint64_t wakeups_ JEX_GUARDED_BY(mutex_) = 0;  // bumped by everything the worker must look at

  bool silent_ JEX_GUARDED_BY(mutex_) = false;
  bool held_ JEX_GUARDED_BY(mutex_) = false;
  std::vector<std::string> heldOutput_ JEX_GUARDED_BY(mutex_);
  std::chrono::milliseconds replyDelay_ JEX_GUARDED_BY(mutex_){0};
  int ignore_ JEX_GUARDED_BY(mutex_) = 0;
  std::map<std::string, int> refusals_ JEX_GUARDED_BY(mutex_);
  std::map<std::string, int> repeats_ JEX_GUARDED_BY(mutex_);

  bool streaming_ JEX_GUARDED_BY(mutex_) = false;
  size_t blockBytes_ JEX_GUARDED_BY(mutex_) = 60;
  std::chrono::milliseconds blockPeriod_ JEX_GUARDED_BY(mutex_){10};
  Clock::time_point nextBlock_ JEX_GUARDED_BY(mutex_);
  uint64_t blocksSent_ JEX_GUARDED_BY(mutex_) = 0;
  BlockGenerator generator_ JEX_GUARDED_BY(mutex_);  // runs on the worker under the lock

  bool stop_ JEX_GUARDED_BY(mutex_) = false;
  std::thread worker_;
};

}  // namespace podsim
