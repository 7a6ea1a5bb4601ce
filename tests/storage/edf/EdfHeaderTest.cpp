// The bytes of the header: field rendering, the golden image of a small
// file, and the start date through time zones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "storage/edf/EDFFile.h"
#include "storage/edf/ExperimentFixture.h"
#include "storage/edf/edf_fields.h"
#include "support/ScopedTimeZone.h"
#include "support/TestPaths.h"

namespace {

using ZoneScope = jex::test::ScopedTimeZone;

// Appends width blanks and cuts to width, so short text is padded on the right and long text is
// truncated; Pad("2", 4) gives "2" and three blanks, the form of every text and integer field in
// the header.
std::string Pad(const std::string& text, size_t width) { return (text + std::string(width, ' ')).substr(0, width); }

// timegm reads the fields as UTC whatever TZ holds, so the expected seconds do not change under
// the zones the tests set.
int64_t Utc(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return timegm(&t);
}

// A value too wide still renders eight characters but does not fit, as 123456789 gives "12345678";
// 9999999.7 rounds to 10000000, eight digits that fit, while 99999999.6 rounds to nine digits and
// does not.
TEST(EdfHeader, NumberFieldsAreRoundedToEightCharacters) {
  struct Case {
    double value;
    const char* field;
    bool fits;
  } cases[] = {
      {10, "10.00000", true},         {1, "1.000000", true},          {100, "100.0000", true},
      {-32768, "-32768.0", true},     {1000, "1000.000", true},       {2.5, "2.500000", true},
      {0, "0.000000", true},          {-403.28418, "-403.284", true}, {255, "255.0000", true},
      {12345678, "12345678", true},   {-1234567, "-1234567", true},   {123456789, "12345678", false},
      {-12345678, "-1234567", false},
      // Rounded, never cut: a cut would make readers scale every sample by another value.
      {static_cast<float>(3276.7), "3276.700", true}, {-403.2846, "-403.285", true},
      {0.99999996, "1.000000", true},                 {9999999.7, "10000000", true},
      {99999999.6, "10000000", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(edf_fields::FormatNumberField(c.value), c.field) << c.value;
    EXPECT_EQ(edf_fields::NumberFieldFits(c.value), c.fits) << c.value;
  }
}

TEST(EdfHeader, GoldenBytesOfASmallFile) {
  // The header date and time are local (see the zone test below), so under UTC the stamp built
  // below reads as "04.03.11" and "05.06.07".
  ZoneScope zone("UTC");
  jex::test::TempDir dir;
  const std::string path = dir.File("golden.edf");
  {
    EDFFile file;
    ASSERT_TRUE(file.Open(path, true)) << file.GetLastError();
    ASSERT_TRUE(file.SetStartTime(Utc(2011, 3, 4, 5, 6, 7)));
    ASSERT_TRUE(file.SetPatientId("Mouse 7"));
    ASSERT_TRUE(file.SetRecordingId("Sleep run"));
    ASSERT_TRUE(file.SetRecordDuration(10));
    // Three EEG1 samples plus one Score sample make each record four 16-bit samples, eight bytes.
    ASSERT_TRUE(file.AddSignal(EDFSignal("EEG1", "AgAgCl", "uV", -32768, 1000, -32768, 32767, "HP:0.1Hz", 3)));
    ASSERT_TRUE(file.AddSignal(EDFSignal("Score", "1740", "", 0, 255, 0, 255, "", 1)));
    EDFDataRecord record = file.MakeRecord();
    record.SetDigital(0, 0, 1);
    record.SetDigital(0, 1, -2);
    // Samples are stored little-endian: 1 is 01 00, -2 is fe ff, 0x1234 is 34 12, and 255 is ff
    // 00.
    record.SetDigital(0, 2, 0x1234);
    record.SetDigital(1, 0, 255);
    ASSERT_TRUE(file.WriteRecord(record));
    ASSERT_TRUE(file.WriteRecord(record));
    ASSERT_TRUE(file.Close()) << file.GetLastError();
  }
  // The fixed part is 8 + 80 + 80 + 8 + 8 + 8 + 44 + 8 + 8 + 4 = 256 bytes; 768 is that plus 256
  // for each of the two signals.
  std::string expected = Pad("0", 8) + Pad("Mouse 7", 80) + Pad("Sleep run", 80) + "04.03.11" + "05.06.07" +
                         "00000768" + std::string(44, ' ') + Pad("2", 8) + "10.00000" + Pad("2", 4);
  // From here each field appears once per signal, all labels then all transducers and so on: 16 +
  // 80 + 8 + 8 + 8 + 8 + 8 + 80 + 8 + 32 = 256 bytes per signal.
  expected += Pad("EEG1", 16) + Pad("Score", 16);
  expected += Pad("AgAgCl", 80) + Pad("1740", 80);
  expected += Pad("uV", 8) + Pad("", 8);
  // Physical limits use the number rendering with decimals; the digital limits below are plain
  // integers padded with blanks.
  expected +=
      "-32768.0"
      "0.000000";
  expected +=
      "1000.000"
      "255.0000";
  expected += Pad("-32768", 8) + Pad("0", 8);
  expected += Pad("32767", 8) + Pad("255", 8);
  expected += Pad("HP:0.1Hz", 80) + Pad("", 80);
  expected += Pad("3", 8) + Pad("1", 8);
  expected += std::string(64, ' ');
  // The length is given because the bytes hold zeros, where a constructor from a C string would
  // stop.
  const std::string record("\x01\x00\xfe\xff\x34\x12\xff\x00", 8);
  expected += record + record;
  EXPECT_EQ(edf_test::ReadFileBytes(path), expected);
}

TEST(EdfHeader, HeaderSizeAndCountsFollowTheSignals) {
  jex::test::TempDir dir;
  EDFFile file;
  ASSERT_TRUE(file.Open(dir.File("three.edf"), true));
  ASSERT_TRUE(file.SetRecordDuration(1));
  for (const char* label : {"A", "B", "C"})
    ASSERT_TRUE(file.AddSignal(EDFSignal(label, "", "", -1, 1, -10, 10, "", 2)));
  ASSERT_TRUE(file.Close());
  const std::string bytes = edf_test::ReadFileBytes(dir.File("three.edf"));
  ASSERT_EQ(bytes.size(), 1024u);
  // The header-size field is at 184; the record count follows at 236, the duration at 244 and the
  // signal count at 252.
  EXPECT_EQ(bytes.substr(184, 8), "00001024");
  EXPECT_EQ(bytes.substr(236, 8), Pad("0", 8));  // created and closed without records
  EXPECT_EQ(bytes.substr(244, 8), "1.000000");
  EXPECT_EQ(bytes.substr(252, 4), Pad("3", 4));
}

TEST(EdfHeader, StartDateSurvivesTheTwoDigitYearInAZoneWithDaylightSaving) {
  ZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
  // 22:30:05 UTC is 00:30:05 summer time the next day, so the date moves to "16.07.99"; the 2011
  // cases fall on the days the clocks change; "85" and "84" must read back as 1985 and 2084.
  struct Case {
    int64_t start;
    const char* date;
  } cases[] = {
      {Utc(1985, 1, 1, 12, 0, 0), "01.01.85"},   {Utc(1999, 7, 15, 22, 30, 5), "16.07.99"},
      {Utc(2011, 3, 27, 1, 30, 0), "27.03.11"},  {Utc(2011, 10, 30, 2, 30, 0), "30.10.11"},
      {Utc(2084, 12, 31, 10, 0, 0), "31.12.84"},
  };
  jex::test::TempDir dir;
  for (const Case& c : cases) {
    // Opening for writing replaces the previous case's file; the inner block closes the writer
    // before the bytes are read.
    const std::string path = dir.File("year.edf");
    {
      EDFFile file;
      ASSERT_TRUE(file.Open(path, true));
      ASSERT_TRUE(file.SetStartTime(c.start));
      ASSERT_TRUE(file.SetRecordDuration(1));
      ASSERT_TRUE(file.AddSignal(EDFSignal("A", "", "", -1, 1, -10, 10, "", 1)));
      ASSERT_TRUE(file.Close());
    }
    // Offset 168 is the start date, after 8 + 80 + 80 bytes.
    EXPECT_EQ(edf_test::ReadFileBytes(path).substr(168, 8), c.date);
    EDFFile reader;
    ASSERT_TRUE(reader.Open(path, false)) << reader.GetLastError();
    EXPECT_EQ(reader.GetStartTime(), c.start) << c.date;
  }
}

TEST(EdfHeader, TextOutsidePrintableAsciiIsWrittenAsUnderscores) {
  jex::test::TempDir dir;
  EDFFile file;
  ASSERT_TRUE(file.Open(dir.File("text.edf"), true));
  // The tab and the two-byte non-ASCII sequence each become one underscore, giving "M_use_A" at
  // the patient field's start, offset 8.
  ASSERT_TRUE(file.SetPatientId("M\xc3\xa4use\tA"));
  ASSERT_TRUE(file.SetRecordDuration(1));
  ASSERT_TRUE(file.AddSignal(EDFSignal("\xc2\xb5V-Kanal", "", "", -1, 1, -10, 10, "", 1)));
  ASSERT_TRUE(file.Close());
  const std::string bytes = edf_test::ReadFileBytes(dir.File("text.edf"));
  EXPECT_EQ(bytes.substr(8, 8), Pad("M_use_A", 8));
  EXPECT_EQ(bytes.substr(256, 16), Pad("_V-Kanal", 16));
}

}  // namespace
