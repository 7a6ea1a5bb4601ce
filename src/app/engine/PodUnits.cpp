#include "app/engine/PodUnits.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <thread>

#include "core/io/IOConnectionSettings.h"
#include "core/pod/PodCancel.h"
#include "core/util/PlainMutex.h"
#include "devices/PodDeviceFactory.h"
#include "devices/PodIdentification.h"
#include "devices/PodKinds.h"
#include "units/Rotavex.h"
#include "units/Tamsel1740.h"

namespace {

// A unit that has sent nothing for this long is taken as not answering.
constexpr auto kSilentAfter = std::chrono::milliseconds(1000);
// What a silent unit is still given to answer its last commands (the TTL
// line's off level, streaming off on deletion).
constexpr int kSilentReplyTimeoutMs = 200;

class Tamsel1740Unit : public AcquisitionUnit {
 public:
  explicit Tamsel1740Unit(PodDevicePtr<Tamsel1740> device) : device_(std::move(device)) {
    device_->RegisterPacketCallback(kPodAnyId, &Tamsel1740Unit::OnPacket, this);
  }
  // Deleting the device switches streaming off and waits for the answer,
  // resending on silence: for a unit known not to answer, that wait is
  // cut short, so that ending an experiment never hangs on a dead unit.
  ~Tamsel1740Unit() override {
    device_->UnregisterPacketCallback(kPodAnyId, &Tamsel1740Unit::OnPacket, this);
    if (!IsAnswering() && device_->GetPacketEngine()) {
      device_->GetPacketEngine()->replyTimeout.store(kSilentReplyTimeoutMs);
      device_->GetPacketEngine()->retries.store(0);
    }
  }

  std::string GetName() const override { return device_->GetName(); }
  std::vector<UnitChannel> GetChannels() const override {
    std::vector<UnitChannel> channels;
    for (uint32_t i = 0; i < device_->GetStreamCount(); ++i) {
      auto* stream = dynamic_cast<AnalogDataStream*>(device_->GetStream(i));
      if (!stream) continue;
      const AnalogProperties properties = stream->GetAnalogProperties();
      UnitChannel channel;
      channel.name = stream->GetName();
      channel.units = stream->GetUnits();
      channel.adcBits = properties.GetBits();
      channel.sampleRate = stream->GetSampleRate();
      channel.codeToVolts = [properties](int code) { return properties.CodeToValue(code); };
      channels.push_back(channel);
    }
    return channels;
  }
  void AddListener(DataStreamListener* listener) override { device_->AddListener(listener, "ALL"); }
  void RemoveListener(DataStreamListener* listener) override { device_->RemoveListener(listener); }
  bool RegisterPacketCallback(PodPacketCallback callback, void* context) override {
    return device_->RegisterPacketCallback(kPodAnyId, callback, context);
  }
  bool UnregisterPacketCallback(PodPacketCallback callback, void* context) override {
    return device_->UnregisterPacketCallback(kPodAnyId, callback, context);
  }
  void AddAnnotationCallback(DataStreamCallback callback, void* context) override {
    device_->AddAnnotationCallback(callback, context);
  }
  void RemoveAnnotationCallback(DataStreamCallback callback, void* context) override {
    device_->RemoveAnnotationCallback(callback, context);
  }
  bool SetStreaming(bool on) override { return device_->SetStreaming(on) == kPodOk; }
  bool SendTTLOut(uint8_t level) override { return device_->SendTTLOut(level != 0); }
  // A unit known not to answer gets the short wait of its last commands;
  // one that leaves the question unanswered is known so from then on.
  PodResult ReadTTLOut(uint8_t* level, int* waitMs) override {
    *waitMs = IsAnswering() ? device_->GetPacketEngine()->replyTimeout.load() : kSilentReplyTimeoutMs;
    bool on = false;
    const PodResult result = device_->ReadTTLOut(&on, *waitMs);
    if (result == kPodOk) *level = on ? 1 : 0;
    if (result == kPodTimeout) unanswered_.store(true);
    return result;
  }
  bool ReadSerialNumber(uint32_t* serialNumber) override { return device_->ReadSerialNumber(serialNumber); }
  bool IsAnswering() const override {
    return !unanswered_.load() &&
           std::chrono::steady_clock::now().time_since_epoch() - lastPacket_.load() <= kSilentAfter;
  }

 private:
  // Only a packet the unit sent counts, not a notice of the link's own.
  static void OnPacket(PodEvent* event) {
    if (!event || event->status != kPodOk || !event->packet) return;
    if (auto* unit = static_cast<Tamsel1740Unit*>(event->GetContext())) {
      unit->lastPacket_.store(std::chrono::steady_clock::now().time_since_epoch());
      unit->unanswered_.store(false);
    }
  }

  PodDevicePtr<Tamsel1740> device_;
  std::atomic<std::chrono::steady_clock::duration> lastPacket_{std::chrono::steady_clock::now().time_since_epoch()};
  std::atomic<bool> unanswered_{false};  // a question went unanswered, and nothing came since
};

// Every command goes out on the unit's own sender thread, in the order
// given, so that a waited command (SetMode, GetMotorDirection, TurnMotorOff)
// never holds up its caller, the GUI thread among them, however long the
// unit is silent. A waited command that gets no answer marks the unit as
// not answering; until any packet of it arrives again, waited commands are
// sent without waiting (and GetMotorDirection is skipped), but for the motor
// off, which gets one short wait: the end of an experiment tells what it came
// to (WaitForMotorOff, on the end's thread; an end cut short stops the unit's
// waits as the deletion does, and tells what went out). Deleting the unit
// lets the commands already given go out first, in their order, but waits
// for no reply: the wait in progress is cut short (its command sent again,
// unwaited, should it not have gone out) and the rest go out unwaited.
class RotavexUnit : public DeprivationUnit {
 public:
  explicit RotavexUnit(PodDevicePtr<Rotavex> device) : device_(std::move(device)) {
    device_->RegisterPacketCallback(kPodAnyId, &RotavexUnit::OnPacket, this);
    sender_ = std::thread([this] { Run(); });
    pthread_setname_np(sender_.native_handle(), "rvx-sender");
  }
  ~RotavexUnit() override {
    Stop();
    sender_.join();
    device_->UnregisterPacketCallback(kPodAnyId, &RotavexUnit::OnPacket, this);
  }

  // The unit keeps the state the engine told it, as it keeps what its panel
  // and its own keys set: the read-out and a restore after a reset use it.
  bool SendMotorOn() override {
    return Post([](Rotavex& unit, bool) {
      if (unit.SendMotorOn()) unit.SetMotorStateField(1);
    });
  }
  bool SendMotorOff() override {
    return Post([](Rotavex& unit, bool) {
      if (unit.SendMotorOff()) unit.SetMotorStateField(0);
    });
  }
  // What it came to is told to WaitForMotorOff.
  PodResult TurnMotorOff() override {
    Post([this](Rotavex& unit, bool wait) { TellMotorOff(SwitchMotorOff(unit, wait)); }, true);
    return kPodOk;
  }
  MotorOffReport WaitForMotorOff() override {
    PodCancelToken* token = PodCancelToken::Current();
    bool cutShort = false;  // under mutex_
    const bool waiting = !token || token->BeginWait([this, &cutShort] {
      {
        PlainLock lock(mutex_);
        cutShort = true;
      }
      motorOffTold_.notify_all();
    });
    uint64_t given = 0;
    bool told = false;
    {
      PlainLock lock(mutex_);
      given = motorOffsGiven_;
      while (waiting && !cutShort && motorOffsTold_ < given) motorOffTold_.wait(mutex_);
      told = motorOffsTold_ >= given;
    }
    if (waiting && token) token->EndWait();
    // Cut short: the unit's waits end as its deletion would end them, and
    // what each unit came to is told once the rest went out unwaited.
    if (!told) Stop();
    PlainLock lock(mutex_);
    while (motorOffsTold_ < given) motorOffTold_.wait(mutex_);
    return lastMotorOff_;
  }
  PodResult SetMode(uint8_t mode) override {
    Post([this, mode](Rotavex& unit, bool wait) {
      if (!wait || !Waited(unit.SetMode(mode))) unit.SendMode(mode);
    });
    return kPodOk;
  }
  PodResult GetMotorDirection(uint16_t* direction) override {
    (void)direction;  // asked only to see that the unit answers
    Post([this](Rotavex& unit, bool wait) {
      uint16_t value = 0;
      if (wait) Waited(unit.GetMotorDirection(&value));
    });
    return kPodOk;
  }
  bool IsAnswering() const override { return answering_.load(); }
  bool IsMotorOn() const override { return device_->GetMotorStateField() != 0; }
  bool RegisterPacketCallback(PodPacketCallback callback, void* context) override {
    return device_->RegisterPacketCallback(kPodAnyId, callback, context);
  }
  bool UnregisterPacketCallback(PodPacketCallback callback, void* context) override {
    return device_->UnregisterPacketCallback(kPodAnyId, callback, context);
  }
  bool ParseReverseTimeEvent(const PodPacket* packet, int16_t* seconds) override {
    uint16_t value = 0;
    if (!device_->ParseReverseTimeEvent(packet, &value)) return false;
    *seconds = static_cast<int16_t>(value);
    return true;
  }

 private:
  // A command and whether it may wait for the reply (false: the unit is
  // not answering, or is being deleted).
  using Command = std::function<void(Rotavex&, bool wait)>;

  bool Post(Command command, bool motorOff = false) {
    {
      PlainLock lock(mutex_);
      if (stopping_) return false;
      queue_.push_back(std::move(command));
      if (motorOff) ++motorOffsGiven_;
    }
    wake_.notify_all();
    return true;
  }
  void Run() {
    PodCancelScope scope(cancel_);
    mutex_.lock();
    for (;;) {
      while (!stopping_ && queue_.empty()) wake_.wait(mutex_);
      if (queue_.empty()) break;  // stopping, and every command given went out
      Command command = std::move(queue_.front());
      queue_.pop_front();
      const bool wait = !stopping_ && answering_.load();
      mutex_.unlock();
      command(*device_, wait);
      mutex_.lock();
    }
    mutex_.unlock();
  }
  // Whether the waited command went out: false when it was cut short
  // before it surely did (the unit's deletion) or the unit did not answer.
  bool Waited(PodResult result) {
    if (result == kPodTimeout || result == kPodNotConnected) answering_.store(false);
    return result != kPodCancelled;
  }
  // The motor off, waited for unless the unit is being deleted: a unit known
  // not to answer gets one short wait, as the 5730's last commands do. The
  // yoked unit follows whether or not this unit answered, and a unit whose
  // wait was cut short (Stop) is sent it again unwaited (Rotavex::TurnMotorOff).
  MotorOffReport SwitchMotorOff(Rotavex& unit, bool wait) {
    MotorOffReport report;
    Rotavex::YokedAnswer yoked;
    if (wait || !IsStopping()) {
      report.unit.result = unit.TurnMotorOff(wait ? -1 : kSilentReplyTimeoutMs, &yoked);
      report.unit.waitMs = wait ? unit.QueryWaitBoundMs("SetMotorState") : kSilentReplyTimeoutMs;
      Waited(report.unit.result);
    } else {
      unit.SendMotorOff();  // nobody waits for its answer any more
      report.unit = {kPodCancelled, 0, false};
      yoked.name = unit.GetYokedUnitName();
      yoked.yoked = !yoked.name.empty();
    }
    if (yoked.yoked) {
      report.yoked = MotorOffAnswer{yoked.result, yoked.waitMs, yoked.asked};
      report.yokedName = yoked.name;
    }
    return report;
  }
  void TellMotorOff(const MotorOffReport& report) {
    {
      PlainLock lock(mutex_);
      lastMotorOff_ = report;
      ++motorOffsTold_;
    }
    motorOffTold_.notify_all();
  }
  bool IsStopping() {
    PlainLock lock(mutex_);
    return stopping_;
  }
  // From now on nothing is given and the sender waits for no reply: the
  // wait in progress is cut short, the commands given go out unwaited.
  void Stop() {
    {
      PlainLock lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    cancel_.Cancel();
  }
  static void OnPacket(PodEvent* event) {
    if (!event || event->status != kPodOk || !event->packet) return;
    if (auto* unit = static_cast<RotavexUnit*>(event->GetContext())) unit->answering_.store(true);
  }

  PodDevicePtr<Rotavex> device_;
  std::atomic<bool> answering_{true};
  // Taken under a waiting thread's cancel token's lock (its cancel ends
  // WaitForMotorOff), never the other way round.
  PlainMutex mutex_;
  std::condition_variable_any wake_;  // signalled under mutex_
  std::deque<Command> queue_ JEX_GUARDED_BY(mutex_);
  bool stopping_ JEX_GUARDED_BY(mutex_) = false;
  // The motor offs given and those whose outcome is known (they go out in order), and the last one's.
  uint64_t motorOffsGiven_ JEX_GUARDED_BY(mutex_) = 0;
  uint64_t motorOffsTold_ JEX_GUARDED_BY(mutex_) = 0;
  MotorOffReport lastMotorOff_ JEX_GUARDED_BY(mutex_);
  std::condition_variable_any motorOffTold_;  // waits on mutex_
  // Cuts the sender's wait for a reply short when the unit is deleted.
  PodCancelToken cancel_;
  std::thread sender_;
};

// The unit of that kind on the FTDI device with this serial number, or null
// with the reason.
PodDevicePtr<> OpenFtdiUnit(const std::string& serialNumber, int type, std::string* error) {
  const FTDI_ConnectionSettings settings("*", serialNumber, PodWorkingBaudRate(type));
  PodIdentifier::Opening opening = PodIdentifier().OpenUnit(type, settings);
  if (opening.device || !error) return std::move(opening.device);
  const std::string wanted = FindPodKind(type)->name;
  if (opening.answeredType == PodIdentifier::kNoConnection) {
    *error = "The device " + serialNumber + " cannot be opened: " + opening.error;
  } else if (opening.answeredType == 0) {
    *error = "The device " + serialNumber + " does not answer as a " + wanted + ".";
  } else {
    const PodKindDescriptor* found = FindPodKind(opening.answeredType);
    *error = "The device " + serialNumber + " is a " +
             (found ? std::string(found->name) : "pod of type " + std::to_string(opening.answeredType)) +
             ", not a " + wanted + ".";
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<AcquisitionUnit> MakeAcquisitionUnit(PodDevicePtr<Tamsel1740> device) {
  return device ? std::make_unique<Tamsel1740Unit>(std::move(device)) : nullptr;
}

std::unique_ptr<DeprivationUnit> MakeDeprivationUnit(PodDevicePtr<Rotavex> device) {
  return device ? std::make_unique<RotavexUnit>(std::move(device)) : nullptr;
}

std::unique_ptr<AcquisitionUnit> OpenAcquisitionUnit(const std::string& serialNumber, int sampleRate,
                                                     std::string* error) {
  PodDevicePtr<Tamsel1740> device = StaticPodCast<Tamsel1740>(OpenFtdiUnit(serialNumber, Tamsel1740::kDeviceType, error));
  if (!device) return nullptr;
  const PodResult result = device->SetConfig(4000, 0, 10000, 0, static_cast<uint16_t>(sampleRate));
  if (result != kPodOk) {
    if (error) {
      *error = "The acquisition unit " + serialNumber + " did not take " + std::to_string(sampleRate) +
               " samples per second (" + PodResultText(result) + ").";
    }
    return nullptr;
  }
  return MakeAcquisitionUnit(std::move(device));
}

std::unique_ptr<DeprivationUnit> OpenDeprivationUnit(const std::string& serialNumber, std::string* error) {
  return MakeDeprivationUnit(StaticPodCast<Rotavex>(OpenFtdiUnit(serialNumber, Rotavex::kDeviceType, error)));
}
