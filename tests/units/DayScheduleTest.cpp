// The weekly plan's bytes, labels and file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/TestPaths.h"
#include "units/DaySchedule.h"

namespace {

// Reads the whole file as raw bytes, so the saved size and the position of each byte can be
// checked directly.
std::vector<char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// Writes the bytes exactly as given, so the tests can build files of any length or content.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(DayScheduleTest, LabelsAndBytes) {
  EXPECT_EQ(ScheduleDayName(0), "Sunday");
  EXPECT_EQ(ScheduleDayName(6), "Saturday");
  EXPECT_EQ(ScheduleDayName(7), "");
  EXPECT_EQ(ScheduleHourLabel(0), "12 A.M.");
  EXPECT_EQ(ScheduleHourLabel(1), "1 A.M.");
  EXPECT_EQ(ScheduleHourLabel(11), "11 A.M.");
  EXPECT_EQ(ScheduleHourLabel(12), "12 P.M.");
  EXPECT_EQ(ScheduleHourLabel(23), "11 P.M.");

  // An on byte is 0x80 plus the percent: 40 gives 0x80|40 = 0xA8, and 250 is held at 100, giving
  // 0xE4.
  EXPECT_EQ(ScheduleOnByte(40), 0xA8);
  EXPECT_EQ(ScheduleOnByte(250), 0xE4);  // at most 100 percent
  EXPECT_EQ(ToggleScheduleByte(0, kScheduleDefaultOn), 0xE3);
  EXPECT_EQ(ToggleScheduleByte(0xA8, kScheduleDefaultOn), 0);
  // A valid byte is either 0 (off) or from 0x80 to 0xE4 (on at 0 to 100 percent); 1, 0x7F, 0xE5
  // and 0xFF fall outside both.
  for (int value : {0, 0x80, 0xA8, 0xE4}) EXPECT_TRUE(IsValidScheduleByte(static_cast<uint8_t>(value))) << value;
  for (int value : {1, 0x7F, 0xE5, 0xFF}) EXPECT_FALSE(IsValidScheduleByte(static_cast<uint8_t>(value))) << value;
}

TEST(DayScheduleTest, SavesAndLoadsTheWeekInFileOrder) {
  jex::test::TempDir dir;
  DaySchedule week;
  week[3][10] = 0xA8;  // Wednesday 10 A.M.
  week[6][23] = 0xE4;
  const std::string path = dir.File("schedule.bin");
  ASSERT_TRUE(SaveDaySchedule(path, week));
  const std::vector<char> bytes = ReadAll(path);
  ASSERT_EQ(bytes.size(), 168u);
  // Days are stored in order with 24 hours each, so day 3 hour 10 lands at 3*24+10 = 82 and day 6
  // hour 23 at 167, the last byte.
  EXPECT_EQ(static_cast<uint8_t>(bytes[82]), 0xA8);
  EXPECT_EQ(static_cast<uint8_t>(bytes[167]), 0xE4);

  DaySchedule loaded;
  ASSERT_TRUE(LoadDaySchedule(path, &loaded));
  EXPECT_EQ(loaded, week);
  // Saving into a folder that does not exist must report failure.
  EXPECT_FALSE(SaveDaySchedule(dir.File("no/such/folder/schedule.bin"), week));
}

TEST(DayScheduleTest, RefusesAnythingButExactly168ValidBytes) {
  jex::test::TempDir dir;
  DaySchedule kept;
  kept[1][5] = 0x85;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> badByte(168, 0);
  // 0x42 is neither 0 nor in the on range, so this one byte spoils a file whose size is right.
  badByte[100] = 0x42;
  const Case cases[] = {
      {"empty", {}},
      {"one short", std::vector<uint8_t>(167, 0)},
      {"one long", std::vector<uint8_t>(169, 0)},
      {"a byte that is neither off nor on", badByte},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.File("bad.bin");
    WriteBytes(path, c.bytes);
    // Each load starts from a filled copy, so a refused load must leave the caller's table
    // untouched.
    DaySchedule table = kept;
    EXPECT_FALSE(LoadDaySchedule(path, &table));
    EXPECT_EQ(table, kept);
  }
  DaySchedule table = kept;
  EXPECT_FALSE(LoadDaySchedule(dir.File("missing.bin"), &table));
  EXPECT_EQ(table, kept);
}

}  // namespace
