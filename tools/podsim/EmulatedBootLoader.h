// An emulated pod with a boot loader: it works as the pod it wraps until the
// PC sends "Bootload"; from then on it takes Intel-hex records as raw text
// and answers each with "Ack" (id 0) or with "Nack" (id 1) whose text is the
// error code (two hex digits), "00" and the record's number (two hex digits),
// such as "010005". After the end-of-file record it goes back to the pod's
// own firmware. Tests can make chosen records get other answers.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/util/PlainMutex.h"
#include "platform/ftdi/EmulatedDevices.h"
#include "podsim/EmulatedPod.h"
#include "podsim/EmulatedPodPeer.h"

namespace podsim {

class EmulatedBootLoader : public std::enable_shared_from_this<EmulatedBootLoader> {
 public:
  // Error codes of a Nack.
  static constexpr int kBadChecksum = 1;
  static constexpr int kBadStartOfLine = 2;
  static constexpr int kBadRecordType = 3;

  enum class Reply {
    kCheck,  // Ack for a sound record, else Nack with the fault's code
    kAck,
    kNack,          // with the code given
    kSilent,        // no answer
    kStrayOnly,     // another packet ("Status", id 5) in place of an answer
    kStrayThenAck,  // another packet first, then the Ack
  };

  // A boot loader for the pod: hooks "Bootload" of the pod's command table
  // (the hook does nothing once the boot loader is gone).
  static std::shared_ptr<EmulatedBootLoader> Create(std::shared_ptr<EmulatedPod> pod);
  explicit EmulatedBootLoader(std::shared_ptr<EmulatedPod> pod) : pod_(std::move(pod)) {}
  EmulatedBootLoader(const EmulatedBootLoader&) = delete;
  EmulatedBootLoader& operator=(const EmulatedBootLoader&) = delete;

  // How record `number` (from 1, counted since "Bootload") is answered.
  void SetReply(int number, Reply reply, int nackCode = 0);
  // Every record from `number` on goes unanswered.
  void SetSilentFrom(int number);

  bool InBootLoader() const;
  // Times "Bootload" was received.
  int BootloadCount() const;
  // Every byte received while in the boot loader, as received.
  std::string ReceivedText() const;
  // The records taken (without line ends), in order.
  std::vector<std::string> Records() const;
  // What the application firmware would hold: the data bytes of the data
  // records of the last complete upload, by address.
  std::map<uint32_t, uint8_t> Memory() const;

  // The transport's bytes; used by the peer below.
  void Receive(const uint8_t* data, size_t size);

 private:
  void EnterLocked() JEX_REQUIRES(mutex_);
  // Takes complete records off the front of the pending text.
  void TakeRecordsLocked() JEX_REQUIRES(mutex_);
  void AnswerLocked(int number, int fault, const std::string& record) JEX_REQUIRES(mutex_);
  // The code of a record's fault, or 0; a sound data record's bytes go to memory.
  int CheckRecordLocked(const std::string& record, bool* endOfFile) JEX_REQUIRES(mutex_);

  std::shared_ptr<EmulatedPod> pod_;
  mutable PlainMutex mutex_;
  bool active_ JEX_GUARDED_BY(mutex_) = false;
  int bootloads_ JEX_GUARDED_BY(mutex_) = 0;
  int records_ JEX_GUARDED_BY(mutex_) = 0;
  int silentFrom_ JEX_GUARDED_BY(mutex_) = 0;
  std::map<int, std::pair<Reply, int>> replies_ JEX_GUARDED_BY(mutex_);
  std::string received_ JEX_GUARDED_BY(mutex_);
  std::string pending_ JEX_GUARDED_BY(mutex_);
  std::vector<std::string> taken_ JEX_GUARDED_BY(mutex_);
  std::vector<std::string> outgoing_ JEX_GUARDED_BY(mutex_);  // frames to send once the lock is released
  uint32_t segment_ JEX_GUARDED_BY(mutex_) = 0;               // extended address of record types 02 and 04
  std::map<uint32_t, uint8_t> loading_ JEX_GUARDED_BY(mutex_);
  std::map<uint32_t, uint8_t> memory_ JEX_GUARDED_BY(mutex_);
};

// The emulated FTDI peer of a pod with a boot loader.
class EmulatedBootLoaderPeer : public EmulatedPodPeer {
 public:
  EmulatedBootLoaderPeer(std::shared_ptr<EmulatedPod> pod, std::shared_ptr<EmulatedBootLoader> loader,
                         int baudRate = 0);
  void OnReceived(const uint8_t* data, size_t size) override;

 private:
  std::shared_ptr<EmulatedBootLoader> loader_;
};

// Adds an emulated FTDI device with the pod and its boot loader behind it.
std::shared_ptr<jex::ftdi::emulation::EmulatedDevice> AddEmulatedBootLoaderDevice(
    const std::string& description, const std::string& serialNumber, std::shared_ptr<EmulatedPod> pod,
    std::shared_ptr<EmulatedBootLoader> loader, int baudRate = 0);

}  // namespace podsim
