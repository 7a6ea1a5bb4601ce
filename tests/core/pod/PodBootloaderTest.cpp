// Firmware uploads to an emulated boot loader behind an emulated FTDI device.
// The emulated boot loader checks each Intel-hex record with its own parser;
// one fixture file is made by objcopy.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/io/AsyncIOEvent.h"
#include "core/pod/PodDeviceFixture.h"

namespace {

using namespace podtest;
using Reply = podsim::EmulatedBootLoader::Reply;

// One Intel-hex record line.
std::string Record(uint16_t address, int type, const std::vector<uint8_t>& data) {
  char text[16];
  unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF) + static_cast<unsigned>(type);
  std::snprintf(text, sizeof text, ":%02X%04X%02X", static_cast<unsigned>(data.size()), address, type);
  std::string line = text;
  for (uint8_t byte : data) {
    std::snprintf(text, sizeof text, "%02X", byte);
    line += text;
    sum += byte;
  }
  std::snprintf(text, sizeof text, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
  return line + text;
}

std::vector<uint8_t> Bytes(size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(count);
  for (auto& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

// Data records of 16 bytes from address 0 and the end-of-file record.
std::string HexImage(const std::vector<uint8_t>& bytes) {
  std::string text;
  for (size_t at = 0; at < bytes.size(); at += 16) {
    std::vector<uint8_t> chunk(bytes.begin() + static_cast<long>(at),
                               bytes.begin() + static_cast<long>(std::min(at + 16, bytes.size())));
    text += Record(static_cast<uint16_t>(at), 0, chunk);
  }
  return text + Record(0, 1, {});
}

std::map<uint32_t, uint8_t> AsMemory(const std::vector<uint8_t>& bytes) {
  std::map<uint32_t, uint8_t> memory;
  for (size_t i = 0; i < bytes.size(); ++i) memory[static_cast<uint32_t>(i)] = bytes[i];
  return memory;
}

// Counts the boot-load hooks and shortens the reply time-out in the boot
// loader, as device classes may.
class LoaderDevice : public PodDevice {
 public:
  LoaderDevice() : PodDevice("Loader", false) {}
  ~LoaderDevice() override {
    leavesAtEnd.store(leaves.load());
  }

  void EnterBootloadMode() override {
    enters.fetch_add(1);
    pingDuringUpload.store(GetWatchdog()->pingEnabled.load());
    GetPacketEngine()->replyTimeout = bootReplyTimeout.load();
  }
  void LeaveBootloadMode() override { leaves.fetch_add(1); }

  std::atomic<int> enters{0};
  std::atomic<int> leaves{0};
  std::atomic<bool> pingDuringUpload{true};
  std::atomic<int> bootReplyTimeout{jex::test::kReplyWaitMs};
  static std::atomic<int> leavesAtEnd;
};
std::atomic<int> LoaderDevice::leavesAtEnd{0};

class PodBootloaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Shorten(device);
    device.GetPacketEngine()->retries = 2;
    device.AttachConnection(unit.Open());
    loader().SetDevice(&device);
  }

  PodBootloader& loader() { return device.GetBootloader()->GetLoader(); }
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = dir.File(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Runs an upload on the boot-loader thread and waits for its end (as long
  // as a loaded machine needs: the uploads here end).
  bool UploadOnThread(const std::string& path) {
    const int leaves = device.leaves.load();
    if (!device.StartBootload(path, false)) return false;
    return WaitUntil([&] { return device.leaves.load() >= leaves + 2; });
  }

  EmulatedUnit unit{false, true};
  const PodDevicePtr<LoaderDevice> deviceOwner = MakePodDevice<LoaderDevice>();
  LoaderDevice& device = *deviceOwner;
  jex::test::TempDir dir;
};

struct UploadCase {
  const char* name;
  void (*setup)(podsim::EmulatedBootLoader&);
  bool corruptThirdRecord;
  int status;
  int errorCode;
  int errorLine;
  size_t recordsSent;
};

void PrintTo(const UploadCase& c, std::ostream* out) { *out << c.name; }

// Eight data records and the end-of-file record.
const UploadCase kUploads[] = {
    {"EveryRecordAcknowledged", [](podsim::EmulatedBootLoader&) {}, false, PodBootloader::kDone, 0, 0, 9},
    {"NackEndsWithItsCodeAndLine", [](podsim::EmulatedBootLoader& l) { l.SetReply(5, Reply::kNack, 1); }, false,
     PodBootloader::kNackResponse, 1, 5, 5},
    {"CorruptRecordIsRefusedByTheDevice", [](podsim::EmulatedBootLoader&) {}, true, PodBootloader::kNackResponse,
     podsim::EmulatedBootLoader::kBadChecksum, 3, 3},
    {"SilenceTimesOut", [](podsim::EmulatedBootLoader& l) { l.SetSilentFrom(3); }, false, PodBootloader::kTimedOut, 0,
     0, 3},
    {"StrayPacketIsNoAcknowledgement", [](podsim::EmulatedBootLoader& l) { l.SetReply(2, Reply::kStrayOnly); }, false,
     PodBootloader::kTimedOut, 0, 0, 2},
    {"StrayPacketBeforeTheAckIsPassedOver", [](podsim::EmulatedBootLoader& l) { l.SetReply(2, Reply::kStrayThenAck); },
     false, PodBootloader::kDone, 0, 0, 9},
};

class PodBootloaderUpload : public PodBootloaderTest, public ::testing::WithParamInterface<UploadCase> {};

TEST_P(PodBootloaderUpload, EndsAsTheDeviceAnswers) {
  const UploadCase& c = GetParam();
  c.setup(*unit.loader);
  const std::vector<uint8_t> image = Bytes(128, 7);
  std::string text = HexImage(image);
  if (c.corruptThirdRecord) {
    size_t third = text.find(":10002000");
    text[third + 12] = text[third + 12] == '0' ? '1' : '0';
  }
  // Comment and stray lines are not records and are never sent.
  text = "; firmware 1.2\nnot a record\n" + text;
  const std::string path = Write("firmware.hex", text);
  ASSERT_TRUE(loader().SetFile(path));

  const bool done = loader().Upload();
  EXPECT_EQ(done, c.status == PodBootloader::kDone);
  EXPECT_EQ(loader().GetStatus(), c.status) << PodBootloader::GetStatusText(loader().GetStatus());
  EXPECT_EQ(loader().GetErrorCode(), c.errorCode);
  EXPECT_EQ(loader().GetErrorLine(), c.errorLine);
  EXPECT_EQ(unit.loader->Records().size(), c.recordsSent);
  for (const auto& record : unit.loader->Records()) EXPECT_EQ(record[0], ':');
  if (done) {
    EXPECT_FLOAT_EQ(loader().GetProgress(), 100.0f);
    EXPECT_EQ(unit.loader->Memory(), AsMemory(image));
  }
  // Whatever the outcome the link is put back.
  EXPECT_EQ(device.enters.load(), 1);
  EXPECT_EQ(device.leaves.load(), 2);
  EXPECT_FALSE(device.pingDuringUpload.load());
  EXPECT_TRUE(device.GetWatchdog()->pingEnabled.load());
  EXPECT_EQ(device.GetPacketEngine()->replyTimeout.load(), jex::test::kReplyWaitMs);
  EXPECT_EQ(device.GetPacketEngine()->retries.load(), 2);
  EXPECT_FALSE(device.IsStreaming());
}

INSTANTIATE_TEST_SUITE_P(Table, PodBootloaderUpload, ::testing::ValuesIn(kUploads),
                         [](const ::testing::TestParamInfo<UploadCase>& entry) { return entry.param.name; });

TEST_F(PodBootloaderTest, ObjcopyImageWithCrLfLinesArrivesWhole) {
  const std::vector<uint8_t> image = Bytes(300, 11);
  const std::string binary = Write("firmware.bin", std::string(image.begin(), image.end()));
  const std::string hex = dir.File("firmware.hex");
  const std::string command = "objcopy -I binary -O ihex '" + binary + "' '" + hex + "'";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "objcopy is not available";

  ASSERT_TRUE(UploadOnThread(hex));
  EXPECT_EQ(loader().GetStatus(), PodBootloader::kDone);
  EXPECT_EQ(unit.loader->Memory(), AsMemory(image));
  EXPECT_EQ(unit.loader->ReceivedText().find('\r'), std::string::npos);
  EXPECT_FALSE(unit.loader->InBootLoader());  // the end-of-file record started the firmware
  EXPECT_EQ(device.Query("Ping"), kPodOk);
}

// Records of every legal length go out whole, a long comment is skipped
// whole, and a record longer than Intel hex allows stops the upload before
// anything is sent.
TEST_F(PodBootloaderTest, LinesAreReadWholeOrRefusedBeforeAnythingIsSent) {
  const std::vector<uint8_t> image = Bytes(255 + 200, 3);
  std::string longest = Record(0, 0, std::vector<uint8_t>(image.begin(), image.begin() + 255));
  ASSERT_EQ(longest.size(), PodBootloader::kMaxRecordLine + 1);
  const std::string comment = "; " + std::string(300, 'x') + ":10000000" + std::string(40, '0') + "\n";
  const std::string rest = Record(255, 0, std::vector<uint8_t>(image.begin() + 255, image.begin() + 455));
  ASSERT_GT(rest.size(), 256u);
  const std::string text = comment + longest.substr(0, longest.size() - 1) + "\r\n" + rest + Record(0, 1, {});
  ASSERT_TRUE(UploadOnThread(Write("long.hex", text)));
  EXPECT_EQ(loader().GetStatus(), PodBootloader::kDone) << PodBootloader::GetStatusText(loader().GetStatus());
  EXPECT_EQ(unit.loader->Records().size(), 3u);
  EXPECT_EQ(unit.loader->Memory(), AsMemory(image));

  // One character more than the longest record: refused, nothing sent.
  const int entered = device.enters.load();
  const size_t received = unit.loader->ReceivedText().size();
  std::string tooLong = longest;
  tooLong.insert(tooLong.size() - 1, "0");
  ASSERT_TRUE(loader().SetFile(Write("too-long.hex", Record(0, 0, {1}) + tooLong + Record(0, 1, {}))));
  EXPECT_FALSE(loader().Upload());
  EXPECT_EQ(loader().GetStatus(), PodBootloader::kLineTooLong);
  EXPECT_EQ(PodBootloader::GetStatusText(PodBootloader::kLineTooLong), "Line too long");
  EXPECT_EQ(device.enters.load(), entered);
  EXPECT_EQ(unit.loader->ReceivedText().size(), received);
  EXPECT_TRUE(device.GetWatchdog()->pingEnabled.load());
}

TEST_F(PodBootloaderTest, UploadsThatCannotStart) {
  // No file name, no device: refused, nothing changed.
  EXPECT_FALSE(loader().Upload());
  EXPECT_EQ(loader().GetStatus(), PodBootloader::kDone);
  PodBootloader detached;
  ASSERT_TRUE(detached.SetFile(Write("a.hex", HexImage({1, 2, 3}))));
  EXPECT_FALSE(detached.Upload());
  EXPECT_EQ(detached.GetStatus(), PodBootloader::kDone);

  // Missing file and a folder: "Unable to open file", the link put back.
  for (const std::string& path : {dir.File("missing.hex"), dir.path()}) {
    ASSERT_TRUE(loader().SetFile(path));
    EXPECT_FALSE(loader().Upload());
    EXPECT_EQ(loader().GetStatus(), PodBootloader::kCannotOpenFile) << path;
  }
  EXPECT_EQ(device.enters.load(), 0);
  EXPECT_TRUE(device.GetWatchdog()->pingEnabled.load());

  // A pod that does not answer "Bootload" gets no record.
  unit.pod->SetSilent(true);
  device.GetPacketEngine()->replyTimeout = 100;
  ASSERT_TRUE(loader().SetFile(Write("b.hex", HexImage({1, 2, 3}))));
  EXPECT_FALSE(loader().Upload());
  EXPECT_EQ(loader().GetStatus(), PodBootloader::kTimedOut);
  EXPECT_EQ(device.enters.load(), 0);
  EXPECT_EQ(unit.loader->ReceivedText().find(':'), std::string::npos);  // no record went out
}

// The reply wait that makes a record wait far beyond the test's waits for
// its answer (the upload allows three of it): only something else ends that
// wait in time.
constexpr int kBeyondTheTestsRecordWaitMs =
    static_cast<int>(jex::test::kBeyondTheTestsWait / std::chrono::milliseconds(1) / 3);

TEST_F(PodBootloaderTest, ReopenedLinkMidUploadFails) {
  device.bootReplyTimeout = kBeyondTheTestsRecordWaitMs;
  unit.loader->SetSilentFrom(2);
  ASSERT_TRUE(device.StartBootload(Write("c.hex", HexImage(Bytes(64, 3))), false));
  ASSERT_TRUE(WaitUntil([&] { return unit.loader->Records().size() == 2; }));
  AsyncIOEvent reopened;
  reopened.SetKind(AsyncIOEvent::kReopened);
  device.GetPacketEngine()->OnAsyncIOEvent(&reopened);
  ASSERT_TRUE(WaitUntil([&] { return device.leaves.load() == 2; }));
  EXPECT_EQ(loader().GetStatus(), PodBootloader::kFailure);
  EXPECT_EQ(unit.loader->Records().size(), 2u);
}

// The cancel comes while a record waits for an answer that does not come.
TEST_F(PodBootloaderTest, CancelEndsTheUploadAndASecondStartIsRefusedMeanwhile) {
  loader().recordPauseMs = 20;
  device.bootReplyTimeout = kBeyondTheTestsRecordWaitMs;
  unit.loader->SetSilentFrom(3);
  const std::string path = Write("d.hex", HexImage(Bytes(1024, 5)));
  ASSERT_TRUE(device.StartBootload(path, false));
  ASSERT_TRUE(WaitUntil([&] { return unit.loader->Records().size() == 3; }));
  EXPECT_EQ(loader().GetStatus(), PodBootloader::kRunning);
  EXPECT_FALSE(device.StartBootload(path, false));
  EXPECT_FALSE(loader().SetFile("other.hex"));
  loader().Cancel();
  ASSERT_TRUE(WaitUntil([&] { return device.leaves.load() == 2; }));
  EXPECT_EQ(loader().GetStatus(), PodBootloader::kCancelled);
  EXPECT_EQ(unit.loader->Records().size(), 3u) << "a record went out after the cancel";
  EXPECT_TRUE(device.GetWatchdog()->pingEnabled.load());
}

TEST(PodBootloaderLifetime, DestroyingADeviceDuringAnUploadIsClean) {
  jex::test::TempDir dir;
  const std::string path = dir.File("f.hex");
  std::ofstream(path) << HexImage(Bytes(64, 9));
  for (int round = 0; round < 3; ++round) {
    EmulatedUnit unit(false, true);
    unit.loader->SetSilentFrom(2);
    LoaderDevice::leavesAtEnd = 0;
    auto device = MakePodDevice<LoaderDevice>();
    Shorten(*device);
    device->bootReplyTimeout = 500;
    device->AttachConnection(unit.Open());
    ASSERT_TRUE(device->StartBootload(path, false));
    ASSERT_TRUE(WaitUntil([&] { return unit.loader->Records().size() >= 2; }));
    device.reset();  // cancels the upload and waits for it
    EXPECT_EQ(LoaderDevice::leavesAtEnd.load(), 2);
  }
}

}  // namespace
