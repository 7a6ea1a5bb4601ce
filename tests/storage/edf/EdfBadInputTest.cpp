// Files from outside: damaged headers give clear errors, counts that a
// stopped writer left behind are taken from the size, and the fuzz corpus
// (plus mutations of a good file) opens without harm.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "storage/edf/EDFFile.h"
#include "storage/edf/ExperimentFixture.h"
#include "storage/edf/fuzz/EdfOpenFuzzTarget.h"
#include "support/TestPaths.h"

namespace {

// The temporary stream closes at the end of the statement, so the file is complete before it is
// opened.
void WriteBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Offset of a signal header field (0 label ... 8 samples per record) in a
// file of two signals.
size_t SignalField(int field, int signal) {
  // EDF signal header field widths in header order. Each field is stored for all signals in turn,
  // so skipping a field skips twice its width: SignalField(8, 1) = 256 + 2 × 216 + 8 = 696.
  static const int widths[] = {16, 80, 8, 8, 8, 8, 8, 80, 8, 32};
  size_t offset = 256;
  for (int f = 0; f < field; ++f) offset += 2 * static_cast<size_t>(widths[f]);
  return offset + static_cast<size_t>(signal * widths[field]);
}

class EdfBadInput : public ::testing::Test {
 protected:
  // Two signals of 4 and 16 two-byte samples make a 40-byte record after a 256 + 2 × 256 =
  // 768-byte header. Sample 0 of EEG1 holds the record number, so reads can check order.
  void SetUp() override {
    EDFFile file;
    ASSERT_TRUE(file.Open(good_path_, true));
    ASSERT_TRUE(file.SetRecordDuration(1));
    ASSERT_TRUE(file.AddSignal(EDFSignal("EEG1", "", "uV", -100, 100, -2048, 2047, "", 4)));
    ASSERT_TRUE(file.AddSignal(EDFSignal("EDF Annotations", "", "", 0, 1, 0, 1, "", 16)));
    EDFDataRecord record = file.MakeRecord();
    edf_annotation_list_t list;
    edf_annotation_list_add(&list, 0.5f, 0.0f, "TTL In = 1");
    record.WriteAnnotations(1, &list);
    for (int r = 0; r < 3; ++r) {
      record.SetDigital(0, 0, static_cast<int16_t>(r));
      ASSERT_TRUE(file.WriteRecord(record));
    }
    ASSERT_TRUE(file.Close());
    good_ = edf_test::ReadFileBytes(good_path_);
    ASSERT_EQ(good_.size(), 768u + 3 * 40);
  }

  // Opens bytes as a file; returns the error text ("" when it opened).
  std::string OpenError(const std::string& bytes, EDFFile& file) {
    WriteBytes(bad_path_, bytes);
    if (file.Open(bad_path_, false)) return "";
    return file.GetLastError();
  }

  // Overwrites text.size() bytes in place; the length of the bytes is unchanged.
  static std::string Patched(std::string bytes, size_t offset, const std::string& text) {
    return bytes.replace(offset, text.size(), text);
  }

  jex::test::TempDir dir_;
  std::string good_path_ = dir_.File("good.edf");
  std::string bad_path_ = dir_.File("bad.edf");
  std::string good_;
};

// Main header offsets as EDF lays them out: 168 start date, 176 start time, 184 header size, 236
// record count, 244 record duration, 252 signal count.
TEST_F(EdfBadInput, DamagedHeadersGiveClearErrors) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"empty", "", "shorter than an EDF header"},
      {"cut in the main header", good_.substr(0, 100), "shorter than an EDF header"},
      {"cut in the signal headers", good_.substr(0, 600), "ends inside its header"},
      {"not EDF", Patched(good_, 0, "1"), "not an EDF file"},
      {"zero duration", Patched(good_, 244, "0       "), "record duration is not a number of seconds between"},
      {"negative duration", Patched(good_, 244, "-1      "), "record duration is not a number of seconds between"},
      {"duration not a number", Patched(good_, 244, "ten     "), "record duration is not a number of seconds between"},
      {"duration of 1e-30 s", Patched(good_, 244, "1e-30   "), "record duration is not a number of seconds between"},
      {"duration of 1e38 s", Patched(good_, 244, "1e38    "), "record duration is not a number of seconds between"},
      {"records lasting beyond the time type", Patched(good_, 244, "1e12    "), "3 records last longer than"},
      {"header size disagrees", Patched(good_, 184, "00000512"), "header size does not match its 2 signals"},
      {"no signals", Patched(good_, 252, "0   "), "declares no signals"},
      {"signal count not a number", Patched(good_, 252, "x2  "), "declares no signals"},
      {"no samples", Patched(good_, SignalField(8, 1), "0       "), "signal 2 (\"EDF Annotations\") has no samples"},
      {"negative samples", Patched(good_, SignalField(8, 0), "-4      "), "signal 1 (\"EEG1\") has no samples"},
      {"digital min above max", Patched(good_, SignalField(5, 0), "3000    "), "digital minimum that is not below"},
      {"digital beyond 16 bits", Patched(good_, SignalField(6, 0), "40000   "), "not a 16-bit number"},
      {"physical not a number", Patched(good_, SignalField(3, 0), "--1     "), "not a number"},
      {"physical minimum beyond a float", Patched(good_, SignalField(3, 0), "-1e300  "), "out of range"},
      {"physical maximum beyond a float", Patched(good_, SignalField(4, 0), "1e300   "), "out of range"},
      {"physical span beyond a float",
       Patched(Patched(good_, SignalField(3, 0), "-3e38   "), SignalField(4, 0), "3e38    "), "out of range"},
      {"equal physical limits", Patched(good_, SignalField(3, 0), "100     "), "equal physical minimum and maximum"},
      {"physical limits equal as floats",
       Patched(Patched(good_, SignalField(3, 0), "1e-46   "), SignalField(4, 0), "1e-47   "),
       "equal physical minimum and maximum"},
      {"bad date", Patched(good_, 168, "32.13.11"), "start date"},
      {"bad time", Patched(good_, 176, "25:00:00"), "start time"},
  };
  // Each error must name the file and leave it closed.
  for (const Case& c : cases) {
    EDFFile file;
    const std::string error = OpenError(c.bytes, file);
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    EXPECT_NE(error.find("bad.edf"), std::string::npos) << c.name;
    EXPECT_FALSE(file.IsOpen()) << c.name;
  }
}

// The true count is (size − 768) / 40: 120 bytes give 3 records; cutting 5 bytes leaves 115, or 2
// whole records.
TEST_F(EdfBadInput, RecordCountsLeftByAStoppedWriterComeFromTheSize) {
  struct Case {
    const char* name;
    std::string bytes;
    int count;
    bool from_size;
  } cases[] = {
      {"as written", good_, 3, false},
      {"count unknown", Patched(good_, 236, "-1      "), 3, true},
      {"count too large", Patched(good_, 236, "7       "), 3, true},
      {"count too small", Patched(good_, 236, "2       "), 3, true},
      {"last record cut short", good_.substr(0, good_.size() - 5), 2, true},
      {"no records yet", Patched(good_.substr(0, 768), 236, "-1      "), 0, true},
  };
  for (const Case& c : cases) {
    EDFFile file;
    const std::string error = OpenError(c.bytes, file);
    ASSERT_EQ(error, "") << c.name;
    EXPECT_EQ(file.GetRecordCount(), c.count) << c.name;
    // Whenever the header's count is unknown or disagrees with the size, the size decides and the
    // flag says so.
    EXPECT_EQ(file.GetFileRecord()->record_count_from_size, c.from_size) << c.name;
    EDFDataRecord record = file.MakeRecord();
    for (int r = 0; r < c.count; ++r) {
      ASSERT_TRUE(file.ReadRecord(r, record)) << c.name;
      EXPECT_EQ(record.GetDigital(0, 0), r);
    }
    // A read one past the count fails.
    EXPECT_FALSE(file.ReadRecord(c.count, record));
    file.Close();
    // Opening for reading must not rewrite the header's count in the file.
    EXPECT_EQ(edf_test::ReadFileBytes(bad_path_), c.bytes) << c.name << ": a reader wrote the file";
  }
}

// A header may promise records of any size; until the file holds one, a
// reader allocates nothing for them.
TEST_F(EdfBadInput, AHeaderAloneAllocatesNoRecord) {
  std::string bytes = good_.substr(0, 768);
  // 99999999 two-byte samples, about 200 MB per record.
  bytes = Patched(bytes, SignalField(8, 0), "99999999");  // 200 MB per record
  bytes = Patched(bytes, 236, "0       ");
  EDFFile file;
  ASSERT_EQ(OpenError(bytes, file), "");
  EXPECT_EQ(file.GetRecordCount(), 0);
  // The record size counts samples of both signals: 99999999 + 16.
  EXPECT_EQ(file.GetRecordSize(), 99999999 + 16);
  EXPECT_EQ(file.MakeRecord().GetCount(), 0);
  std::unique_ptr<EDFDataRecord> record = file.NewRecord();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetCount(), 0);
  size_t buffered = 0;
  // One buffer per signal, both empty while no record exists.
  for (const auto& buffer : file.AllocateSignalBuffers()) buffered += buffer.size();
  EXPECT_EQ(file.AllocateSignalBuffers().size(), 2u);
  EXPECT_EQ(buffered, 0u);
  EDFDataRecord empty = file.MakeRecord();
  EXPECT_FALSE(file.ReadRecord(0, empty));
}

TEST_F(EdfBadInput, FifoAtThePathIsRefusedWithoutHanging) {
  // A plain open of a FIFO with no writer would block; the reader must refuse it as not a regular
  // file instead.
  ASSERT_EQ(mkfifo(bad_path_.c_str(), 0600), 0);
  EDFFile file;
  EXPECT_FALSE(file.Open(bad_path_, false));
  EXPECT_NE(file.GetLastError().find("not a regular file"), std::string::npos);
}

TEST(EdfFuzzCorpus, EverySavedInputOpensWithoutHarm) {
  const std::filesystem::path corpus = std::filesystem::path(jex::test::SourceDir()) / "tests/storage/edf/fuzz/corpus";
  ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    const std::string bytes = edf_test::ReadFileBytes(entry.path().string());
    FuzzEdfOpen(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ++inputs;
  }
  // An empty or moved corpus folder fails here rather than passing with nothing checked.
  EXPECT_GT(inputs, 0);
}

TEST_F(EdfBadInput, MutationsOfAGoodFileOpenWithoutHarm) {
  // A fixed seed repeats the same 3000 mutated files on every run.
  std::mt19937 random(12345);
  for (int i = 0; i < 3000; ++i) {
    std::string bytes = good_;
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int k = 0; k < changes; ++k) {
      const size_t at = random() % bytes.size();
      // Four kinds of change: any byte, a digit, space, point or sign, a cut at that offset, or 1
      // to 8 copies of one of six listed characters.
      switch (random() % 4) {
        case 0: bytes[at] = static_cast<char>(random()); break;
        case 1: bytes[at] = "0123456789 .-+"[random() % 14]; break;
        case 2: bytes.resize(at); break;
        default: bytes.insert(at, 1 + random() % 8, static_cast<char>("\0\x14\x15+9 "[random() % 6])); break;
      }
      // A cut at offset 0 empties the bytes, and the next random() % bytes.size() would divide by
      // zero.
      if (bytes.empty()) break;
    }
    FuzzEdfOpen(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
}

}  // namespace
