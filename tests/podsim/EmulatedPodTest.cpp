// The emulated pod: answers from its table, streams, and misbehaves on request.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "podsim/EmulatedPod.h"
#include "support/Wait.h"

namespace podsim {
namespace {

using namespace std::chrono_literals;

const std::string STX = "\x02";
const std::string ETX = "\x03";

// Collects what the pod sends.
class Capture {
 public:
  void Attach(EmulatedPod& pod) {
    pod.SetOutput([this](const std::string& bytes) {
      std::lock_guard<std::mutex> lock(mutex_);
      bytes_ += bytes;
      changed_.notify_all();
    });
  }
  // Waits until the bytes hold `text` (or the time is up); returns all bytes.
  std::string WaitFor(const std::string& text, std::chrono::milliseconds timeout = 30s) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return bytes_.find(text) != std::string::npos; });
    return bytes_;
  }
  // Waits as WaitFor does; whether the text came.
  bool Saw(const std::string& text, std::chrono::milliseconds timeout = 30s) {
    return WaitFor(text, timeout).find(text) != std::string::npos;
  }
  std::string Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string all;
    all.swap(bytes_);
    return all;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string bytes_;
};

void Send(EmulatedPod& pod, const std::string& frame) { pod.Receive(frame.data(), frame.size()); }

class EmulatedPodTest : public ::testing::Test {
 protected:
  void SetUp() override { capture.Attach(pod); }
  void TearDown() override { pod.SetOutput(nullptr); }
  EmulatedPod pod;
  Capture capture;
};

TEST_F(EmulatedPodTest, AnswersFromItsTable) {
  SimIdentity identity;
  identity.deviceType = 14;
  identity.major = 2;
  identity.minor = 3;
  identity.build = 0x1234;
  pod.SetIdentity(identity);
  Send(pod, SimTextFrame(2, "", false));
  Send(pod, SimTextFrame(8, "", false));
  Send(pod, SimTextFrame(12, "", false));
  std::string firmware = SimTextFrame(12, "02031234", false);
  std::string out = capture.WaitFor(firmware);
  EXPECT_EQ(out, STX + "00023D" + ETX + SimTextFrame(8, "000E", false) + firmware);
  EXPECT_EQ(pod.CountReceived("Ping"), 1);

  // Acks get no answer; a responder replaces the default one.
  pod.SetReplyValues("Error", {SimValue::Int("uint16", 7)});
  Send(pod, SimTextFrame(0, "", false));
  Send(pod, SimTextFrame(4, "", false));
  EXPECT_EQ(capture.WaitFor(SimTextFrame(4, "0007", false)), out + SimTextFrame(4, "0007", false));
}

TEST_F(EmulatedPodTest, StreamsBinaryBlocksWhileAskedTo) {
  pod.SetStreamBlock(6, 5ms);
  pod.SetBlockGenerator([](uint64_t) { return std::string("\x02\x03\x00\x01\x02\x03", 6); });
  Send(pod, SimTextFrame(6, "01", false));
  std::string block = SimBinaryFrame(std::string("\x02\x03\x00\x01\x02\x03", 6));
  ASSERT_TRUE(capture.Saw(block + block + block));
  EXPECT_TRUE(pod.IsStreaming());
  Send(pod, SimTextFrame(6, "00", false));
  // Seen under the pod's lock, the request has stopped the blocks; a marker
  // sent after the last of them comes after any block still due.
  ASSERT_TRUE(pod.WaitForReceived("Stream", 2, 30s));
  const uint64_t sent = pod.BlocksSent();
  capture.Take();
  pod.SendRaw("marker");
  ASSERT_TRUE(capture.Saw("marker"));
  EXPECT_EQ(pod.BlocksSent(), sent);
  EXPECT_FALSE(pod.IsStreaming());
}

TEST_F(EmulatedPodTest, AHeldPodAnswersInOrderOnceLetGo) {
  pod.Hold(true);
  Send(pod, SimTextFrame(2, "", false));
  ASSERT_TRUE(jex::test::WaitUntil([&] { return pod.HeldOutputs() == 1; }));
  pod.SendRaw("marker");
  ASSERT_TRUE(jex::test::WaitUntil([&] { return pod.HeldOutputs() == 2; }));
  Send(pod, SimTextFrame(2, "", false));
  ASSERT_TRUE(jex::test::WaitUntil([&] { return pod.HeldOutputs() == 3; }));
  EXPECT_EQ(capture.Take(), "");  // all kept, nothing said
  pod.Hold(false);
  const std::string ping = STX + "00023D" + ETX;
  EXPECT_TRUE(capture.Saw(ping + "marker" + ping));
  EXPECT_EQ(pod.HeldOutputs(), 0u);
}

TEST_F(EmulatedPodTest, MisbehavesOnRequest) {
  pod.SetSilent(true);
  Send(pod, SimTextFrame(2, "", false));
  ASSERT_TRUE(pod.WaitForReceived("Ping", 1, std::chrono::seconds(30)));
  pod.SetSilent(false);

  pod.IgnoreNext(1);
  Send(pod, SimTextFrame(2, "", false));
  Send(pod, SimTextFrame(8, "", false));
  std::string out = capture.WaitFor(SimTextFrame(8, "0000", false));
  EXPECT_EQ(out, SimTextFrame(8, "0000", false));  // the silent Ping and the ignored one got nothing

  // The next Ping's answer twice, the one after once; a marker after them.
  capture.Take();
  pod.AnswerTwice("Ping");
  Send(pod, SimTextFrame(2, "", false));
  Send(pod, SimTextFrame(2, "", false));
  Send(pod, SimTextFrame(8, "", false));
  const std::string ping = STX + "00023D" + ETX;
  EXPECT_EQ(capture.WaitFor(SimTextFrame(8, "0000", false)), ping + ping + ping + SimTextFrame(8, "0000", false));
  capture.Take();

  pod.SetReplyDelay(80ms);
  auto asked = std::chrono::steady_clock::now();
  Send(pod, SimTextFrame(2, "", false));
  ASSERT_TRUE(capture.Saw(STX + "00023D"));
  EXPECT_GE(std::chrono::steady_clock::now() - asked, 80ms);
  capture.Take();

  pod.SetReplyDelay(0ms);
  pod.StartStreaming();
  pod.SendReset();
  std::string reset = SimTextFrame(3, "", false);
  ASSERT_TRUE(capture.Saw(reset));
  EXPECT_FALSE(pod.IsStreaming());

  capture.Take();
  pod.SendGarbage(300);
  pod.SendRaw("marker");
  std::string garbage = capture.WaitFor("marker");
  ASSERT_EQ(garbage.size(), 306u);
  garbage.resize(300);
  EXPECT_EQ(garbage.find('\x02'), std::string::npos);

  std::string link;
  pod.SetLinkControl([&](bool up) { link += up ? "up" : "down"; });
  pod.DropLink();
  pod.RestoreLink();
  EXPECT_EQ(link, "downup");
}

TEST_F(EmulatedPodTest, AResponderMayWaitForAnotherThreadThatUsesThePod) {
  // Responders run without the pod's lock: one that waits for another thread
  // calling the pod (an emulated unit's own threads do) is not stuck behind
  // the request it answers.
  std::thread other;
  std::promise<void> sent;
  std::future<void> otherSent = sent.get_future();
  bool otherFinished = false;
  pod.SetResponder("Ping", [&](const std::vector<SimValue>&) {
    other = std::thread([&] {
      pod.SendPacket("Error", {SimValue::Int("uint16", 9)});
      sent.set_value();
    });
    otherFinished = otherSent.wait_for(2s) == std::future_status::ready;
    return std::vector<SimReply>{{"Ping", {}}};
  });
  Send(pod, SimTextFrame(2, "", false));
  EXPECT_EQ(capture.WaitFor(STX + "00023D" + ETX), SimTextFrame(4, "0009", false) + STX + "00023D" + ETX);
  other.join();
  EXPECT_TRUE(otherFinished);
}

TEST_F(EmulatedPodTest, ARequestCountsAsReceivedOnceItsAnswerIsQueued) {
  // A test waits for a request and then sends a marker to know the answer is
  // out: the answer must come before the marker, even from a responder that
  // takes its time.
  std::promise<void> entered, release;
  std::shared_future<void> released = release.get_future().share();
  pod.SetResponder("Ping", [&entered, released](const std::vector<SimValue>&) {
    entered.set_value();
    released.wait();
    return std::vector<SimReply>{{"Ping", {}}};
  });
  Send(pod, SimTextFrame(2, "", false));
  entered.get_future().wait();
  EXPECT_FALSE(pod.WaitForReceived("Ping", 1, 0ms)) << "counted while its responder still runs";
  release.set_value();
  ASSERT_TRUE(pod.WaitForReceived("Ping", 1, 30s));
  pod.SendRaw("marker");
  EXPECT_EQ(capture.WaitFor("marker"), STX + "00023D" + ETX + "marker");
}

TEST_F(EmulatedPodTest, ARequestThatComesWhileAResponderRunsIsRead) {
  // The first request is answered with nothing, and the second arrives while
  // its responder runs: the pod must not sleep on the second's bytes.
  bool sentSecond = false;  // the pod's worker alone runs the responder
  pod.SetResponder("Ping", [&](const std::vector<SimValue>&) {
    if (!sentSecond) {
      sentSecond = true;
      Send(pod, SimTextFrame(2, "", false));
    }
    return std::vector<SimReply>{};
  });
  Send(pod, SimTextFrame(2, "", false));
  EXPECT_TRUE(pod.WaitForReceived("Ping", 2, 30s));
}

TEST(EmulatedLegacyPodTest, SpeaksTheLegacySet) {
  EmulatedPod pod(true);
  Capture capture;
  capture.Attach(pod);
  SimIdentity identity;
  identity.deviceType = 0x5310;
  identity.minor = 0x0A;
  identity.build = 0x1B2C;
  pod.SetIdentity(identity);
  Send(pod, SimTextFrame(15, "", true));  // "Read_ID", answered by "ID_Report"
  std::string expected;
  ASSERT_TRUE(SimEncode("uint16 m;uint8 h;string s;uint16 i;float r",
                        {SimValue::Int("uint16", 0x5310), SimValue::Int("uint8", 1), SimValue::Text("0A1B2C"),
                         SimValue::Int("uint16", 1), SimValue::Real("float", 2000)},
                        &expected));
  EXPECT_EQ(capture.WaitFor(SimTextFrame(16, expected, true)), SimTextFrame(16, expected, true));
  pod.SetOutput(nullptr);
}

// In the four-digit form id 11 is a binary block: the pod never answers a
// "Binary" request, nor sends anything of that id, as a text packet.
TEST_F(EmulatedPodTest, NoTextPacketOfTheBinaryId) {
  Send(pod, SimTextFrame(11, "", false));
  ASSERT_TRUE(pod.WaitForReceived("Binary", 1, std::chrono::seconds(30)));
  pod.SetReplyValues("Binary", {SimValue::Int("uint16", 6)});
  Send(pod, SimTextFrame(11, "", false));
  ASSERT_TRUE(pod.WaitForReceived("Binary", 2, std::chrono::seconds(30)));
  EXPECT_FALSE(pod.SendPacket("Binary", {SimValue::Int("uint16", 6)}));
  Send(pod, SimTextFrame(2, "", false));  // a Ping answered after them shows they were handled
  EXPECT_EQ(capture.WaitFor(STX + "00023D" + ETX), STX + "00023D" + ETX);
}

// A legacy link carries no binary blocks: asked to stream, a legacy pod
// keeps the state but sends none.
TEST(EmulatedLegacyPodTest, SendsNoBinaryBlocks) {
  EmulatedPod pod(true);
  Capture capture;
  capture.Attach(pod);
  pod.SetStreamBlock(6, 2ms);
  Send(pod, SimTextFrame(24, "", true));  // "Data_Stream_On"
  ASSERT_TRUE(pod.WaitForReceived("Data_Stream_On", 1, std::chrono::seconds(30)));
  EXPECT_TRUE(pod.IsStreaming());
  pod.SendBinaryBlock(std::string(6, '\1'));
  pod.SendRaw("marker");  // after anything already due
  ASSERT_TRUE(capture.Saw("marker"));
  EXPECT_EQ(pod.BlocksSent(), 0u);
  EXPECT_EQ(capture.Take().find("000B"), std::string::npos);
  pod.SetOutput(nullptr);
}

// The record of what the PC sent keeps the latest packets only; the counts
// stay exact.
TEST_F(EmulatedPodTest, TheRecordOfReceivedPacketsIsBounded) {
  const size_t pings = EmulatedPod::kKeptPackets + 500;
  std::string many;
  for (size_t i = 0; i < pings; ++i) many += SimTextFrame(2, "", false);
  Send(pod, many);
  Send(pod, SimTextFrame(8, "", false));
  ASSERT_TRUE(pod.WaitForReceived("Get_Dev_Type", 1, 5000ms));
  EXPECT_EQ(pod.CountReceived("Ping"), static_cast<int>(pings));
  const std::vector<SimPacket> kept = pod.Received();
  ASSERT_EQ(kept.size(), EmulatedPod::kKeptPackets);
  EXPECT_EQ(kept.back().id, 8u);
  pod.ClearReceived();
  EXPECT_EQ(pod.CountReceived("Ping"), 0);
  EXPECT_TRUE(pod.Received().empty());
}

}  // namespace
}  // namespace podsim
