/*
 * Implements the pod device base. The constructor registers the base command table, builds the
 * packet engine, the boot-loader thread and the watchdog, and prepares the annotation event. A
 * connection is attached into connection_ under connectionLock_ and reaches the engine through the
 * embedded asynchronous wrapper; detaching undoes these steps in reverse, switching streaming and
 * ping off first. Calls by name look up registry commands, encode the caller's values with them,
 * send through the engine and decode the reply into the same values. Destruction requires that
 * PodDeviceDeleter has already run StopThreads; otherwise the destructor aborts.
 */
#include "core/pod/PodDevice.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "core/pod/PodBaseCommands.h"
#include "core/pod/PodBootloader.h"
#include "core/pod/PodChecksum.h"
#include "core/pod/PodSerialNumber.h"
#include "core/pod/PodWatchDogThread.h"

using namespace pod_names;

PodDevice::PodDevice(const std::string& name, bool legacy)
    : legacy_(legacy),
      name_(name),
      annotationVariable_("Anntoation", "string"),
      annotationStream_("Annotations", "", CORE_TYPE_STRING, true, 9, 0.0),
      gapValue_(std::numeric_limits<double>::quiet_NaN()) {
  // The event starts with the current time; CreateAnnotationStream then fills in its other fields.
  data_stream_event_init(&annotationEvent_, cpHighTime::Now());
  // The legacy flag picks which base table is registered, and the engine below gets the matching
  // framing.
  AddCommands(legacy ? PodLegacyBaseCommands() : PodCurrentBaseCommands());
  engine_ = std::make_unique<AsyncPod>();
  engine_->SetLegacyFraming(legacy);
  engine_->SetUnitName(name);
  bootloader_ = std::make_unique<PodBootloaderThread>("", false);
  // The watchdog keeps this device's address, which is why its thread must stop before any
  // destructor runs.
  watchdog_ = std::make_unique<PodWatchDogThread>(this);
  CreateAnnotationStream();
}

PodDevice::~PodDevice() {
  // threadsStopped_ is set only by StopThreads, which the deleter calls before delete.
  if (!threadsStopped_.load()) {
    // The most-derived part is gone already: the threads may have called
    // into it. Loud, so that the first test run shows the owner that forgot.
    std::fprintf(stderr, "PodDevice \"%s\" destroyed with its threads running: own it in a PodDevicePtr\n",
                 name_.c_str());
    std::abort();
  }
  // Detaching comes before the engine is freed, because DetachConnection may still query through
  // the engine (streaming off) and clears the engine's connection.
  DetachConnection();
  engine_.reset();
}

void PodDevice::StopThreads() {
  // The upload switches the watchdog's ping back on at its end: it goes first.
  bootloader_->Shutdown();
  watchdog_->Stop();
  // Set only after both threads have stopped, so the destructor's check cannot pass while one of
  // them is still running.
  threadsStopped_.store(true);
}

void PodDeviceDeleter::operator()(PodDevice* device) const {
  if (!device) return;
  // The threads stop while the most-derived object is still whole; only then do the destructors
  // run.
  device->StopThreads();
  delete device;
}

void PodDevice::CreateAnnotationStream() {
  annotationVariable_.FromString("Test");
  // The event keeps the given time, points at the shared text variable and at this device, and has
  // channel -1 until AddAnnotation sets one.
  annotationEvent_.time_given = 1;
  annotationEvent_.value = &annotationVariable_;
  annotationEvent_.source = this;
  annotationEvent_.channel = -1;
}

// ---- connection

void PodDevice::AttachConnection(std::unique_ptr<IOConnection> connection) {
  // Detaching first means the old connection is closed before a new one is kept; a null argument
  // therefore just leaves the device detached.
  DetachConnection();
  if (!connection) return;
  // The raw pointer is taken before the move, since the unique pointer is empty afterwards.
  IOConnection* attached = connection.get();
  {
    cpMutexLocker lock(connectionLock_);
    connection_ = std::move(connection);
  }
  // The wrapper and the engine are wired outside connectionLock_; only the ownership change needs
  // it.
  asyncConnection_.Attach(attached);
  engine_->SetConnection(&asyncConnection_);
  SetPingEnabled(true);
}

void PodDevice::DetachConnection() {
  // Streaming is switched off while the connection is still attached, so its query can still reach
  // the device.
  if (streaming_.load()) SetStreaming(false);
  SetPingEnabled(false);
  engine_->SetConnection(nullptr);
  // The reader and the watchdog reach the connection only through the
  // wrapper, under its lock: once detached there, nobody else uses it.
  asyncConnection_.Detach();
  // The connection is moved out under the lock but closed outside it. It is destroyed when old
  // leaves scope.
  std::unique_ptr<IOConnection> old;
  {
    cpMutexLocker lock(connectionLock_);
    old = std::move(connection_);
  }
  if (old) old->Close();
}

IOConnection* PodDevice::GetConnection() const {
  cpMutexLocker lock(connectionLock_);
  return connection_.get();
}

std::string PodDevice::GetConnectionDescription() const {
  cpMutexLocker lock(connectionLock_);
  if (!connection_) return "Not Connected";
  std::unique_ptr<IOConnectionSettings> settings = connection_->GetSettings();
  return settings ? settings->GetDescription() : "Error";
}

std::string PodDevice::GetConnectionSerial() const {
  cpMutexLocker lock(connectionLock_);
  if (!connection_) return "";
  std::unique_ptr<IOConnectionSettings> settings = connection_->GetSettings();
  // The cast gives null for connections whose settings are not FTDI ones, and those report an
  // empty serial.
  const auto* ftdi = dynamic_cast<const FTDI_ConnectionSettings*>(settings.get());
  return ftdi ? ftdi->GetSerialMask() : "";
}

bool PodDevice::ReopenConnection() { return asyncConnection_.Reopen(); }

void PodDevice::SetPingEnabled(bool on) {
  // Both switches do nothing when there is no watchdog.
  if (watchdog_) watchdog_->pingEnabled.store(on);
}

void PodDevice::SetPokeEnabled(bool on) {
  if (watchdog_) watchdog_->pokeEnabled.store(on);
}

bool PodDevice::RegisterPacketCallback(int commandId, PodPacketCallback fn, void* context, unsigned timeoutMs) {
  // Without a packet engine the call fails instead of dereferencing null.
  return engine_ && engine_->RegisterCallback(commandId, fn, context, timeoutMs);
}

bool PodDevice::UnregisterPacketCallback(int commandId, PodPacketCallback fn, void* context) {
  return engine_ && engine_->UnregisterCallback(commandId, fn, context);
}

bool PodDevice::ProgramSerialNumber(uint32_t serialNumber) {
  // The connection lock is held through the whole programming, so attaching or detaching waits for
  // it; with no connection a null pointer is passed on.
  cpMutexLocker lock(connectionLock_);
  return ProgramPodSerialNumber(connection_.get(), serialNumber);
}

bool PodDevice::ReadSerialNumber(uint32_t* serialNumber) {
  cpMutexLocker lock(connectionLock_);
  return ReadPodSerialNumber(connection_.get(), serialNumber);
}

// ---- registry

std::unique_ptr<PodCommand> PodDevice::AddCommand(const PodCommand& command) { return commands_.Add(command); }

void PodDevice::AddCommands(const PodCommand* table, size_t count) { commands_.AddAll(table, count); }

// ---- commands by name

bool PodDevice::EncodeCommandV(const std::string& name, std::span<const PodValueRef> arguments, PodPacket* out) const {
  if (!out) return false;
  // The output is reset first, so an unknown name or values that do not fit leave an empty packet.
  out->Reset(kPodNoPacketId);
  const PodCommand* command = commands_.Find(name);
  return command && EncodePodCall(*command, arguments, out);
}

bool PodDevice::SendCommandV(const std::string& name, std::span<const PodValueRef> arguments) {
  PodPacket packet;
  if (!EncodeCommandV(name, arguments, &packet)) return false;
  return engine_ && engine_->WritePacket(packet);
}

PodResult PodDevice::QueryV(const std::string& name, const std::string& replyName,
                            std::span<const PodValueRef> values) {
  const PodCommand* command = commands_.Find(name);
  const PodCommand* replyCommand = commands_.Find(replyName);
  // Both names must be registered; a plain Query passes the same name twice.
  if (!command || !replyCommand) return kPodUnknownCommand;
  return TransactV(command, replyCommand, values);
}

PodResult PodDevice::TransactV(const PodCommand* command, const PodCommand* replyCommand,
                               std::span<const PodValueRef> values, int onceWithinMs) {
  if (!engine_) return kPodNoEngine;
  if (!command || !replyCommand) return kPodUnknownCommand;
  const size_t argumentCount = command->GetArguments().GetCount();
  // The values are the arguments followed by the reply outputs. For example, a command with one
  // argument whose reply has two fields needs exactly 3 values: the first goes to encoding, the
  // next two receive the reply.
  if (values.size() != argumentCount + replyCommand->GetReplyFields().GetCount()) return kPodValueMismatch;
  const auto arguments = values.first(argumentCount);
  const auto outputs = values.subspan(argumentCount);
  // The outputs are checked before anything is sent, so a mismatch costs no wait.
  if (!PodValuesFit(replyCommand->GetReplyFields(), outputs, true)) return kPodValueMismatch;
  PodPacket packet;
  // A packet the writer would refuse is refused here, before any wait.
  if (!EncodePodCall(*command, arguments, &packet) || !engine_->CanFrame(packet)) return kPodValueMismatch;
  PodPacket reply;
  // With onceWithinMs of 0 or more the packet goes out once and waits that long. Otherwise the
  // engine's resending wait adds the command's extra time-out. Either way the wait is for the
  // reply command's id.
  const PodResult result =
      onceWithinMs >= 0
          ? engine_->SendOnceAndWait(packet, &reply, onceWithinMs, replyCommand->GetId(), command->GetName())
          : engine_->SendAndWait(packet, &reply, true, command->GetExtraTimeout(), replyCommand->GetId(),
                                 command->GetName());
  if (result != kPodOk) return result;
  // Outputs are written only after kPodOk; text too short for the reply fields gives
  // kPodShortReply.
  return DecodePodCallReply(*replyCommand, reply, outputs) ? kPodOk : kPodShortReply;
}

int64_t PodDevice::QueryWaitBoundMs(const std::string& name) const {
  const PodCommand* command = commands_.Find(name);
  if (!command || !engine_) return 0;
  // Each try waits the reply time-out plus the command's extra time, and there are retries plus
  // one tries. For example, 500 ms plus 100 ms with 2 retries gives 600 × 3 = 1800 ms. The
  // multiplication is done in 64 bits.
  return static_cast<int64_t>(engine_->replyTimeout.load() + command->GetExtraTimeout()) *
         (engine_->retries.load() + 1);
}

PodResult PodDevice::Transact(PodCommand* command) {
  if (!engine_) return kPodNoEngine;
  if (!command) return kPodUnknownCommand;
  PodPacket packet;
  {
    // The registry lock is taken only around encoding and around decoding, not during the wait.
    cpMutexLocker lock(commands_.GetLock());
    if (!command->EncodeArguments(&packet)) return kPodValueMismatch;
  }
  if (!engine_->CanFrame(packet)) return kPodValueMismatch;
  PodPacket reply;
  const PodResult result =
      engine_->SendAndWait(packet, &reply, true, command->GetExtraTimeout(), kPodAnyId, command->GetName());
  if (result != kPodOk) return result;
  cpMutexLocker lock(commands_.GetLock());
  return command->DecodeReply(&reply) ? kPodOk : kPodShortReply;
}

bool PodDevice::ParseReplyV(const PodPacket* packet, const std::string& name, std::span<const PodValueRef> outputs) {
  const PodCommand* command = commands_.Find(name);
  // A null packet or an unknown name gives false without touching the outputs.
  return packet && command && DecodePodCallReply(*command, *packet, outputs);
}

// ---- device operations

PodResult PodDevice::SetStreaming(bool on) {
  // The flag and the poke are set before the query, so they follow the request whatever the device
  // answers.
  streaming_.store(on);
  SetPokeEnabled(on);
  // Each stream's regulator is reset only when streaming starts.
  if (on) {
    for (uint32_t i = 0; i < GetStreamCount(); ++i)
      if (DataStream* stream = GetStream(i)) stream->GetRegulator().Reset();
  }
  // Legacy devices use two commands without arguments; current ones send "Stream" with a one-byte
  // flag.
  if (legacy_) return Query(on ? kDataStreamOn : kDataStreamOff);
  const uint8_t enable = on ? 1 : 0;
  return Query(kStream, &enable);
}

uint16_t PodDevice::GetDeviceType() {
  // The kept type is cleared before asking, so other threads read 0 while the query runs.
  deviceType_.store(0);
  uint16_t type = 0;
  PodResult result;
  if (legacy_) {
    uint8_t hardwareRevision = 0;
    std::string softwareVersion;
    uint16_t id = 0;
    float sampleRate = 0;
    // Only the model is kept from the legacy ID report; the other fields are discarded.
    result = ReadLegacyId(&type, &hardwareRevision, &softwareVersion, &id, &sampleRate);
  } else {
    result = Query(kGetDevType, &type);
  }
  // A failed query leaves the type unknown and 0.
  typeKnown_.store(result == kPodOk);
  deviceType_.store(result == kPodOk ? type : 0);
  return deviceType_.load();
}

PodResult PodDevice::ReadLegacyId(uint16_t* model, uint8_t* hardwareRevision, std::string* softwareVersion,
                                  uint16_t* id, float* sampleRate) {
  return QueryReply(kReadId, kIdReport, model, hardwareRevision, softwareVersion, id, sampleRate);
}

PodResult PodDevice::GetFirmwareVersion(uint8_t* major, uint8_t* minor, uint16_t* build) {
  uint8_t newMajor = 0, newMinor = 0;
  uint16_t newBuild = 0;
  PodResult result;
  if (legacy_) {
    uint16_t model = 0, id = 0;
    std::string version;
    float sampleRate = 0;
    // On a legacy device the hardware revision from the ID report serves as the major version.
    result = ReadLegacyId(&model, &newMajor, &version, &id, &sampleRate);
    if (result == kPodOk) {
      // "0A1B2C": minor 0x0A, build 0x1B2C; a shorter text leaves the rest 0.
      if (version.size() >= 2) newMinor = static_cast<uint8_t>(PodReadDigits(version.data(), 2));
      if (version.size() >= 6) newBuild = static_cast<uint16_t>(PodReadDigits(version.data() + 2, 4));
    } else {
      // A failed read leaves all three values at 0.
      newMajor = 0;
    }
  } else {
    result = Query(kFirmware, &newMajor, &newMinor, &newBuild);
  }
  // The outputs are written even when the query failed (then as 0s); null pointers are skipped.
  if (major) *major = newMajor;
  if (minor) *minor = newMinor;
  if (build) *build = newBuild;
  return result;
}

bool PodDevice::StartBootload(const std::string& file, bool printProgress) {
  if (!bootloader_) return false;
  // Ping is switched off before the upload starts, so the watchdog does not ping during it.
  SetPingEnabled(false);
  return bootloader_->Start(this, file, printProgress);
}

// ---- annotations

void PodDevice::AddAnnotation(const std::string& text, int channel, const cpHighTime& time) {
  // The stream's own lock keeps the shared event whole while it is delivered.
  cpMutexLocker lock(annotationStream_.GetMutex());
  annotationVariable_.FromString(text);
  annotationEvent_.time = time;
  annotationEvent_.channel = channel;
  annotationStream_.Notify(&annotationEvent_);
}

void PodDevice::AddAnnotationCallback(DataStreamCallback fn, void* userData) {
  annotationStream_.AddCallback(fn, userData);
}

void PodDevice::RemoveAnnotationCallback(DataStreamCallback fn, void* userData) {
  annotationStream_.RemoveCallback(fn, userData);
}

// The unit name is kept in the packet engine; the device keeps no copy of its own.
void PodDevice::SetUnitName(const std::string& name) { engine_->SetUnitName(name); }

std::string PodDevice::GetUnitName() const { return engine_->GetUnitName(); }
