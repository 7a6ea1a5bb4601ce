// The emulated units on their own: the LCD's XMODEM-CRC receiver, the
// 5730's configuration and blocks, and the kinds of JEX_EMULATED_DEVICES.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ftdi/EmulatedKinds.h"
#include "podsim/Emulated5730.h"
#include "podsim/Emulated5790.h"
#include "podsim/EmulatedLcd.h"
#include "podsim/PodSim.h"
#include "podsim/SimWire.h"
#include "support/Wait.h"

namespace podsim {
namespace {

using namespace std::chrono_literals;

// Builds one XMODEM-CRC block the way the tests feed it: SOH, the block number n, its complement
// 255 - n, the data padded with NULs to 128 bytes, then the CRC-16 of those 128 bytes, high byte
// first. For n = 2 the header is SOH, 0x02, 0xFD, and the whole block is 3 + 128 + 2 = 133 bytes.
std::string Block(uint8_t n, const std::string& data, bool spoilCrc = false) {
  std::string payload = data;
  payload.resize(128, '\0');
  // The CRC covers only the padded payload, not the three header bytes.
  uint16_t crc = EmulatedLcd::Crc16(reinterpret_cast<const uint8_t*>(payload.data()), 128);
  // Flipping the lowest bit leaves the block well formed but makes its CRC check fail.
  if (spoilCrc) crc ^= 1;
  std::string block = {static_cast<char>(EmulatedLcd::kSoh), static_cast<char>(n), static_cast<char>(255 - n)};
  return block + payload + static_cast<char>(crc >> 8) + static_cast<char>(crc & 0xFF);
}

TEST(EmulatedLcdTest, ReceivesAnXmodemCrcTransfer) {
  // Checks Crc16 against a fixed input first, so a failure here is not mistaken for a failure in
  // the receiver.
  EXPECT_EQ(EmulatedLcd::Crc16(reinterpret_cast<const uint8_t*>("123456789"), 9), 0x31C3);
  EmulatedLcd lcd;
  // Outside boot-load mode, bytes are kept as plain text and nothing is answered.
  EXPECT_EQ(lcd.Receive("hello"), "");
  EXPECT_EQ(lcd.NormalText(), "hello");
  EXPECT_FALSE(lcd.WantsTransfer());

  lcd.SetMode(EmulatedLcd::kBootLoadMode);
  EXPECT_TRUE(lcd.WantsTransfer());
  const std::string ack(1, EmulatedLcd::kAck), nak(1, EmulatedLcd::kNak);
  // Bytes may come in any pieces.
  const std::string first = Block(1, "first");
  // The block is split at byte 70. The first part gets no answer, yet it already ends the wait for
  // a transfer.
  EXPECT_EQ(lcd.Receive(first.substr(0, 70)), "");
  EXPECT_FALSE(lcd.WantsTransfer());
  EXPECT_EQ(lcd.Receive(first.substr(70)), ack);
  // Sending the block just accepted again is acknowledged, but its data is stored only once: the
  // transfer below holds 256 bytes, not 384.
  EXPECT_EQ(lcd.Receive(Block(1, "first")), ack) << "a repeat is acknowledged";
  EXPECT_EQ(lcd.Receive(Block(2, "second", true)), nak) << "bad CRC";
  EXPECT_EQ(lcd.Receive(Block(3, "third")), nak) << "out of order";
  lcd.RefuseNextBlocks(1);
  EXPECT_EQ(lcd.Receive(Block(2, "second")), nak) << "refused on request";
  EXPECT_EQ(lcd.Receive(Block(2, "second")), ack);
  EXPECT_EQ(lcd.Receive(std::string(1, EmulatedLcd::kEot)), ack);
  EXPECT_TRUE(lcd.WantsTransfer()) << "ready for the next record";
  ASSERT_EQ(lcd.Transfers().size(), 1u);
  // Only the accepted blocks 1 and 2 make up the record. Byte 128 is the first byte of block 2's
  // data, 's'.
  EXPECT_EQ(lcd.Transfers()[0].size(), 256u);
  EXPECT_EQ(lcd.Transfers()[0][128], 's');
  // Counts every block that arrived: the first block, its repeat, the bad CRC, the out-of-order
  // block, the refused block and the accepted second block.
  EXPECT_EQ(lcd.Blocks().size(), 6u);

  // A CAN abandons a transfer: numbering starts again from 1.
  EXPECT_EQ(lcd.Receive(Block(1, "x")), ack);
  EXPECT_EQ(lcd.Receive(std::string(1, EmulatedLcd::kCan)), "");
  EXPECT_EQ(lcd.CanCount(), 1);
  // After the CAN, block 2 is out of order because numbering has started again from 1.
  EXPECT_EQ(lcd.Receive(Block(2, "y")), nak);
  EXPECT_EQ(lcd.Receive(Block(1, "y")), ack);
  // While silent, the EOT gets no answer and the unit no longer asks for a transfer.
  lcd.SetSilent(true);
  EXPECT_EQ(lcd.Receive(std::string(1, EmulatedLcd::kEot)), "");
  EXPECT_FALSE(lcd.WantsTransfer());
  lcd.SetSilent(false);
  // ETB gets no answer and ends the session, where EOT above left the unit ready for another
  // record.
  EXPECT_EQ(lcd.Receive(std::string(1, EmulatedLcd::kEtb)), "");
  EXPECT_FALSE(lcd.WantsTransfer()) << "the session is over";
  EXPECT_EQ(lcd.EtbCount(), 1);
}

// The pod's output: each emitted frame, text frames also cut into packets.
struct Wire {
  // The pod's output callback and the test's Take and Drain share packets and reader, so every
  // access holds this lock.
  std::mutex mutex;
  SimFrameReader reader;
  std::vector<SimPacket> packets;
  void Attach(EmulatedPod& pod) {
    pod.SetOutput([this](const std::string& bytes) {
      std::lock_guard<std::mutex> lock(mutex);
      // A binary frame starts with STX, "000B" and four hex digits of byte count. Only its size is
      // recorded, as an id-11 packet of that many NULs. "000B0003" gives 3 zero bytes. This reads
      // the header from a single output call.
      if (bytes.size() > 9 && bytes.compare(1, 4, "000B") == 0) {  // a binary block: its byte count
        packets.push_back({11, std::string(std::stoul(bytes.substr(5, 4), nullptr, 16), '\0')});
        return;
      }
      // The reader keeps any partial frame between calls, so text frames may arrive in pieces.
      reader.Feed(bytes);
      SimPacket p;
      while (reader.Next(&p)) packets.push_back(p);
    });
  }
  std::vector<SimPacket> Take() {
    std::lock_guard<std::mutex> lock(mutex);
    return std::move(packets);
  }
  // Returns once all the pod had to send so far is on the wire: a marker
  // packet sent after it has come (and is taken off again).
  void Drain(EmulatedPod& pod) {
    // The marker goes out after everything the pod queued before it, so its arrival shows the
    // earlier output has arrived too.
    pod.SendRaw(SimTextFrame(kMarkerId, "", false));
    ASSERT_TRUE(jex::test::WaitUntil([&] {
      std::lock_guard<std::mutex> lock(mutex);
      return !packets.empty() && packets.back().id == kMarkerId;
    }));
    std::lock_guard<std::mutex> lock(mutex);
    // Removes the marker, so Take returns only the pod's own packets.
    packets.pop_back();
  }
  // The frame id Drain waits to see as the last packet.
  static constexpr unsigned kMarkerId = 0x7FFE;
};

// Encodes the values by signature into hex and delivers them to the pod as one non-legacy text
// frame, as if they came from the host.
void Send(EmulatedPod& pod, unsigned id, const std::string& signature, const std::vector<SimValue>& values) {
  std::string hex;
  ASSERT_TRUE(SimEncode(signature, values, &hex));
  const std::string frame = SimTextFrame(id, hex, false);
  pod.Receive(frame.data(), frame.size());
}

TEST(Emulated5730Test, TakesOnlyValidConfigurationsAndStreamsBlocksOfItsRate) {
  Emulated5730 unit;
  Wire wire;
  wire.Attach(unit.GetPod());
  const std::string signature = "uint16 a;uint8 b;uint16 c;uint8 d;uint16 e";
  // The second field carries the gain and the fifth carries the rate. The other fields are fixed.
  auto config = [](int64_t rate, int64_t gain) {
    return std::vector<SimValue>{SimValue::Int("uint16", 4000), SimValue::Int("uint8", gain),
                                 SimValue::Int("uint16", 10000), SimValue::Int("uint8", 0),
                                 SimValue::Int("uint16", rate)};
  };
  // Only the third configuration is expected to be taken: rate 500 with gain 0 and rate 2000 with
  // gain 8 are refused.
  Send(unit.GetPod(), 101, signature, config(500, 0));
  Send(unit.GetPod(), 101, signature, config(2000, 8));
  Send(unit.GetPod(), 101, signature, config(1000, 2));
  // Waiting for three SetConfig receipts makes sure all three were handled before the answers are
  // counted.
  ASSERT_TRUE(unit.GetPod().WaitForReceived("SetConfig", 3, 30s));
  wire.Drain(unit.GetPod());
  std::vector<SimPacket> answers = wire.Take();
  ASSERT_EQ(answers.size(), 1u) << "only the valid one is answered";
  EXPECT_EQ(unit.GetConfiguration(), (Emulated5730::Configuration{4000, 2, 10000, 0, 1000}));

  Send(unit.GetPod(), 6, "uint8 on", {SimValue::Int("uint8", 1)});
  ASSERT_TRUE(jex::test::WaitUntil([&] { return unit.GetPod().BlocksSent() >= 5; }, 30s));
  Send(unit.GetPod(), 6, "uint8 on", {SimValue::Int("uint8", 0)});
  // The second Stream receipt is the "off" request, so streaming has stopped before the blocks are
  // counted.
  ASSERT_TRUE(unit.GetPod().WaitForReceived("Stream", 2, 30s));
  wire.Drain(unit.GetPod());
  int blocks = 0;
  for (const SimPacket& p : wire.Take()) {
    if (p.id != 11) continue;
    ++blocks;
    // At a rate of 1000 and 50 blocks a second, each block holds 20 sample times of 6 bytes: 6 ×
    // 1000 / 50 = 120 bytes.
    EXPECT_EQ(p.data.size(), 6u * 1000 / 50);
  }
  EXPECT_GE(blocks, 5);
  // Each block advances 20 sample times and 0.02 s of signal, so both totals follow the block
  // count.
  EXPECT_EQ(unit.SampleTimes(), static_cast<uint64_t>(blocks) * 20);
  EXPECT_DOUBLE_EQ(unit.SignalTime(), blocks * 0.02);
}

TEST(EmulatedKindsTest, UnitsAreKindsOfEmulatedDevicesAtTheirRates) {
  RegisterEmulatedKinds();
  namespace emulation = jex::ftdi::emulation;
  // Counts the devices already registered, so the two new ones are found at the end whatever
  // earlier tests added.
  const size_t before = emulation::Devices().size();
  std::string problem;
  ASSERT_TRUE(emulation::AddDevicesFromList("5730, 5790", &problem)) << problem;
  auto devices = emulation::Devices();
  ASSERT_EQ(devices.size(), before + 2);
  auto unit5730 = devices[before], unit5790 = devices[before + 1];
  EXPECT_EQ(unit5730->GetDescription(), "5730 (emulated)");
  EXPECT_EQ(unit5790->GetDescription(), "5790 (emulated)");
  EXPECT_EQ(unit5730->GetPeer()->GetWorkingBaudRate(), 250000);
  EXPECT_EQ(unit5790->GetPeer()->GetWorkingBaudRate(), 19200);
  // Removing both units leaves the global device list as it was for other tests.
  emulation::RemoveDevice(unit5730);
  emulation::RemoveDevice(unit5790);
}

}  // namespace
}  // namespace podsim
