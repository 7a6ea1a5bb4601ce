// The base of every pod device class.
//
// A device binds one byte-stream connection (which it owns once attached) to
// its packet engine through an embedded asynchronous connection, keeps a
// registry of named commands filled from one of the two base tables (current
// or legacy), sends commands by name with typed values passed by address,
// owns a watchdog that keeps the link alive and a boot-loader thread for
// firmware uploads, publishes its data streams as a stream controller, and
// keeps one more stream of timed text annotations (not among its named
// streams, so "ALL" does not reach it).
//
// Command calls. After the command's name come, in the order of its
// signature, the address of each argument value and then the address of each
// reply field (see PodValueRef.h):
//   uint8_t on = 1;        device.SendCommand("Stream", &on);
//   uint16_t type = 0;     device.Query("Get_Dev_Type", &type);
// The values are checked against the signature before anything is sent.
// The waiting calls return a PodResult (PodResult.h): kPodOk answered, or
// why not, with a text for each. Reply values are written only on kPodOk.
//
// Threads: from construction to destruction a device runs the connection's
// reader, the packet engine, the watchdog and the boot-loader thread. The
// watchdog calls RestoreState on its own thread, and the boot loader calls
// EnterBootloadMode and LeaveBootloadMode on its own. So that these never run
// on a half-destroyed object, a device lives in a PodDevicePtr (made by
// MakePodDevice or the device factory), whose deleter stops both threads
// before any destructor runs; a device destroyed any other way with its
// threads still running aborts the program. Packet callbacks run on the engine's thread:
// they may send (SendCommand) and parse (ParseReply) but must not wait for a
// reply of their own device: such a wait returns kPodWrongThread at once.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "core/io/AsyncIOConnection.h"
#include "core/io/IOConnection.h"
#include "core/pod/AsyncPod.h"
#include "core/pod/PodCall.h"
#include "core/pod/PodCommandRegistry.h"
#include "core/pod/PodEvent.h"
#include "core/pod/PodValueRef.h"
#include "core/streams/DataStream.h"
#include "core/streams/DataStreamController.h"
#include "core/util/cpHighTime.h"
#include "core/util/cpMutex.h"
#include "core/variables/CoreVariable.h"
#include "core/variables/CoreVariableSet.h"

class PodBootloaderThread;
class PodWatchDogThread;

class PodDevice : public DataStreamController {
 public:
  // Registers the base command table of the set (legacy or current), makes
  // the packet engine (framing of the same set), the boot-loader thread, the
  // watchdog (ping and poke off) and the annotation stream. No connection.
  PodDevice(const std::string& name, bool legacy);
  PodDevice(const PodDevice&) = delete;
  PodDevice& operator=(const PodDevice&) = delete;

  // ---- what each device class provides (harmless defaults here)
  // Reads the device's current state into the object.
  virtual void ReadState() {}
  // Sends the kept settings again and restarts streaming where the class
  // streams; the watchdog calls it on its thread after a reconnection or a
  // reported reset. It may wait for replies.
  virtual void RestoreState() {}
  // Sets the link up for the device's boot loader, and back for normal work.
  virtual void EnterBootloadMode() {}
  virtual void LeaveBootloadMode() {}
  // Writes the serial number into the USB descriptor of the device's FTDI
  // chip, changing nothing else there; false without an FTDI connection or
  // when the chip refuses.
  virtual bool ProgramSerialNumber(uint32_t serialNumber);
  // The serial number the attached FTDI connection was opened with (see
  // ReadPodSerialNumber); false when there is none to read.
  virtual bool ReadSerialNumber(uint32_t* serialNumber);
  virtual bool IsReady() { return true; }

  // ---- identity and connection
  std::string GetName() const { return name_; }
  // What the run log calls the unit ("5730"); the device's name unless its
  // class says otherwise.
  std::string GetUnitName() const;
  bool IsLegacy() const { return legacy_; }
  // Detaches any attached connection, then keeps this one (null leaves the
  // device without one). A connection switches the watchdog's ping on.
  void AttachConnection(std::unique_ptr<IOConnection> connection);
  // Streaming off when on, ping off, then the connection is closed and deleted.
  void DetachConnection();
  // The attached connection (still owned by the device), or null. Use it on
  // the thread that attaches and detaches, or from the device's own threads.
  IOConnection* GetConnection() const;
  // "Not Connected" without a connection, "Error" when it keeps no
  // settings, otherwise its settings' one-line description.
  std::string GetConnectionDescription() const;
  // The serial number (as text) of the FTDI device the connection was
  // opened with; empty for other connections, or none.
  std::string GetConnectionSerial() const;
  // Closes and opens the connection again with its settings; false without one.
  bool ReopenConnection();

  AsyncPod* GetPacketEngine() const { return engine_.get(); }
  // Kept, stopped, until the device is destroyed.
  PodWatchDogThread* GetWatchdog() const { return watchdog_.get(); }
  PodBootloaderThread* GetBootloader() const { return bootloader_.get(); }
  // Switches the watchdog's ping or poke (nothing once it is stopped).
  void SetPingEnabled(bool on);
  void SetPokeEnabled(bool on);

  // A packet callback for one command id (-1: every id) with an optional
  // time-out; false without a packet engine.
  bool RegisterPacketCallback(int commandId, PodPacketCallback fn, void* context, unsigned timeoutMs = 0);
  bool UnregisterPacketCallback(int commandId, PodPacketCallback fn, void* context);

  // ---- command registry (filled while the device is built; commands added
  // later are safe to add while other threads send, see PodCommandRegistry)
  // Stores a copy; a name already present is replaced and moves to the end
  // of the list, and the old command is handed back (null for a new name).
  std::unique_ptr<PodCommand> AddCommand(const PodCommand& command);
  void AddCommands(const PodCommand* table, size_t count);
  void AddCommands(std::span<const PodCommand> table) { AddCommands(table.data(), table.size()); }
  PodCommand* FindCommand(const std::string& name) const { return commands_.Find(name); }
  PodCommandRegistry& GetCommands() { return commands_; }

  // ---- commands by name, values by address in signature order
  // Writes the command without waiting; true when the name is registered,
  // the values fit, there is a packet engine and the whole frame was written.
  template <typename... T>
  bool SendCommand(const std::string& name, T*... values) {
    const std::array<PodValueRef, sizeof...(T)> refs{PodValueRef(values)...};
    return SendCommandV(name, refs);
  }
  // Sends and waits for the reply under the same command's id, decoded by
  // its reply signature. Received data are never dropped for it: only a
  // reply that began to arrive before the send is not taken as the answer.
  template <typename... T>
  PodResult Query(const std::string& name, T*... values) {
    const std::array<PodValueRef, sizeof...(T)> refs{PodValueRef(values)...};
    return QueryV(name, name, refs);
  }
  // As Query, but the command goes out once and is never resent: the wait
  // ends `waitMs` after the send (a question whose repeat could be answered
  // in another's place; a unit given one short wait).
  template <typename... T>
  PodResult QueryOnce(int waitMs, const std::string& name, T*... values) {
    const std::array<PodValueRef, sizeof...(T)> refs{PodValueRef(values)...};
    const PodCommand* command = commands_.Find(name);
    return TransactV(command, command, refs, waitMs);
  }
  // The longest a Query of the command waits now: every resend's time-out
  // (0 for an unknown command or without a packet engine).
  int64_t QueryWaitBoundMs(const std::string& name) const;
  // Sends `name` with its arguments, waits for a packet of `replyName`'s id
  // and decodes it by `replyName`'s reply signature.
  template <typename... T>
  PodResult QueryReply(const std::string& name, const std::string& replyName, T*... values) {
    const std::array<PodValueRef, sizeof...(T)> refs{PodValueRef(values)...};
    return QueryV(name, replyName, refs);
  }
  // Decodes a packet a callback received by the reply signature of `name`.
  template <typename... T>
  bool ParseReply(const PodPacket* packet, const std::string& name, T*... outputs) {
    const std::array<PodValueRef, sizeof...(T)> refs{PodValueRef(outputs)...};
    return ParseReplyV(packet, name, refs);
  }

  bool SendCommandV(const std::string& name, std::span<const PodValueRef> arguments);
  PodResult QueryV(const std::string& name, const std::string& replyName, std::span<const PodValueRef> values);
  bool ParseReplyV(const PodPacket* packet, const std::string& name, std::span<const PodValueRef> outputs);
  // The packet `name` would send with these arguments; false for an unknown
  // name or values that do not fit.
  bool EncodeCommandV(const std::string& name, std::span<const PodValueRef> arguments, PodPacket* out) const;
  // Sends `command` and waits for `replyCommand`'s id; arguments then reply
  // outputs as for Query. With `onceWithinMs` of 0 or more it is sent once
  // and waited that long (QueryOnce).
  PodResult TransactV(const PodCommand* command, const PodCommand* replyCommand, std::span<const PodValueRef> values,
                      int onceWithinMs = -1);
  // Sends the values held in the command's argument variables and leaves the
  // reply in its reply variables. Hold GetCommands().GetLock() from filling
  // the arguments to reading the reply if other threads use the same command
  // object, and never on the packet engine's thread.
  PodResult Transact(PodCommand* command);

  // ---- device operations
  // Keeps the flag; on: poke on and every stream's sample clock restarted;
  // off: poke off. Then "Stream" with 1 or 0 ("Data_Stream_On" or
  // "Data_Stream_Off" on a legacy device). The query's result; the flag and
  // the poke follow the request whatever it is.
  PodResult SetStreaming(bool on);
  bool IsStreaming() const { return streaming_.load(); }
  // Asks the device its type ("Get_Dev_Type", or the model of "ID_Report"
  // on a legacy device) and keeps it; 0 when that failed.
  uint16_t GetDeviceType();
  // The kept type code (set by each class's constructor, or the last answer).
  uint16_t GetKnownDeviceType() const { return deviceType_.load(); }
  void SetDeviceType(uint16_t type) { deviceType_.store(type); }
  bool IsTypeKnown() const { return typeKnown_.load(); }
  // "Read_ID" answered by "ID_Report" (legacy devices).
  PodResult ReadLegacyId(uint16_t* model, uint8_t* hardwareRevision, std::string* softwareVersion, uint16_t* id,
                         float* sampleRate);
  // Sets the three to 0, then asks "Firmware" (legacy: derives them from
  // "ID_Report"); the query's result.
  PodResult GetFirmwareVersion(uint8_t* major, uint8_t* minor, uint16_t* build);
  // Starts a firmware upload on the boot-loader thread (ping off first);
  // false when one is running or there is no boot-loader thread.
  bool StartBootload(const std::string& file, bool printProgress);

  // ---- state kept for device classes
  bool IsConfigured() const { return configured_.load(); }
  void SetConfigured(bool configured) { configured_.store(configured); }
  CoreVariableSet& GetConfiguration() { return configuration_; }
  double GetGapValue() const { return gapValue_; }
  // A setting went to the device without a known outcome: it did not
  // answer, or the setting went out without a wait for the answer (a
  // restore's). The device may hold it or not until it is read back; a
  // window counts on these marks to read it back once it answers again
  // (UnitAnswersAgain). Any thread.
  void MarkUnconfirmedSend() { unconfirmedSends_.fetch_add(1); }
  uint64_t GetUnconfirmedSends() const { return unconfirmedSends_.load(); }

  // ---- annotations
  // Publishes the text with its channel and time to the annotation
  // callbacks, on the caller's thread.
  void AddAnnotation(const std::string& text, int channel, const cpHighTime& time);
  void AddAnnotationCallback(DataStreamCallback fn, void* userData);
  void RemoveAnnotationCallback(DataStreamCallback fn, void* userData);
  DataStream& GetAnnotationStream() { return annotationStream_; }

 protected:
  // Only the owner's deleter destroys a device, once its threads are stopped.
  // Detaches the connection (streaming off first), then frees everything.
  ~PodDevice() override;

  // For RestoreState bodies that only forget the streaming request.
  void SetStreamingFlag(bool on) { streaming_.store(on); }
  void SetUnitName(const std::string& name);

 private:
  friend struct PodDeviceDeleter;
  // Stops the boot-loader thread (cancelling an upload and waiting for it)
  // and then the watchdog (finishing a tick in progress), so that neither
  // calls into a class part that is being destroyed. Both objects stay until
  // the base is destroyed: packet callbacks may still touch the watchdog.
  void StopThreads();
  void CreateAnnotationStream();

  const bool legacy_;
  const std::string name_;
  AsyncIOConnection asyncConnection_;

  mutable cpMutex connectionLock_;
  std::unique_ptr<IOConnection> connection_ JEX_GUARDED_BY(connectionLock_);

  PodCommandRegistry commands_;
  std::unique_ptr<AsyncPod> engine_;
  std::atomic<bool> configured_{false};
  CoreVariableSet configuration_;
  std::unique_ptr<PodBootloaderThread> bootloader_;
  std::unique_ptr<PodWatchDogThread> watchdog_;
  std::atomic<bool> threadsStopped_{false};
  std::atomic<bool> streaming_{false};
  std::atomic<bool> typeKnown_{false};
  std::atomic<uint16_t> deviceType_{0};
  std::atomic<uint64_t> unconfirmedSends_{0};

  CoreVariable annotationVariable_;
  data_stream_event_t annotationEvent_;
  DataStream annotationStream_;
  double gapValue_;
};

// Stops the device's threads, then deletes it.
struct PodDeviceDeleter {
  void operator()(PodDevice* device) const;
};

// The owner of a device (or of a device class): a PodDevicePtr<Rotavex>
// converts to a PodDevicePtr<> as a std::unique_ptr would.
template <typename Device = PodDevice>
using PodDevicePtr = std::unique_ptr<Device, PodDeviceDeleter>;

template <typename Device, typename... Args>
PodDevicePtr<Device> MakePodDevice(Args&&... args) {
  return PodDevicePtr<Device>(new Device(std::forward<Args>(args)...));
}

// Hands a device over as its class, which the caller knows it has.
template <typename Device>
PodDevicePtr<Device> StaticPodCast(PodDevicePtr<> device) {
  return PodDevicePtr<Device>(static_cast<Device*>(device.release()));
}
