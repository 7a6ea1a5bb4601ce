#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>

#include "support/FileBytes.h"
#include "support/HangWatchdog.h"
#include "support/NonRegularFiles.h"
#include "support/TestPaths.h"
#include "video/MultiPartIndexFile.h"
#include "video/VideoFixtures.h"

namespace {

using jex::test::ReadFileBytes;
using jex::test::NonRegularKind;
using jex::test::TempDir;

int64_t I64At(const std::string& b, size_t at) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
  return static_cast<int64_t>(v);
}
double F64At(const std::string& b, size_t at) { return std::bit_cast<double>(I64At(b, at)); }
int32_t I32At(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
  return static_cast<int32_t>(v);
}

// Raw index bytes, for files a hostile or broken writer made.
struct RawIndex {
  std::vector<unsigned char> bytes = std::vector<unsigned char>(36, 0);
  void PutI64(size_t at, int64_t v) {
    for (int i = 0; i < 8; ++i) bytes[at + i] = static_cast<unsigned char>(static_cast<uint64_t>(v) >> (8 * i));
  }
  void PutF64(size_t at, double v) { PutI64(at, std::bit_cast<int64_t>(v)); }
  void PutI32(size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i));
  }
  void Header(int64_t first, int64_t last, int32_t count) {
    PutI64(0, first);
    PutI64(16, last);
    PutI32(32, count);
  }
  void Record(int64_t start, int64_t end, const std::string& name) {
    size_t at = bytes.size();
    bytes.resize(at + 1056, 0);
    PutI64(at, start);
    PutI64(at + 16, end);
    std::memcpy(bytes.data() + at + 32, name.data(), std::min<size_t>(name.size(), 1024));
  }
  void Save(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
};

class IndexTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name = "cap.avi.multi") const { return dir_.File(name); }
  TempDir dir_;
};

TEST_F(IndexTest, NewIndexIsAZeroHeaderAndThreeAppendsGiveThePartsLayout) {
  MultiPartIndexFile index(Path(), true);
  ASSERT_TRUE(index.IsOpen()) << index.GetLastError();
  EXPECT_EQ(ReadFileBytes(Path()), std::string(36, '\0'));

  ASSERT_TRUE(index.AppendPart("cap_0000.avi", cpHighTime(1000, 0.25), cpHighTime(1600, 0.5)));
  ASSERT_TRUE(index.AppendPart("cap_0001.avi", cpHighTime(1601, 0.0), cpHighTime(2200, 0.0)));
  ASSERT_TRUE(index.AppendPart("cap_0002.avi", cpHighTime(2201, 0.125), cpHighTime(2800, 0.75)));

  auto b = ReadFileBytes(Path());
  ASSERT_EQ(b.size(), 36u + 3 * 1056u);
  EXPECT_EQ(I64At(b, 0), 1000);
  EXPECT_EQ(F64At(b, 8), 0.25);
  EXPECT_EQ(I64At(b, 16), 2800);
  EXPECT_EQ(F64At(b, 24), 0.75);
  EXPECT_EQ(I32At(b, 32), 3);
  const size_t r2 = 36 + 2 * 1056;
  EXPECT_EQ(I64At(b, r2), 2201);
  EXPECT_EQ(F64At(b, r2 + 8), 0.125);
  EXPECT_EQ(I64At(b, r2 + 16), 2800);
  EXPECT_EQ(std::string(b.c_str() + r2 + 32), "cap_0002.avi");
  EXPECT_TRUE(std::all_of(b.begin() + r2 + 32 + 12, b.end(), [](unsigned char c) { return c == 0; }));

  // A second object reads back what the first wrote.
  MultiPartIndexFile again(Path());
  ASSERT_TRUE(again.IsOpen()) << again.GetLastError();
  EXPECT_EQ(again.GetPartCount(), 3);
  std::string path;
  cpHighTime start, end;
  ASSERT_TRUE(again.ReadPart(1, &path, &start, &end));
  EXPECT_EQ(path, dir_.path() + "/cap_0001.avi");
  EXPECT_EQ(start.GetSeconds(), 1601);
  EXPECT_EQ(end.GetSeconds(), 2200);
  EXPECT_FALSE(again.ReadPart(3, &path, &start, &end));
  EXPECT_FALSE(again.ReadPart(-1, &path, &start, &end));
}

TEST_F(IndexTest, FirstStartIsTakenOnceAndLastEndMovesWithEveryAppend) {
  MultiPartIndexFile index(Path(), true);
  ASSERT_TRUE(index.AppendPart("a.avi", cpHighTime(50, 0.0), cpHighTime(60, 0.0)));
  ASSERT_TRUE(index.AppendPart("b.avi", cpHighTime(40, 0.0), cpHighTime(70, 0.0)));
  EXPECT_EQ(index.GetFirstStart().GetSeconds(), 50);
  EXPECT_EQ(index.GetLastEnd().GetSeconds(), 70);
}

TEST_F(IndexTest, PartsOfAnIndexNamedWithoutAFolderLieInTheWorkingFolder) {
  MultiPartIndexFile(Path(), true).AppendPart("cap_0002.avi", cpHighTime(1, 0.0), cpHighTime(2, 0.0));
  auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  MultiPartIndexFile index("cap.avi.multi");
  std::string path;
  cpHighTime start, end;
  bool read = index.ReadPart(0, &path, &start, &end);
  std::filesystem::current_path(previous);
  ASSERT_TRUE(read) << index.GetLastError();
  EXPECT_EQ(path, "./cap_0002.avi");
}

TEST_F(IndexTest, RecreatingReplacesTheOldFile) {
  {
    MultiPartIndexFile index(Path(), true);
    index.AppendPart("old.avi", cpHighTime(5, 0.0), cpHighTime(6, 0.0));
  }
  MultiPartIndexFile index(Path(), true);
  EXPECT_EQ(index.GetPartCount(), 0);
  EXPECT_EQ(ReadFileBytes(Path()).size(), 36u);
}

TEST_F(IndexTest, NamesThatCannotBeStoredAreRefusedAndNothingIsCounted) {
  MultiPartIndexFile index(Path(), true);
  for (const std::string& name :
       {std::string(), std::string("../up.avi"), std::string("dir/part.avi"), std::string(1024, 'x')}) {
    EXPECT_FALSE(index.AppendPart(name, cpHighTime(1, 0.0), cpHighTime(2, 0.0))) << name;
    EXPECT_FALSE(index.GetLastError().empty());
  }
  EXPECT_TRUE(index.AppendPart(std::string(1023, 'x'), cpHighTime(1, 0.0), cpHighTime(2, 0.0)));
  EXPECT_EQ(index.GetPartCount(), 1);
  EXPECT_EQ(ReadFileBytes(Path()).size(), 36u + 1056u);
}

// Playback opens an index only to read it: nothing can be written through it,
// though the file itself could be.
TEST_F(IndexTest, AnIndexOpenedToBePlayedIsReadOnly) {
  MultiPartIndexFile(Path(), true).AppendPart("a.avi", cpHighTime(1, 0.0), cpHighTime(2, 0.0));
  const std::string before = ReadFileBytes(Path());
  MultiPartIndexFile index(Path());
  ASSERT_TRUE(index.IsOpen()) << index.GetLastError();
  EXPECT_FALSE(index.IsWritable());
  EXPECT_FALSE(index.AppendPart("b.avi", cpHighTime(3, 0.0), cpHighTime(4, 0.0)));
  EXPECT_FALSE(index.WriteHeader());
  EXPECT_EQ(ReadFileBytes(Path()), before);
  ASSERT_TRUE(index.Open(Path(), true));
  EXPECT_TRUE(index.IsWritable()) << "asked for writing, the open index is opened again";
}

TEST_F(IndexTest, AnIndexThatCannotBeWrittenCountsNothing) {
  MultiPartIndexFile(Path(), true).AppendPart("a.avi", cpHighTime(1, 0.0), cpHighTime(2, 0.0));
  std::filesystem::permissions(Path(), std::filesystem::perms::owner_read);
  if (geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
  MultiPartIndexFile index(Path());
  ASSERT_TRUE(index.IsOpen());
  EXPECT_FALSE(index.IsWritable());
  EXPECT_FALSE(index.AppendPart("b.avi", cpHighTime(3, 0.0), cpHighTime(4, 0.0)));
  EXPECT_EQ(index.GetPartCount(), 1);
  EXPECT_FALSE(index.GetLastError().empty());
}

// A write that fails part-way (a full disk, a size limit) must not count the part; a size
// limit fails the write for every user, root included.
TEST_F(IndexTest, AFailedWriteCountsNothingAndKeepsTheFileAsItWas) {
  MultiPartIndexFile index(Path(), true);
  ASSERT_TRUE(index.AppendPart("a.avi", cpHighTime(1, 0.0), cpHighTime(2, 0.0)));
  const std::string before = ReadFileBytes(Path());

  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit tight = old;
  tight.rlim_cur = before.size();
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  const bool appended = index.AppendPart("b.avi", cpHighTime(3, 0.0), cpHighTime(4, 0.0));
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(appended);
  EXPECT_NE(index.GetLastError().find("Cannot write"), std::string::npos) << index.GetLastError();
  EXPECT_EQ(index.GetPartCount(), 1);
  EXPECT_EQ(ReadFileBytes(Path()), before);
  EXPECT_EQ(MultiPartIndexFile(Path()).GetPartCount(), 1);
}

// A named pipe, a socket, a folder or a device at the path is refused at
// once with the whole path and what it is: no open waits on a named pipe,
// and Create replaces none of them. A symbolic link is followed, as before.
TEST_F(IndexTest, PathsThatNameNoRegularFileAreRefusedWithoutWaiting) {
  jex::test::HangWatchdog watchdog("an open of a video index that is no regular file");
  for (NonRegularKind kind : jex::test::kNonRegularKinds) {
    const std::string name = jex::test::NonRegularName(kind);
    const std::string stem = jex::test::NonRegularStem(kind);
    const std::string path = Path(stem + ".avi.multi");
    if (!jex::test::MakeNonRegularFile(path, kind)) {
      ASSERT_EQ(kind, NonRegularKind::kDevice) << "cannot make " << name;
      std::cout << "[ SKIPPED  ] no device node may be made here\n";
      continue;
    }
    const std::string link = Path(stem + "-link.avi.multi");
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    for (const std::string& named : {path, link}) {
      for (bool writable : {false, true}) {
        MultiPartIndexFile index;
        EXPECT_FALSE(index.Open(named, writable)) << named;
        EXPECT_FALSE(index.IsOpen());
        EXPECT_NE(index.GetLastError().find(named + ": it is " + name + ", not a regular file"), std::string::npos)
            << index.GetLastError();
      }
      MultiPartIndexFile index;
      EXPECT_FALSE(index.Create(named)) << named;
      EXPECT_NE(index.GetLastError().find("Cannot replace the video index " + named + ": it is " + name),
                std::string::npos)
          << index.GetLastError();
      EXPECT_TRUE(jex::test::IsNonRegularFile(path, kind)) << named << " was replaced";
    }
  }
  MultiPartIndexFile(Path(), true).AppendPart("a.avi", cpHighTime(1, 0.0), cpHighTime(2, 0.0));
  ASSERT_EQ(symlink(Path().c_str(), Path("link.avi.multi").c_str()), 0);
  MultiPartIndexFile linked(Path("link.avi.multi"));
  EXPECT_TRUE(linked.IsOpen()) << linked.GetLastError();
  EXPECT_EQ(linked.GetPartCount(), 1);
}

TEST_F(IndexTest, AFolderThatCannotHoldTheIndexIsReported) {
  std::ofstream(dir_.File("plain")) << "not a folder";
  MultiPartIndexFile index;
  EXPECT_FALSE(index.Create(dir_.File("plain/cap.avi.multi")));
  EXPECT_FALSE(index.IsOpen());
  EXPECT_NE(index.GetLastError().find("Cannot create"), std::string::npos) << index.GetLastError();
  EXPECT_FALSE(index.AppendPart("a.avi", cpHighTime(1, 0.0), cpHighTime(2, 0.0)));
}

// Parts 0 [100, 200], 1 [200.5, 300], 2 [310, 320] (short), 3 [321, 900] (long).
class FindPartTest : public IndexTest {
 protected:
  void SetUp() override {
    MultiPartIndexFile writer(Path(), true);
    writer.AppendPart("p0.avi", cpHighTime(100, 0.0), cpHighTime(200, 0.0));
    writer.AppendPart("p1.avi", cpHighTime(200, 0.5), cpHighTime(300, 0.0));
    writer.AppendPart("p2.avi", cpHighTime(310, 0.0), cpHighTime(320, 0.0));
    writer.AppendPart("p3.avi", cpHighTime(321, 0.0), cpHighTime(900, 0.0));
    ASSERT_TRUE(index_.Open(Path()));
  }
  MultiPartIndexFile index_;
};

TEST_F(FindPartTest, MapsTimesToPartsGapsAndOutside) {
  struct Case {
    cpHighTime time;
    bool found;
    int index;
    int next;
  } cases[] = {
      {cpHighTime(100, 0.0), true, 0, 0},  // the first start belongs to part 0
      {cpHighTime(150, 0.0), true, 0, 0},
      {cpHighTime(200, 0.0), true, 0, 0},    // a part's own end
      {cpHighTime(200, 0.25), true, -1, 1},  // between part 0 and part 1
      {cpHighTime(200, 0.5), true, 1, 1},
      {cpHighTime(305, 0.0), true, -1, 2},
      {cpHighTime(315, 0.0), true, 2, 2},  // the mean-length guess lands on part 1
      {cpHighTime(320, 0.5), true, -1, 3},
      {cpHighTime(322, 0.0), true, 3, 3},
      {cpHighTime(899, 0.999), true, 3, 3},
      {cpHighTime(900, 0.0), true, 3, 3},  // the last end belongs to the last part
      {cpHighTime(99, 0.999), false, 7, 7},
      {cpHighTime(900, 0.001), false, 7, 7},
  };
  for (const Case& c : cases) {
    int index = 7, next = 7;
    EXPECT_EQ(index_.FindPart(c.time, &index, &next), c.found) << c.time.ToDouble();
    EXPECT_EQ(index, c.index) << c.time.ToDouble();
    if (c.found) {
      EXPECT_EQ(next, c.next) << c.time.ToDouble();
    }
  }
}

// Parts of very different lengths: the search reads O(log parts) records,
// wherever the time lies.
TEST_F(IndexTest, FindPartSearchesManyPartsOfAnyLength) {
  MultiPartIndexFile index(Path(), true);
  int64_t start = 1000;
  std::vector<int64_t> starts;
  for (int i = 0; i < 300; ++i) {
    const int64_t length = i == 0 ? 1000000 : 1 + i % 7;
    starts.push_back(start);
    ASSERT_TRUE(index.AppendPart("p" + std::to_string(i) + ".avi", cpHighTime(start, 0.0),
                                 cpHighTime(start + length, 0.0)));
    start += length + 1;  // a one-second gap after each
  }
  for (int i : {0, 1, 2, 150, 298, 299}) {
    int part = -7, next = -7;
    ASSERT_TRUE(index.FindPart(cpHighTime(starts[static_cast<size_t>(i)], 0.5), &part, &next)) << i;
    EXPECT_EQ(part, i);
    if (i > 0) {
      ASSERT_TRUE(index.FindPart(cpHighTime(starts[static_cast<size_t>(i)] - 1, 0.5), &part, &next)) << i;
      EXPECT_EQ(part, -1) << "the gap before part " << i;
      EXPECT_EQ(next, i);
    }
  }
}

TEST_F(IndexTest, FindPartScansBackWhenTheGuessLandsTooLate) {
  // A long first part: the mean-length guess for a time just after it is part 3.
  MultiPartIndexFile index(Path(), true);
  index.AppendPart("p0.avi", cpHighTime(100, 0.0), cpHighTime(700, 0.0));
  index.AppendPart("p1.avi", cpHighTime(700, 0.5), cpHighTime(710, 0.0));
  index.AppendPart("p2.avi", cpHighTime(711, 0.0), cpHighTime(720, 0.0));
  index.AppendPart("p3.avi", cpHighTime(720, 0.5), cpHighTime(900, 0.0));
  int part = 7, next = 7;
  ASSERT_TRUE(index.FindPart(cpHighTime(705, 0.0), &part, &next));
  EXPECT_EQ(part, 1);
  ASSERT_TRUE(index.FindPart(cpHighTime(700, 0.25), &part, &next));
  EXPECT_EQ(part, -1);
  EXPECT_EQ(next, 1);
  ASSERT_TRUE(index.FindPart(cpHighTime(650, 0.0), &part, &next));
  EXPECT_EQ(part, 0);
}

// Parts stored out of time order, between a first and a last part that
// agree with the header: the search would answer with a part or a gap that
// another part fills. Each answer is checked against the parts beside it;
// an answer among parts in order still comes.
TEST_F(IndexTest, FindPartRefusesAnAnswerAmongPartsOutOfOrder) {
  // Stored: 0 [100, 200], 1 [300, 400], 2 [150, 160], 3 [500, 600], 4 [700, 800].
  RawIndex raw;
  raw.Header(100, 800, 5);
  raw.Record(100, 200, "p0.avi");
  raw.Record(300, 400, "p1.avi");
  raw.Record(150, 160, "p2.avi");
  raw.Record(500, 600, "p3.avi");
  raw.Record(700, 800, "p4.avi");
  raw.Save(Path());
  MultiPartIndexFile index;
  ASSERT_TRUE(index.Open(Path())) << index.GetLastError();
  struct Case {
    int64_t time;
    bool found;
    int part;
  } cases[] = {
      {180, false, 0},  // in part 0; the search says the gap before part 3
      {250, false, 0},  // the gap before part 1; the search says before part 3
      {350, false, 0},  // in part 1; the search says the gap before part 3
      {550, true, 3},   // part 3 lies in order with parts 2 and 4
      {650, true, -1},  // the gap between parts 3 and 4
  };
  for (const Case& c : cases) {
    int part = 7, next = 7;
    EXPECT_EQ(index.FindPart(cpHighTime(c.time, 0.0), &part, &next), c.found) << c.time;
    if (c.found) {
      EXPECT_EQ(part, c.part) << c.time;
    } else {
      EXPECT_NE(index.GetLastError().find("is damaged: part 2 starts before part 1 ends"), std::string::npos)
          << c.time << ": " << index.GetLastError();
    }
  }
  EXPECT_FALSE(index.CheckOrder(1, 1));
  EXPECT_TRUE(index.CheckOrder(3, 4));
}

TEST_F(FindPartTest, NoOpenFileFindsNothing) {
  MultiPartIndexFile closed;
  int index = 7;
  EXPECT_FALSE(closed.FindPart(cpHighTime(150, 0.0), &index));
  EXPECT_EQ(index, 7);
}

// Files no writer of ours made: each is refused with a message or read safely,
// and none is changed by being opened.
TEST_F(IndexTest, DamagedOrHostileIndexFiles) {
  struct Case {
    const char* what;
    std::function<void(RawIndex&)> make;
    bool opens;
    const char* message;  // part of GetLastError, when refused
  } cases[] = {
      {"truncated header", [](RawIndex& r) { r.bytes.resize(20); }, false, "header"},
      {"count beyond the file",
       [](RawIndex& r) {
         r.Header(1, 9, 5);
         r.Record(1, 5, "a.avi");
         r.Record(5, 9, "b.avi");
       },
       false, "counts 5 parts but has room for at most 2"},
      {"negative count", [](RawIndex& r) { r.Header(1, 9, -3); }, false, "counts -3"},
      {"huge count", [](RawIndex& r) { r.Header(1, 9, 0x7fffffff); }, false, "counts"},
      {"ends before it starts",
       [](RawIndex& r) {
         r.Header(9, 1, 1);
         r.Record(9, 10, "a.avi");
       },
       false, "ends before"},
      {"fraction not a number",
       [](RawIndex& r) {
         r.Header(1, 9, 0);
         r.PutF64(8, std::numeric_limits<double>::quiet_NaN());
       },
       false, "no valid times"},
      // Times whose arithmetic would overflow (beyond +-2^40 s): refused at the open,
      // before a search meets them.
      {"header time beyond 2^40 s", [](RawIndex& r) { r.Header(1, int64_t{1} << 41, 0); }, false, "no valid times"},
      {"part time beyond 2^40 s",
       [](RawIndex& r) {
         r.Header(1, 9, 2);
         r.Record(1, 5, "a.avi");
         r.Record(5, std::numeric_limits<int64_t>::max(), "b.avi");
       },
       false, "part 1 holds no valid times"},
      {"part time before -2^40 s",
       [](RawIndex& r) {
         r.Header(1, 9, 1);
         r.Record(std::numeric_limits<int64_t>::min(), 9, "a.avi");
       },
       false, "part 0 holds no valid times"},
      // The header repeats the first part's start and the last part's end,
      // and the last part follows the first.
      {"header's first start is not part 0's",
       [](RawIndex& r) {
         r.Header(1, 9, 2);
         r.Record(2, 5, "a.avi");
         r.Record(5, 9, "b.avi");
       },
       false, "its header does not match its first and last parts"},
      {"header's last end is not the last part's",
       [](RawIndex& r) {
         r.Header(1, 9, 2);
         r.Record(1, 5, "a.avi");
         r.Record(5, 8, "b.avi");
       },
       false, "its header does not match"},
      {"last part starts before the first ends",
       [](RawIndex& r) {
         r.Header(1, 9, 2);
         r.Record(1, 6, "a.avi");
         r.Record(5, 9, "b.avi");
       },
       false, "part 1 starts before part 0 ends"},
      {"a part ends before it starts",
       [](RawIndex& r) {
         r.Header(5, 9, 2);
         r.Record(5, 3, "a.avi");
         r.Record(6, 9, "b.avi");
       },
       false, "part 0 ends before it starts"},
      {"trailing half record is ignored",
       [](RawIndex& r) {
         r.Header(1, 5, 1);
         r.Record(1, 5, "a.avi");
         r.bytes.resize(r.bytes.size() + 500, 0xAB);
       },
       true, ""},
  };
  for (const Case& c : cases) {
    RawIndex raw;
    c.make(raw);
    raw.Save(Path());
    MultiPartIndexFile index;
    EXPECT_EQ(index.Open(Path()), c.opens) << c.what;
    if (!c.opens) {
      EXPECT_FALSE(index.IsOpen()) << c.what;
      EXPECT_NE(index.GetLastError().find(c.message), std::string::npos) << c.what << ": " << index.GetLastError();
      int part = 0;
      EXPECT_FALSE(index.FindPart(cpHighTime(3, 0.0), &part)) << c.what;
    }
    EXPECT_EQ(ReadFileBytes(Path()), std::string(raw.bytes.begin(), raw.bytes.end())) << c.what;
  }
}

// Read system calls this thread has made so far.
long long ReadCallsOfThisThread() {
  std::ifstream io("/proc/thread-self/io");
  std::string key;
  long long value = -1;
  while (io >> key >> value)
    if (key == "syscr:") return value;
  return -1;
}

// However many parts an index claims, opening it takes a few reads: the
// parts are not read one by one. A count the records on disk do not hold
// (a sparse file, 4 KB on disk) is refused as one beyond the file's size is;
// a damaged part among many is found when it is read.
TEST_F(IndexTest, OpeningTakesAFewReadsWhateverTheCountClaims) {
  if (ReadCallsOfThisThread() < 0) GTEST_SKIP() << "no read counts in /proc";
  struct Case {
    const char* what;
    int32_t count;  // claimed
    int written;    // records really written
    int64_t size;   // the file's length, holes included
    bool opens;
    const char* message;
  } cases[] = {
      {"20 M parts counted, a 4 KB sparse file", 20000000, 3, 36 + 1056LL * 20000000, false,
       "counts 20000000 parts but has room for at most 3"},
      {"3000 parts written", 3000, 3000, 36 + 1056LL * 3000, true, ""},
  };
  for (const Case& c : cases) {
    RawIndex raw;
    raw.Header(1000, 1009 + 10 * (c.count - 1), c.count);
    for (int i = 0; i < c.written; ++i) raw.Record(1000 + 10 * i, 1009 + 10 * i, "p" + std::to_string(i) + ".avi");
    raw.Save(Path());
    if (truncate(Path().c_str(), c.size) != 0) GTEST_SKIP() << "no file of " << c.size << " bytes here";
    MultiPartIndexFile index;
    const long long before = ReadCallsOfThisThread();
    EXPECT_EQ(index.Open(Path()), c.opens) << c.what << ": " << index.GetLastError();
    const long long reads = ReadCallsOfThisThread() - before;
    EXPECT_LT(reads, 20) << c.what;
    if (!c.opens) {
      EXPECT_NE(index.GetLastError().find(c.message), std::string::npos) << index.GetLastError();
    }
  }

  // A search among the 3000 still finds its part; a damaged one is found as it is met.
  MultiPartIndexFile index(Path());
  ASSERT_TRUE(index.IsOpen());
  int part = -1;
  ASSERT_TRUE(index.FindPart(cpHighTime(1000 + 10 * 1234 + 5, 0.0), &part));
  EXPECT_EQ(part, 1234);
  index.Close();
  {
    std::fstream file(Path(), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(36 + 1056 * 1500 + 8);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    file.write(reinterpret_cast<const char*>(&nan), sizeof nan);
  }
  ASSERT_TRUE(index.Open(Path()));
  EXPECT_FALSE(index.FindPart(cpHighTime(1000 + 10 * 1500 + 5, 0.0), &part));
  EXPECT_NE(index.GetLastError().find("part 1500 holds no valid times"), std::string::npos) << index.GetLastError();
}

TEST_F(IndexTest, StoredNamesAreReducedToBareFileNamesInTheIndexFolder) {
  struct Case {
    std::string stored;
    std::string expected;  // empty: the record is refused
  } cases[] = {
      {"../../etc/passwd", "passwd"},
      {"/abs/part.avi", "part.avi"},
      {"C:\\rec\\cap_0001.avi", "cap_0001.avi"},
      {std::string(1024, 'n'), std::string(1024, 'n')},  // no NUL: the field's 1024 bytes at most
      {"..", ""},
      {"dir/", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    RawIndex raw;
    raw.Header(1, 5, 1);
    raw.Record(1, 5, c.stored);
    raw.Save(Path());
    MultiPartIndexFile index(Path());
    ASSERT_TRUE(index.IsOpen()) << c.stored;
    std::string path;
    cpHighTime start, end;
    bool read = index.ReadPart(0, &path, &start, &end);
    if (c.expected.empty()) {
      EXPECT_FALSE(read) << c.stored;
      EXPECT_NE(index.GetLastError().find("no file name"), std::string::npos);
    } else {
      ASSERT_TRUE(read) << c.stored;
      EXPECT_EQ(path, dir_.path() + "/" + c.expected) << c.stored;
    }
  }
}

}  // namespace
