// Firmware upload to a pod's own boot loader.
//
// The upload asks the device to enter its boot loader ("Bootload"), lets the
// device class set the link up for it, then sends the records of an
// Intel-hex file one by one as raw text and waits for the boot loader's
// answer to each: "Ack" (id 0) lets it go on, "Nack" (id 1) carries an error
// code and line and ends it. Other packets are not answers; the wait for a
// record goes on past them. Every device owns a PodBootloaderThread, which
// runs one upload at a time; callers follow it by polling status and progress.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <string>

#include "core/pod/PodEvent.h"
#include "core/util/LockedField.h"
#include "core/util/PlainMutex.h"
#include "core/util/cpMutex.h"
#include "core/util/cpThread.h"

class PodDevice;

class PodBootloader {
 public:
  enum Status {
    kDone = 0,
    kRunning = 1,
    kFailure = 2,  // the device refused "Bootload", or its link was reopened mid-upload
    kCancelled = 3,
    kCannotOpenFile = 4,
    kTimedOut = 5,
    kNackResponse = 6,
    kRetrying = 7,
    kLineTooLong = 8,  // a record line longer than Intel hex allows; nothing was sent
  };

  // The longest Intel-hex record line: ":", count, address, type, 255 data
  // bytes and the checksum, without its line end.
  static constexpr size_t kMaxRecordLine = 1 + 2 + 4 + 2 + 2 * 255 + 2;

  explicit PodBootloader(const std::string& file = "");
  // Cancels a running upload and waits for it to end.
  ~PodBootloader();
  PodBootloader(const PodBootloader&) = delete;
  PodBootloader& operator=(const PodBootloader&) = delete;

  // Pauses of the upload: after "Bootload" before the first record, and
  // after each record's answer. Tests shorten them.
  std::atomic<int> bootloadPauseMs{1000};
  std::atomic<int> recordPauseMs{100};

  // False while an upload runs.
  bool SetFile(const std::string& file);
  std::string GetFile() const;
  // Not while an upload runs (the owning thread sees to that).
  void SetDevice(PodDevice* device) { device_ = device; }
  void SetPrintProgress(bool print) { printProgress_ = print; }

  int GetStatus() const;
  float GetProgress() const;
  int GetErrorCode() const { return errorCode_.load(); }
  int GetErrorLine() const { return errorLine_.load(); }
  static std::string GetStatusText(int status);
  static std::string GetErrorText(int code);

  // Runs the upload on the calling thread; true when the whole file went
  // through. Refused (false, nothing changed) while one runs, without a
  // device or file name, and once the loader is retired.
  bool Upload();
  // Ends a running upload at its next step (status "Cancelled").
  void Cancel();
  // Cancel, and refuse uploads from now on (the owner is going away).
  void Retire();
  bool IsRetired() const { return retired_.load(); }

 private:
  // What the wait for one record's answer came to.
  enum class Answer { kAck, kNack, kTimedOut, kReopened, kCancelled };

  void SetStatus(int status);
  void SetProgress(float progress);
  static void OnPacket(PodEvent* event);
  void HandleEvent(const PodEvent& event);
  // Writes one record and waits for its answer; a Nack's text goes to `nack`.
  Answer SendRecord(const char* line, int length, int waitMs, std::string* nack);
  // Sleeps, or returns early (false) on a cancel.
  bool Pause(int milliseconds);
  // Steps 3 to 9 of an upload; the status is set on the way.
  bool RunUpload();

  LockedValue<int> status_{kDone};
  LockedValue<float> progress_{0.0f};
  bool printProgress_ = false;
  PodDevice* device_ = nullptr;
  LockedValue<std::string> file_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> retired_{false};
  std::atomic<int> errorLine_{0};
  std::atomic<int> errorCode_{0};

  // The answer to the record in flight.
  PlainMutex answerLock_;
  std::condition_variable_any answerChanged_;
  bool awaiting_ JEX_GUARDED_BY(answerLock_) = false;
  bool answered_ JEX_GUARDED_BY(answerLock_) = false;
  bool reopened_ JEX_GUARDED_BY(answerLock_) = false;
  uint16_t answerId_ JEX_GUARDED_BY(answerLock_) = 0;
  std::string answerText_ JEX_GUARDED_BY(answerLock_);
};

class PodBootloaderThread final : public cpThread {
 public:
  PodBootloaderThread(const std::string& file, bool printProgress);
  // Shutdown().
  ~PodBootloaderThread();
  PodBootloaderThread(const PodBootloaderThread&) = delete;
  PodBootloaderThread& operator=(const PodBootloaderThread&) = delete;

  // Starts an upload of the file to the device; false while one runs or
  // waits to start, or after Shutdown.
  bool Start(PodDevice* device, const std::string& file, bool printProgress);
  // Wakes the thread for an upload with the loader's present device and
  // file; false while one runs or waits to start.
  bool RequestUpload();
  // Cancels a running upload, waits for it to end and ends the thread. After
  // it the device is no longer called. Safe to call more than once.
  bool Shutdown();

  PodBootloader& GetLoader() { return loader_; }

 protected:
  int Run() override;

 private:
  enum Command { kNone = 0, kUpload = 1, kQuit = 2 };

  PodBootloader loader_;
  cpMutex threadLock_;
  cpCondition wake_{&threadLock_};
  int command_ JEX_GUARDED_BY(threadLock_) = kNone;
  bool busy_ JEX_GUARDED_BY(threadLock_) = false;  // an upload was taken and runs
  std::atomic<bool> running_{true};
};
