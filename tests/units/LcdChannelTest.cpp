// The LCD channel against the emulated LCD behind an emulated 5790.
#include <gtest/gtest.h>

#include <numeric>

#include "core/pod/PodCancel.h"
#include "podsim/SimWire.h"
#include "units/RVX_LCD_Channel.h"
#include "units/UnitTestSupport.h"

namespace {

using namespace unittest;
using podsim::EmulatedLcd;

class LcdChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unit = MakePodDevice<Rotavex>(OpenFtdi(emu.usb, Rotavex::kBaudRate));
    // Tests of a silent unit set their own reply wait.
    Shorten(*unit, jex::test::kReplyWaitMs);
    // An answer on its way is waited for as long as a loaded machine may
    // hold the packet thread; tests of silence count the waiting instead.
    channel.readPolls = 3000;
    channel.pollMs = 10;
    channel.SetDevice(unit.get());
    emu.unit->SetLcdBeaconInterval(20ms);
  }
  void TearDown() override {
    channel.SetDevice(nullptr);
    unit.reset();
  }
  // Sizes of the "SendToLCD" pieces the unit received, in order.
  std::vector<size_t> PieceSizes() {
    std::vector<size_t> sizes;
    for (const auto& packet : RequestsOf(emu.pod(), 134)) {
      std::vector<podsim::SimValue> values;
      if (podsim::SimDecode("string data", packet.data, &values)) sizes.push_back(values[0].text.size());
    }
    return sizes;
  }
  // Bytes the unit passes from the LCD, as its unsolicited "LCDRaw" packets.
  void FromLcd(const std::string& bytes) { emu.pod().SendPacket("LCDRaw", {podsim::SimValue::Text(bytes)}); }
  // Returns once all the LCD sent so far has reached the channel and been
  // read: a marker sent after it has.
  void DrainLcd() {
    FromLcd("M");
    ASSERT_TRUE(WaitUntil([&] {
      for (int b = channel.PopByte(); b >= 0; b = channel.PopByte())
        if (b == 'M') return true;
      return false;
    }));
  }
  bool WaitForReceived(uint32_t count) {
    return WaitUntil([&] { return channel.GetReceivedCount() >= count; });
  }

  Emulated5790Unit emu;
  PodDevicePtr<Rotavex> unit;
  RVX_LCD_Channel channel;
};

TEST_F(LcdChannelTest, RefusedBlockThenAcceptedWithItsBytesAndCrcIntact) {
  ASSERT_EQ(channel.SetBootLoadMode(), kPodOk);
  EXPECT_EQ(emu.unit->GetLcd().GetMode(), EmulatedLcd::kBootLoadMode);
  EXPECT_EQ(unit->GetPacketEngine()->pollInterval.load(), 10);
  ASSERT_TRUE(channel.Synchronise());
  // Requests still on their way would read as the first answer.
  emu.unit->SetLcdBeaconInterval(10s);
  DrainLcd();
  std::vector<uint8_t> data(100);
  std::iota(data.begin(), data.end(), uint8_t{7});
  emu.unit->GetLcd().RefuseNextBlocks(1);
  channel.ClearReceived();
  EXPECT_EQ(channel.SendBlock(data.data(), 100, 1), kLcdNAK);
  channel.ClearReceived();
  EXPECT_EQ(channel.SendBlock(data.data(), 100, 1), kLcdACK);

  const auto blocks = emu.unit->GetLcd().Blocks();
  ASSERT_EQ(blocks.size(), 2u);
  for (const auto& block : blocks) {
    EXPECT_EQ(block.number, 1);
    EXPECT_TRUE(block.headerOk);
    EXPECT_TRUE(block.crcOk);
    for (size_t i = 0; i < 128; ++i) ASSERT_EQ(block.data[i], i < 100 ? data[i] : 0) << i;
    EXPECT_EQ(block.crc, lcd_block_crc16(block.data.data(), 128));
  }
  EXPECT_FALSE(blocks[0].accepted);
  EXPECT_TRUE(blocks[1].accepted);
  // Header bytes one by one, the data in pieces of 64, the CRC pair together.
  EXPECT_EQ(PieceSizes(), (std::vector<size_t>{1, 1, 1, 64, 64, 2, 1, 1, 1, 64, 64, 2}));

  // The transfer ends with EOT, answered ACK.
  EXPECT_TRUE(channel.SendByte(kLcdEOT));
  EXPECT_EQ(channel.ReadByte(), kLcdACK);
  ASSERT_EQ(emu.unit->GetLcd().Transfers().size(), 1u);
  EXPECT_EQ(emu.unit->GetLcd().Transfers()[0].size(), 128u);
  EXPECT_EQ(channel.SetNormalMode(), kPodOk);
  EXPECT_EQ(emu.unit->GetLcd().GetMode(), EmulatedLcd::kNormalMode);
}

TEST_F(LcdChannelTest, PiecesAdvanceByWhatTheUnitTook) {
  ASSERT_EQ(channel.SetBootLoadMode(), kPodOk);
  // A request still on its way would read as the block's answer.
  emu.unit->SetLcdBeaconInterval(10s);
  DrainLcd();
  emu.unit->SetLcdTakeLimit(40);
  std::vector<uint8_t> data(128, 0x5A);
  // The unit passes only 40 of each piece: CRC pair goes whole (2 < 40).
  EXPECT_EQ(channel.SendBlock(data.data(), 128, 1), kLcdACK);
  EXPECT_EQ(PieceSizes(), (std::vector<size_t>{1, 1, 1, 64, 64, 48, 8, 2}));
  EXPECT_EQ(channel.GetWritten(), 2);
}

TEST_F(LcdChannelTest, NoProgressAndFailedPiecesFailTheBlock) {
  ASSERT_EQ(channel.SetBootLoadMode(), kPodOk);
  const uint8_t data[4] = {1, 2, 3, 4};
  emu.unit->SetLcdTakeLimit(0);
  channel.noProgressLimit = 3;
  EXPECT_EQ(channel.SendBlock(data, 4, 1), -1);
  EXPECT_EQ(PieceSizes().size(), 3u) << "three tries of the first header byte, then given up";

  emu.unit->SetLcdTakeLimit(255);
  emu.pod().ClearReceived();
  emu.unit->SetSilent(true);  // the unit stops answering: the first piece fails
  unit->GetPacketEngine()->replyTimeout = 20;
  EXPECT_EQ(channel.SendBlock(data, 4, 2), -1);
  EXPECT_EQ(PieceSizes().size(), 4u) << "one piece and its three resends";
}

TEST_F(LcdChannelTest, SilentLcdEndsInABoundedFailure) {
  // Silent before the boot loader starts, so that not even its first
  // request for a transfer ("C") can be on its way.
  emu.unit->GetLcd().SetSilent(true);
  ASSERT_EQ(channel.SetBootLoadMode(), kPodOk);
  // The bound is the channel's own waiting, counted instead of timed: a
  // loaded machine stretches each sleep and reply but not the count.
  int waitedMs = 0;
  channel.pause = [&](int milliseconds) { waitedMs += milliseconds; };
  const uint8_t data[1] = {9};
  EXPECT_EQ(channel.SendBlock(data, 1, 1), -1);
  EXPECT_EQ(PieceSizes(), (std::vector<size_t>{1, 1, 1, 64, 64, 2})) << "every piece went out";
  EXPECT_EQ(waitedMs, 2 * 10 + 3000 * 10) << "a pause after each data piece, then readPolls x pollMs";
  waitedMs = 0;
  EXPECT_FALSE(channel.Synchronise());
  EXPECT_EQ(waitedMs, 10 + 3000 * 10) << "one read, given up";
}

// Synchronisation from what the LCD sends.
TEST_F(LcdChannelTest, SynchroniseNeedsTwoRequestsWithinFiveReads) {
  struct Case {
    std::string bytes;
    bool synchronised;
    int cans;
  };
  const std::string c = "C";
  const std::string ack(1, static_cast<char>(kLcdACK));
  for (const Case& k : {Case{c + c, true, 0}, Case{"xyz" + c + c, true, 0}, Case{"wxyz" + c + c, false, 0},
                        Case{c + "x" + c, true, 0}, Case{"", false, 0}}) {
    SCOPED_TRACE(testing::PrintToString(k.bytes));
    channel.ClearReceived();
    if (!k.bytes.empty()) {
      FromLcd(k.bytes);
      ASSERT_TRUE(WaitForReceived(static_cast<uint32_t>(k.bytes.size())));
    }
    channel.readPolls = 5;
    EXPECT_EQ(channel.Synchronise(), k.synchronised);
  }
  // A leftover ACK: one CAN, the ring emptied, then the requests that come
  // later. The LCD asks again at the channel's first pause after the CAN
  // went out, which comes after the ring was emptied.
  channel.ClearReceived();
  FromLcd(ack);
  ASSERT_TRUE(WaitForReceived(1));
  emu.pod().ClearReceived();
  bool askedAgain = false;
  channel.pause = [&](int milliseconds) {
    if (!askedAgain && !PieceSizes().empty()) {
      askedAgain = true;
      FromLcd(c + c);
    }
    PodPause(milliseconds);
  };
  channel.readPolls = 3000;
  EXPECT_TRUE(channel.Synchronise());
  EXPECT_TRUE(askedAgain);
  EXPECT_EQ(PieceSizes(), (std::vector<size_t>{1}));
  EXPECT_EQ(emu.unit->GetLcd().CanCount(), 0) << "the LCD was in normal mode and took the CAN as text";
  EXPECT_EQ(emu.unit->GetLcd().NormalText(), std::string(1, static_cast<char>(kLcdCAN)));
}

TEST_F(LcdChannelTest, FullRingKeepsTheOldestBytes) {
  FromLcd(std::string(250, 'a'));
  ASSERT_TRUE(WaitForReceived(250));
  FromLcd("0123456789");
  ASSERT_TRUE(WaitForReceived(255));  // the ten bytes came in one packet: nothing more comes
  EXPECT_EQ(channel.GetReceivedCount(), 255u);
  std::string got;
  for (int b = channel.PopByte(); b >= 0; b = channel.PopByte()) got += static_cast<char>(b);
  EXPECT_EQ(got, std::string(250, 'a') + "01234");
  EXPECT_EQ(channel.PopByte(), -1);
}

TEST(LcdChannelNoUnitTest, NothingIsSentWithoutAUnit) {
  RVX_LCD_Channel channel;
  channel.readPolls = 2;
  const uint8_t data[1] = {1};
  EXPECT_EQ(channel.SendBlock(data, 1, 1), kLcdNAK);
  EXPECT_FALSE(channel.SendByte(1));
  EXPECT_EQ(channel.SetNormalMode(), kPodNotConnected);
  EXPECT_EQ(channel.SetBootLoadMode(), kPodNotConnected);
  EXPECT_EQ(channel.ReadByte(), -1);
  EXPECT_FALSE(channel.Synchronise());
}

}  // namespace
