#include "core/pod/PodBootloader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "core/pod/AsyncPod.h"
#include "core/pod/PodBaseCommands.h"
#include "core/pod/PodChecksum.h"
#include "core/pod/PodDevice.h"

namespace {
constexpr uint16_t kAckId = 0;
constexpr uint16_t kNackId = 1;

// Reads one line whole, its line feed kept, into line (at most `keep`
// characters are stored; *length counts them all). False at the end of the file.
bool ReadLine(FILE* in, size_t keep, std::string* line, size_t* length) {
  line->clear();
  *length = 0;
  int c;
  while ((c = std::fgetc(in)) != EOF) {
    if (*length < keep) line->push_back(static_cast<char>(c));
    ++*length;
    if (c == '\n') break;
  }
  return *length > 0;
}

// The line without its line end ("\n", "\r\n" or "\r").
size_t ContentLength(const std::string& line, size_t length) {
  size_t end = line.size();
  if (end > 0 && line[end - 1] == '\n') {
    --end;
    --length;
  }
  if (end > 0 && line[end - 1] == '\r') --length;
  return length;
}

// True when every record line (":") fits the longest record Intel hex
// allows. Other lines may be of any length: they are never sent.
bool RecordLinesFit(FILE* in) {
  std::string line;
  size_t length = 0;
  bool fit = true;
  while (fit && ReadLine(in, PodBootloader::kMaxRecordLine + 3, &line, &length)) {
    if (line[0] == ':' && ContentLength(line, length) > PodBootloader::kMaxRecordLine) fit = false;
  }
  std::rewind(in);
  return fit;
}

}  // namespace

// ---- PodBootloader

PodBootloader::PodBootloader(const std::string& file) : file_(file) {}

PodBootloader::~PodBootloader() {
  Cancel();
  while (GetStatus() == kRunning) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool PodBootloader::SetFile(const std::string& file) {
  if (GetStatus() == kRunning) return false;
  file_.Set(file);
  return true;
}

std::string PodBootloader::GetFile() const { return file_.Get(); }
void PodBootloader::SetStatus(int status) { status_.Set(status); }
int PodBootloader::GetStatus() const { return status_.Get(); }
void PodBootloader::SetProgress(float progress) { progress_.Set(progress); }
float PodBootloader::GetProgress() const { return progress_.Get(); }

std::string PodBootloader::GetStatusText(int status) {
  switch (status) {
    case kDone: return "Done";
    case kRunning: return "Running";
    case kFailure: return "Failure";
    case kCancelled: return "Cancelled";
    case kCannotOpenFile: return "Unable to open file";
    case kTimedOut: return "Timed out";
    case kNackResponse: return "Nack response";
    case kRetrying: return "Retrying";
    case kLineTooLong: return "Line too long";
    default: return "Unknown";
  }
}

std::string PodBootloader::GetErrorText(int code) {
  switch (code) {
    case 1: return "Bad checksum";
    case 2: return "Invalid charactor as start of line";
    case 3: return "Invalid Intel Hex Command";
    case 4: return "EEPROM Write";
    default: return "Unknown";
  }
}

void PodBootloader::Cancel() {
  cancel_.store(true);
  PlainLock lock(answerLock_);
  answerChanged_.notify_all();
}

void PodBootloader::Retire() {
  retired_.store(true);
  Cancel();
}

bool PodBootloader::Pause(int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
  PlainLock lock(answerLock_);
  while (!cancel_.load() && answerChanged_.wait_until(answerLock_, deadline) != std::cv_status::timeout) {
  }
  return !cancel_.load();
}

void PodBootloader::OnPacket(PodEvent* event) {
  auto* self = static_cast<PodBootloader*>(event ? event->GetContext() : nullptr);
  if (self) self->HandleEvent(*event);
}

void PodBootloader::HandleEvent(const PodEvent& event) {
  PlainLock lock(answerLock_);
  if (!awaiting_ || answered_) return;
  if (event.status == kPodReopened) {
    reopened_ = true;
  } else if (event.status == kPodOk && event.packet && (event.packet->id == kAckId || event.packet->id == kNackId)) {
    answered_ = true;
    answerId_ = event.packet->id;
    const size_t length = std::min<size_t>(event.packet->length, kPodPacketTextSize);
    answerText_.assign(event.packet->text, length);
  } else {
    return;  // not an answer to the record: keep waiting
  }
  answerChanged_.notify_all();
}

PodBootloader::Answer PodBootloader::SendRecord(const char* line, int length, int waitMs, std::string* nack) {
  {
    PlainLock lock(answerLock_);
    awaiting_ = true;
    answered_ = false;
    reopened_ = false;
  }
  device_->GetPacketEngine()->WriteRaw(reinterpret_cast<const uint8_t*>(line), length);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
  PlainLock lock(answerLock_);
  while (!answered_ && !reopened_ && !cancel_.load() &&
         answerChanged_.wait_until(answerLock_, deadline) != std::cv_status::timeout) {
  }
  awaiting_ = false;
  if (reopened_) return Answer::kReopened;
  if (answered_) {
    if (answerId_ != kNackId) return Answer::kAck;
    *nack = answerText_;
    return Answer::kNack;
  }
  return cancel_.load() ? Answer::kCancelled : Answer::kTimedOut;
}

bool PodBootloader::Upload() {
  if (GetStatus() == kRunning || !device_ || !device_->GetPacketEngine() || GetFile().empty() || retired_.load())
    return false;
  SetStatus(kRunning);
  errorCode_.store(0);
  errorLine_.store(0);
  SetProgress(0);
  AsyncPod* engine = device_->GetPacketEngine();
  const int savedTimeout = engine->replyTimeout.load();
  const int savedRetries = engine->retries.load();
  engine->retries.store(3);
  device_->LeaveBootloadMode();  // start from the normal link
  // A retired loader keeps its cancel: the owner is going away.
  if (!retired_.load()) cancel_.store(false);
  engine->RegisterCallback(kPodAnyId, &PodBootloader::OnPacket, this);

  const bool done = RunUpload();

  engine->UnregisterCallback(kPodAnyId, &PodBootloader::OnPacket, this);
  engine->replyTimeout.store(savedTimeout);
  engine->retries.store(savedRetries);
  device_->SetPingEnabled(true);
  device_->LeaveBootloadMode();
  return done;
}

bool PodBootloader::RunUpload() {
  const std::string file = GetFile();
  std::error_code error;
  FILE* in = std::filesystem::is_regular_file(file, error) ? std::fopen(file.c_str(), "rb") : nullptr;
  if (!in) {
    SetStatus(kCannotOpenFile);
    return false;
  }
  auto fail = [&](int status) {
    std::fclose(in);
    SetStatus(status);
    return false;
  };

  // A record cut in pieces would reach the device as two broken ones: a
  // file holding one is refused before anything is sent.
  if (!RecordLinesFit(in)) return fail(kLineTooLong);

  device_->SetStreaming(false);
  device_->SetPingEnabled(false);
  // A device that did not enter its boot loader gets no record.
  const PodResult entered = device_->Query(pod_names::kBootload);
  if (entered != kPodOk) return fail(entered == kPodTimeout ? kTimedOut : kFailure);
  if (!Pause(bootloadPauseMs.load())) return fail(kCancelled);
  device_->EnterBootloadMode();

  std::fseek(in, 0, SEEK_END);
  const long size = std::ftell(in);
  std::fseek(in, 0, SEEK_SET);
  // Read after EnterBootloadMode, which may shorten the reply time-out.
  AsyncPod* engine = device_->GetPacketEngine();
  const int waitMs = engine->replyTimeout.load() * engine->retries.load();

  std::string line;
  size_t read = 0;
  while (!std::feof(in)) {
    const long position = std::ftell(in);
    if (position < 0 || position >= size || cancel_.load()) break;
    const float progress = static_cast<float>(position) / static_cast<float>(size) * 100.0f;
    SetProgress(progress);
    if (printProgress_) {
      std::printf("Bootloading %d %% done.", static_cast<int>(progress));
      std::fflush(stdout);
    }
    // Every record line fits (checked above); longer lines are kept cut,
    // but they are not records and are skipped whole.
    if (!ReadLine(in, kMaxRecordLine + 3, &line, &read)) break;
    // Only record lines (":") are sent; comment lines (";") and anything
    // else are skipped.
    if (line[0] != ':') continue;
    // A file written with CR LF line ends: the boot loader gets LF only.
    const bool lineFeed = line.back() == '\n';
    line.resize(ContentLength(line, line.size()));
    if (lineFeed) line.push_back('\n');
    const int length = static_cast<int>(line.size());
    std::string nack;
    switch (SendRecord(line.c_str(), length, waitMs, &nack)) {
      case Answer::kAck: break;
      case Answer::kCancelled: continue;  // the loop ends at its next test
      case Answer::kTimedOut: return fail(kTimedOut);
      case Answer::kReopened:
        // The device restarted under us: what it kept of the file is unknown.
        return fail(kFailure);
      case Answer::kNack:
        // "ccxxll": code in characters 1-2, line in characters 5-6.
        errorCode_.store(nack.size() >= 6 ? static_cast<int>(PodReadDigits(nack.data(), 2)) : 0);
        errorLine_.store(nack.size() >= 6 ? static_cast<int>(PodReadDigits(nack.data() + 4, 2)) : 0);
        return fail(kNackResponse);
    }
    Pause(recordPauseMs.load());
  }
  std::fclose(in);
  if (cancel_.load()) {
    SetStatus(kCancelled);
    return false;
  }
  SetProgress(100);
  SetStatus(kDone);
  return true;
}

// ---- PodBootloaderThread

PodBootloaderThread::PodBootloaderThread(const std::string& file, bool printProgress) : loader_(file) {
  loader_.SetPrintProgress(printProgress);
  CreateThread("pod-bootloader");
}

PodBootloaderThread::~PodBootloaderThread() { Shutdown(); }

bool PodBootloaderThread::Start(PodDevice* device, const std::string& file, bool printProgress) {
  cpMutexLocker lock(threadLock_);
  if (!running_.load() || busy_ || command_ != kNone || loader_.IsRetired() ||
      loader_.GetStatus() == PodBootloader::kRunning)
    return false;
  if (!loader_.SetFile(file)) return false;
  loader_.SetDevice(device);
  loader_.SetPrintProgress(printProgress);
  command_ = kUpload;
  wake_.Set();
  return true;
}

bool PodBootloaderThread::RequestUpload() {
  cpMutexLocker lock(threadLock_);
  if (!running_.load() || busy_ || command_ != kNone || loader_.IsRetired()) return false;
  command_ = kUpload;
  wake_.Set();
  return true;
}

bool PodBootloaderThread::Shutdown() {
  loader_.Retire();
  {
    cpMutexLocker lock(threadLock_);
    command_ = kQuit;  // an upload still waiting to start never does
    wake_.Set();
  }
  WaitForThread();
  return true;
}

int PodBootloaderThread::Run() {
  while (running_.load()) {
    threadLock_.Lock();
    // The event keeps a wake-up that came before the wait.
    while (command_ == kNone) {
      wake_.Wait(threadLock_);
      threadLock_.Lock();
    }
    const int command = command_;
    command_ = kNone;
    busy_ = command == kUpload;
    threadLock_.Unlock();
    if (command == kQuit) {
      running_.store(false);
      break;
    }
    loader_.Upload();
    cpMutexLocker lock(threadLock_);
    busy_ = false;
  }
  return 0;
}
