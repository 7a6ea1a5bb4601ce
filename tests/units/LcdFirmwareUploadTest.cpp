// The LCD firmware upload against the emulated deprivation unit and its LCD.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "units/LcdFirmwareUpload.h"
#include "units/RVX_LCD_Channel.h"
#include "units/UnitTestSupport.h"

namespace {

using namespace unittest;

// Records what the upload shows and tells; can stop it at the n-th update.
class RecordingObserver : public LcdUploadObserver {
 public:
  void Begin(int max, const std::string& message) override {
    maximum = max;
    messages.push_back(message);
  }
  bool Update(int value, const std::string& message) override {
    values.push_back(value);
    messages.push_back(message);
    return stopAt < 0 || static_cast<int>(values.size()) < stopAt;
  }
  void End() override { ++ended; }
  void Tell(const std::string& message) override { told.push_back(message); }

  bool Showed(const std::string& part) const {
    for (const std::string& m : messages)
      if (m.find(part) != std::string::npos) return true;
    return false;
  }

  int maximum = 0;
  int ended = 0;
  int stopAt = -1;
  std::vector<int> values;
  std::vector<std::string> messages;
  std::vector<std::string> told;
};

void PutBigEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int width) {
  for (int i = width - 1; i >= 0; --i) bytes.at(at++) = static_cast<uint8_t>(value >> (8 * i));
}

// A Palm database holding records of these sizes, filled with a pattern.
std::vector<uint8_t> PalmFile(const std::vector<int>& sizes) {
  const size_t header = 78 + 8 * sizes.size();
  size_t total = header;
  for (int size : sizes) total += static_cast<size_t>(size);
  std::vector<uint8_t> bytes(total, 0);
  PutBigEndian(bytes, 76, static_cast<uint32_t>(sizes.size()), 2);
  size_t offset = header;
  for (size_t i = 0; i < sizes.size(); ++i) {
    PutBigEndian(bytes, 78 + 8 * i, static_cast<uint32_t>(offset), 4);
    for (int b = 0; b < sizes[i]; ++b) bytes[offset + static_cast<size_t>(b)] = static_cast<uint8_t>(b * 7 + i + 1);
    offset += static_cast<size_t>(sizes[i]);
  }
  return bytes;
}

class LcdFirmwareUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    emulated_.unit->SetLcdBeaconInterval(5ms);
    unit_ = MakePodDevice<Rotavex>(OpenFtdi(emulated_.usb, Rotavex::kBaudRate));
    Shorten(*unit_, jex::test::kReplyWaitMs);
    // A byte on its way is waited for up to 30 s: the LCD's requests come
    // from the unit's beacon thread, which a loaded machine may hold for
    // longer than a short wait.
    channel_.readPolls = 15000;
    channel_.pollMs = 2;
    channel_.SetDevice(unit_.get());
    upload_.bootModePauseMs = 0;
    upload_.answerPauseMs = 0;
    upload_.ackPauseMs = 0;
    upload_.nakPauseMs = 0;
    upload_.retryPauseMs = 0;
    upload_.eotPauseMs = 0;
  }
  void TearDown() override {
    channel_.SetDevice(nullptr);
    unit_.reset();
  }

  std::string Write(const std::vector<uint8_t>& bytes) {
    const std::string path = dir_.File("lcd.pdb");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  podsim::EmulatedLcd& Lcd() { return emulated_.unit->GetLcd(); }

  jex::test::TempDir dir_;
  Emulated5790Unit emulated_;
  PodDevicePtr<Rotavex> unit_;
  RVX_LCD_Channel channel_;
  LcdFirmwareUpload upload_{channel_};
  RecordingObserver observer_;
};

TEST_F(LcdFirmwareUploadTest, EveryRecordReachesTheLcdIntact) {
  const std::vector<uint8_t> file = PalmFile({200, 100});
  ASSERT_EQ(upload_.Run(Write(file), observer_), LcdFirmwareUpload::Result::kDone);
  EXPECT_EQ(observer_.told, std::vector<std::string>());
  EXPECT_EQ(observer_.maximum, 300);
  EXPECT_EQ(observer_.values.back(), 300);
  EXPECT_EQ(observer_.messages.back(), "Done");
  EXPECT_TRUE(observer_.Showed("Loading Record 1/2 (0/100 sent)\nSynchronizing"));
  EXPECT_EQ(observer_.ended, 1);

  // Each record is one transfer, padded with zeros to whole blocks.
  const auto transfers = Lcd().Transfers();
  ASSERT_EQ(transfers.size(), 2u);
  const size_t header = 78 + 16;
  std::vector<uint8_t> first(file.begin() + header, file.begin() + header + 200);
  first.resize(256, 0);
  std::vector<uint8_t> second(file.begin() + header + 200, file.end());
  second.resize(128, 0);
  EXPECT_EQ(transfers[0], first);
  EXPECT_EQ(transfers[1], second);
  // (A block answered by a stray request byte is sent again and taken as a repeat.)
  std::vector<int> numbers;
  for (const auto& block : Lcd().Blocks())
    if (block.accepted) numbers.push_back(block.number);
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(Lcd().EtbCount(), 1);
  EXPECT_EQ(Lcd().GetMode(), podsim::EmulatedLcd::kNormalMode);
}

TEST_F(LcdFirmwareUploadTest, AnEmptyRecordListGoesStraightToDone) {
  ASSERT_EQ(upload_.Run(Write(PalmFile({})), observer_), LcdFirmwareUpload::Result::kDone);
  EXPECT_EQ(observer_.messages.back(), "Done");
  EXPECT_EQ(Lcd().EtbCount(), 1);
  EXPECT_EQ(Lcd().GetMode(), podsim::EmulatedLcd::kNormalMode);
}

TEST_F(LcdFirmwareUploadTest, FilesThatCannotBeTrustedAreRefusedBeforeAnythingIsSent) {
  std::vector<uint8_t> decreasing = PalmFile({50, 50});
  PutBigEndian(decreasing, 86, 80, 4);  // the second record starts before the first
  struct Case {
    const char* what;
    std::string path;
    std::string message;
  };
  const std::string missing = dir_.File("missing.pdb");
  const std::string bad = Write(decreasing);
  const Case cases[] = {
      {"missing", missing, "File \"" + missing + "\" does not exist."},
      {"a folder", dir_.path(), "File \"" + dir_.path() + "\" does not exist."},
      {"offsets out of order", bad, "Error opening \"" + bad + "\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingObserver observer;
    EXPECT_NE(upload_.Run(c.path, observer), LcdFirmwareUpload::Result::kDone);
    ASSERT_EQ(observer.told.size(), 1u);
    EXPECT_EQ(observer.told[0], c.message);
    EXPECT_TRUE(observer.values.empty());
  }
  EXPECT_EQ(RequestsOf(emulated_.pod(), 139).size(), 0u);  // no "SetLCDMode"
  EXPECT_TRUE(Lcd().Blocks().empty());
}

// After a refusal the LCD asks for nothing, so the synchronisation that
// follows each one waits its whole time for nothing: these tests shorten it.
TEST_F(LcdFirmwareUploadTest, BlockRefusals) {
  channel_.readPolls = 100;
  // Three refusals and then the block goes through: the record is not sent again.
  Lcd().RefuseNextBlocks(3);
  ASSERT_EQ(upload_.Run(Write(PalmFile({100})), observer_), LcdFirmwareUpload::Result::kDone);
  EXPECT_FALSE(observer_.Showed("Error, Restarting Record."));
  EXPECT_EQ(Lcd().Transfers().size(), 1u);
  EXPECT_EQ(Lcd().Blocks().size(), 4u);

  // A fourth refusal starts the record again from its first block.
  RecordingObserver again;
  Lcd().RefuseNextBlocks(4);
  ASSERT_EQ(upload_.Run(Write(PalmFile({300})), again), LcdFirmwareUpload::Result::kDone);
  EXPECT_TRUE(again.Showed("Record Attempt 0, Chunk Attempt 4\nError, Restarting Record."));
  EXPECT_TRUE(again.Showed("Record Attempt 1, Chunk Attempt 0"));
  const auto transfers = Lcd().Transfers();
  ASSERT_EQ(transfers.size(), 3u);  // the abandoned attempt ended with EOT as well
  EXPECT_EQ(transfers[2].size(), 384u);
}

TEST_F(LcdFirmwareUploadTest, ARecordFailingFourTimesEndsTheUpload) {
  channel_.readPolls = 100;
  Lcd().RefuseNextBlocks(16);
  EXPECT_EQ(upload_.Run(Write(PalmFile({100})), observer_), LcdFirmwareUpload::Result::kRecordFailed);
  ASSERT_FALSE(observer_.told.empty());
  EXPECT_EQ(observer_.told.back(), "Error:  Could not succesffully load record.");
  EXPECT_EQ(Lcd().Blocks().size(), 16u);
  EXPECT_EQ(Lcd().GetMode(), podsim::EmulatedLcd::kNormalMode);
}

TEST_F(LcdFirmwareUploadTest, AnLcdThatNeverAnswersEndsAtSynchronisation) {
  Lcd().SetSilent(true);
  channel_.readPolls = 100;
  EXPECT_EQ(upload_.Run(Write(PalmFile({100})), observer_), LcdFirmwareUpload::Result::kNotSynchronised);
  ASSERT_EQ(observer_.told.size(), 1u);
  EXPECT_EQ(observer_.told[0], "Error Synchronizing communication to the LCD, check for a loose cable.");
  EXPECT_EQ(observer_.ended, 1);
  EXPECT_EQ(Lcd().GetMode(), podsim::EmulatedLcd::kNormalMode);
}

TEST_F(LcdFirmwareUploadTest, TheUserCanStopIt) {
  observer_.stopAt = 3;  // during the first record's blocks
  EXPECT_EQ(upload_.Run(Write(PalmFile({1000})), observer_), LcdFirmwareUpload::Result::kCancelled);
  EXPECT_EQ(Lcd().CanCount(), 1);
  EXPECT_TRUE(Lcd().Transfers().empty());
  EXPECT_EQ(Lcd().GetMode(), podsim::EmulatedLcd::kNormalMode);
  EXPECT_EQ(observer_.ended, 1);
}

}  // namespace
