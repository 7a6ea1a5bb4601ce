/*
 * Emulates a boot loader that takes an Intel HEX upload after "Bootload". Create wires the pod's
 * "Bootload" responder to start a session, and Receive buffers incoming bytes and cuts them into
 * records. Each record is checked and answered with an ack, a nack or nothing, following any
 * replies a test has scripted. Data records fill a staging map that becomes the visible memory
 * image when the end-of-file record is acknowledged, which also ends the session.
 * EmulatedBootLoaderPeer sends received bytes to the loader while it is active, and to the pod's
 * packet handling otherwise.
 */
#include "podsim/EmulatedBootLoader.h"

#include <cctype>

#include "podsim/SimWire.h"

namespace podsim {

namespace emulation = jex::ftdi::emulation;

namespace {

constexpr unsigned kAckId = 0;
constexpr unsigned kNackId = 1;
constexpr unsigned kStrayId = 5;  // "Status": any packet that is not an answer

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Expects a hex digit; letters of either case map to 10 to 15.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
}

// Reads two hex characters at at and at+1: "1F" gives 31.
int ReadByte(const std::string& text, size_t at) { return HexValue(text[at]) * 16 + HexValue(text[at + 1]); }

}  // namespace

std::shared_ptr<EmulatedBootLoader> EmulatedBootLoader::Create(std::shared_ptr<EmulatedPod> pod) {
  auto loader = std::make_shared<EmulatedBootLoader>(pod);
  // The pod answers "Bootload" as usual, having entered its boot loader.
  std::weak_ptr<EmulatedBootLoader> weak = loader;
  // The responder holds the loader weakly, so the pod that stores it does not keep the loader
  // alive. If the loader is gone, the pod still answers.
  pod->SetResponder("Bootload", [weak](const std::vector<SimValue>&) {
    if (auto self = weak.lock()) {
      PlainLock lock(self->mutex_);
      self->EnterLocked();
    }
    return std::vector<SimReply>{{"Bootload", {}}};
  });
  return loader;
}

// Resets everything about one upload; received_, taken_ and the last memory_ image persist across
// uploads.
void EmulatedBootLoader::EnterLocked() {
  active_ = true;
  ++bootloads_;
  records_ = 0;
  pending_.clear();
  loading_.clear();
  segment_ = 0;
}

// Fixes the answer for this record number (counted from 1 in each upload), overriding the
// checksum-based choice.
void EmulatedBootLoader::SetReply(int number, Reply reply, int nackCode) {
  PlainLock lock(mutex_);
  replies_[number] = {reply, nackCode};
}

// From this record number on, records go unanswered unless scripted; 0 or less turns this off.
void EmulatedBootLoader::SetSilentFrom(int number) {
  PlainLock lock(mutex_);
  silentFrom_ = number;
}

bool EmulatedBootLoader::InBootLoader() const {
  PlainLock lock(mutex_);
  return active_;
}

int EmulatedBootLoader::BootloadCount() const {
  PlainLock lock(mutex_);
  return bootloads_;
}

std::string EmulatedBootLoader::ReceivedText() const {
  PlainLock lock(mutex_);
  return received_;
}

std::vector<std::string> EmulatedBootLoader::Records() const {
  PlainLock lock(mutex_);
  return taken_;
}

std::map<uint32_t, uint8_t> EmulatedBootLoader::Memory() const {
  PlainLock lock(mutex_);
  return memory_;
}

// received_ logs every byte for tests; pending_ keeps only what has not yet become a record.
void EmulatedBootLoader::Receive(const uint8_t* data, size_t size) {
  std::vector<std::string> answers;
  {
    PlainLock lock(mutex_);
    received_.append(reinterpret_cast<const char*>(data), size);
    pending_.append(reinterpret_cast<const char*>(data), size);
    TakeRecordsLocked();
    answers.swap(outgoing_);
  }
  // Sent without our lock, which the pod's "Bootload" responder takes.
  for (const auto& frame : answers) pod_->SendRaw(frame);
}

// A well-formed record is exactly 11 + 2n characters for n data bytes (':' plus length, address,
// type, data and checksum in hex), so ":00000001FF" is taken as 11 characters. A bad start, a
// non-hex length or a line shorter than its length is taken up to its newline and answered with
// that fault. The loop stops when the session ends, leaving any later bytes in pending_.
void EmulatedBootLoader::TakeRecordsLocked() {
  while (active_ && !pending_.empty()) {
    const char first = pending_[0];
    // Line breaks between records are skipped, so CR LF endings and blank lines are accepted.
    if (first == '\n' || first == '\r') {
      pending_.erase(0, 1);
      continue;
    }
    const size_t lineEnd = pending_.find('\n');
    size_t take = 0;
    int fault = 0;
    if (first != ':') {
      fault = kBadStartOfLine;
    } else if (pending_.size() >= 3 && (!IsHex(pending_[1]) || !IsHex(pending_[2]))) {
      fault = kBadChecksum;
    } else if (pending_.size() >= 3) {
      take = 11 + 2 * static_cast<size_t>(ReadByte(pending_, 1));
      // A line that ends before its length says is cut short.
      if (lineEnd != std::string::npos && lineEnd < take) fault = kBadChecksum;
    }
    if (fault) {
      if (lineEnd == std::string::npos) return;  // the rest of the line is still to come
      take = lineEnd;
    } else if (take == 0 || pending_.size() < take) {
      return;
    }
    std::string record = pending_.substr(0, take);
    pending_.erase(0, take);
    taken_.push_back(record);
    AnswerLocked(++records_, fault, record);
  }
}

// Every character after ':' must be hex, and the byte values, checksum included, must sum to 0 mod
// 256: ":00000001FF" sums 0x01 + 0xFF = 0x100. Types above 5 are refused; type 1 marks the end of
// file.
int EmulatedBootLoader::CheckRecordLocked(const std::string& record, bool* endOfFile) {
  for (size_t i = 1; i < record.size(); ++i)
    if (!IsHex(record[i])) return kBadChecksum;
  int sum = 0;
  for (size_t i = 1; i + 1 < record.size(); i += 2) sum += ReadByte(record, i);
  if ((sum & 0xFF) != 0) return kBadChecksum;
  const int type = ReadByte(record, 7);
  if (type > 5) return kBadRecordType;
  *endOfFile = type == 1;
  return 0;
}

// A framing fault takes precedence over the checksum check. A scripted reply for this number comes
// first, then the silent-from threshold, and only otherwise does the fault choose between nack and
// ack.
void EmulatedBootLoader::AnswerLocked(int number, int fault, const std::string& record) {
  bool endOfFile = false;
  if (!fault) fault = CheckRecordLocked(record, &endOfFile);
  Reply reply = Reply::kCheck;
  int code = 0;
  if (auto found = replies_.find(number); found != replies_.end()) {
    reply = found->second.first;
    code = found->second.second;
  } else if (silentFrom_ > 0 && number >= silentFrom_) {
    reply = Reply::kSilent;
  }
  if (reply == Reply::kCheck) {
    reply = fault ? Reply::kNack : Reply::kAck;
    code = fault;
  }
  const bool legacy = pod_->IsLegacy();
  if (reply == Reply::kStrayOnly || reply == Reply::kStrayThenAck)
    outgoing_.push_back(SimTextFrame(kStrayId, "", legacy));
  // The nack text is the code, "00" and the low byte of the record number, two hex digits each;
  // record 300 reports 0x2C.
  if (reply == Reply::kNack)
    outgoing_.push_back(SimTextFrame(
        kNackId, SimHex(static_cast<unsigned>(code), 2) + "00" + SimHex(static_cast<unsigned>(number) & 0xFF, 2),
        legacy));
  const bool acknowledged = reply == Reply::kAck || reply == Reply::kStrayThenAck;
  if (!acknowledged) return;
  outgoing_.push_back(SimTextFrame(kAckId, "", legacy));
  // Only an acknowledged, fault-free record changes the staged image, so a scripted ack of a bad
  // record stores nothing.
  if (fault) return;
  const int type = ReadByte(record, 7);
  const uint32_t address = static_cast<uint32_t>(ReadByte(record, 3) * 256 + ReadByte(record, 5));
  const int count = ReadByte(record, 1);
  if (type == 0) {
    for (int i = 0; i < count; ++i)
      loading_[segment_ + address + static_cast<uint32_t>(i)] =
          static_cast<uint8_t>(ReadByte(record, 9 + 2 * static_cast<size_t>(i)));
  } else if ((type == 2 || type == 4) && count == 2) {
    const uint32_t value = static_cast<uint32_t>(ReadByte(record, 9) * 256 + ReadByte(record, 11));
    segment_ = type == 2 ? value * 16 : value << 16;
  }
  // The end-of-file record ends the session only when it is acknowledged and fault-free; a nacked
  // or unanswered one leaves the loader active.
  if (endOfFile) {
    // The new firmware starts: the pod speaks packets again.
    memory_ = loading_;
    active_ = false;
  }
}

EmulatedBootLoaderPeer::EmulatedBootLoaderPeer(std::shared_ptr<EmulatedPod> pod,
                                               std::shared_ptr<EmulatedBootLoader> loader, int baudRate)
    : EmulatedPodPeer(std::move(pod), baudRate), loader_(std::move(loader)) {}

// The choice is made per chunk, so bytes that follow the end of a session in the same chunk still
// go to the loader, which leaves them unparsed.
void EmulatedBootLoaderPeer::OnReceived(const uint8_t* data, size_t size) {
  if (loader_->InBootLoader())
    loader_->Receive(data, size);
  else
    EmulatedPodPeer::OnReceived(data, size);
}

std::shared_ptr<emulation::EmulatedDevice> AddEmulatedBootLoaderDevice(const std::string& description,
                                                                       const std::string& serialNumber,
                                                                       std::shared_ptr<EmulatedPod> pod,
                                                                       std::shared_ptr<EmulatedBootLoader> loader,
                                                                       int baudRate) {
  return emulation::AddDevice(description, serialNumber,
                              std::make_shared<EmulatedBootLoaderPeer>(std::move(pod), std::move(loader), baudRate));
}

}  // namespace podsim
