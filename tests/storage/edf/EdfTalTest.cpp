// Time-stamped annotation lists: the bytes written and what parsing gives back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/edf/edf_annotations.h"

namespace {

struct Annotation {
  float onset;
  float duration;
  std::string text;
};

edf_annotation_list_t ListOf(const std::vector<Annotation>& annotations) {
  edf_annotation_list_t list;
  for (const Annotation& a : annotations) edf_annotation_list_add(&list, a.onset, a.duration, a.text.c_str());
  return list;
}

std::vector<Annotation> Parse(const std::string& bytes) {
  edf_annotation_list_t list;
  edf_tal_parse(static_cast<int32_t>(bytes.size()), &list, bytes.data());
  std::vector<Annotation> out;
  for (int32_t i = 0; i < list.count; ++i) out.push_back({list.onsets[i], list.durations[i], list.texts[i]});
  return out;
}

// The bytes written for a list, up to the end of the last TAL.
std::string Written(const edf_annotation_list_t& list, int32_t length, bool later, float onset, int32_t* count) {
  // Filled with 0x7f first so any byte the writer leaves unset stays visible; callers expect
  // everything past the last TAL to be zero.
  std::string bytes(static_cast<size_t>(length), '\x7f');
  *count = edf_tal_write(bytes.data(), length, &list, later, onset);
  return bytes;
}

// Keeps everything through the last non-NUL byte plus one NUL, the end of the last TAL: in
// "+0.000000", 0x14, "start", 0x14, NUL the last non-NUL sits at index 15, so 17 bytes are kept.
// On all-zero input npos + 2 wraps to 1 and one NUL is kept.
std::string Trimmed(const std::string& bytes) { return bytes.substr(0, bytes.find_last_not_of('\0') + 2); }

// Sizes are asserted before the loop, so got is only indexed where want has an entry.
void ExpectSame(const std::vector<Annotation>& got, const std::vector<Annotation>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_FLOAT_EQ(got[i].onset, want[i].onset) << i;
    EXPECT_FLOAT_EQ(got[i].duration, want[i].duration) << i;
    EXPECT_EQ(got[i].text, want[i].text) << i;
  }
}

// Each annotation is written alone into 64 bytes. The onset always carries a sign and six
// decimals, a duration follows 0x15 only when non-zero, and 0x14 or 0x15 inside a text become
// spaces. For the first case: "+12.500000" (10 bytes), 0x14, "TTL In = 1" (10), 0x14 and NUL give
// 23.
TEST(EdfTal, OneAnnotationPerTalWithItsSignAndDuration) {
  struct Case {
    Annotation annotation;
    std::string bytes;
  } cases[] = {
      {{12.5f, 0.0f, "TTL In = 1"}, std::string("+12.500000\x14TTL In = 1\x14\0", 23)},
      {{0.0f, 0.0f, "start"}, std::string("+0.000000\x14start\x14\0", 17)},
      {{-1.5f, 3.0f, "early"},
       std::string("-1.500000\x15"
                   "3.000000\x14"
                   "early\x14\0",
                   26)},
      {{2.0f, 0.25f, ""},
       std::string("+2.000000\x15"
                   "0.250000\x14\x14\0",
                   21)},
      {{7.0f, 0.0f,
        "a\x14"
        "b\x15"
        "c"},
       std::string("+7.000000\x14"
                   "a b c\x14\0",
                   17)},
  };
  for (const Case& c : cases) {
    int32_t count = 0;
    const std::string bytes = Written(ListOf({c.annotation}), 64, true, 0.0f, &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Trimmed(bytes), c.bytes) << c.annotation.text;
    EXPECT_EQ(bytes.find_first_not_of('\0', c.bytes.size()), std::string::npos) << "tail not zeroed";
    // The writer turned the separators into spaces, so parsing gives back "a b c" rather than the
    // text that went in.
    Annotation expected = c.annotation;
    if (expected.text ==
        "a\x14"
        "b\x15"
        "c")
      expected.text = "a b c";
    ExpectSame(Parse(bytes), {expected});
  }
}

TEST(EdfTal, TimeKeepingTals) {
  int32_t count = 0;
  // With later false, one TAL at +0 comes first and holds an empty text and the start text as it
  // is spelled; the annotation at +1 follows.
  std::string first = Written(ListOf({{1.0f, 0.0f, "x"}}), 64, false, 0.0f, &count);
  EXPECT_EQ(Trimmed(first), std::string("+0\x14\x14Recoring Starts\x14\0+1.000000\x14x\x14\0", 34));
  ExpectSame(Parse(first), {{0, 0, ""}, {0, 0, "Recoring Starts"}, {1, 0, "x"}});

  // A later record with onset 20 and no annotations still gets a TAL of its own, with three
  // decimals.
  std::string later = Written(ListOf({}), 64, true, 20.0f, &count);
  EXPECT_EQ(Trimmed(later), std::string("+20.000\x14\x14\x14\0", 11));

  // A zero onset and an empty list write nothing, so all 16 bytes are zeroed and parse to no
  // entries.
  std::string none = Written(ListOf({}), 16, true, 0.0f, &count);
  EXPECT_EQ(none, std::string(16, '\0'));
  EXPECT_TRUE(Parse(none).empty());
}

TEST(EdfTal, OverflowStopsAtTheFirstThatDoesNotFitAndTheRestIsCarried) {
  // Each of these TALs takes 16 bytes.
  edf_annotation_list_t list = ListOf({{1, 0, "aaaa"}, {2, 0, "bbbb"}, {3, 0, "cccc"}, {4, 0, "d"}});
  int32_t count = 0;
  // Two TALs take 32 of the 40 bytes. The third would need 16 with only 8 left, so writing stops
  // there and returns 2.
  const std::string bytes = Written(list, 40, true, 0.0f, &count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(bytes.substr(32), std::string(8, '\0'));
  ExpectSame(Parse(bytes), {{1, 0, "aaaa"}, {2, 0, "bbbb"}});

  // Carrying drops the 2 written entries and shifts the rest back by 10: 3 - 10 = -7 and 4 - 10 =
  // -6.
  edf_annotation_list_carry(&list, count, 10.0f);
  ASSERT_EQ(list.count, 2);
  const std::string next = Written(list, 40, true, 0.0f, &count);
  EXPECT_EQ(count, 2);
  ExpectSame(Parse(next), {{-7, 0, "cccc"}, {-6, 0, "d"}});
}

TEST(EdfTal, ATextTooLongForAnEmptySignalIsCutToFit) {
  int32_t count = 0;
  // Nothing is written before it, so the long text is cut rather than held back. 30 bytes, less
  // "+1.000000" and 0x14 (10) and the closing 0x14 and NUL (2), leave 18 characters. "y" then has
  // no room.
  const std::string bytes = Written(ListOf({{1, 0, std::string(100, 'x')}, {2, 0, "y"}}), 30, true, 0.0f, &count);
  EXPECT_EQ(count, 1);
  ExpectSame(Parse(bytes), {{1, 0, std::string(18, 'x')}});
}

// Leading junk before a sign is skipped, and an unsigned onset is accepted. Text running to the
// end still counts. An onset or duration too large to parse drops its TAL, while later TALs are
// still read.
TEST(EdfTal, ParsingBytesWrittenElsewhere) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<Annotation> want;
  } cases[] = {
      {"all zero", std::string(32, '\0'), {}},
      {"text to the end",
       std::string("+5\x14"
                   "abc",
                   6),
       {{5, 0, "abc"}}},
      {"several texts in one TAL",
       std::string("+1\x14"
                   "a\x14"
                   "b\x14\0",
                   8),
       {{1, 0, "a"}, {1, 0, "b"}}},
      {"leading noise", std::string("xx+3\x14t\x14\0", 8), {{3, 0, "t"}}},
      {"unsigned onset", std::string("12.5\x14t\x14\0", 8), {{12.5f, 0, "t"}}},
      {"duration without text",
       std::string("+4\x15"
                   "2\x14\x14\0",
                   7),
       {{4, 2, ""}}},
      {"onset cut by the end", std::string("+123", 4), {}},
      {"onset beyond a float is refused",
       std::string("+1") + std::string(40, '0') +
           std::string("\x14"
                       "big\x14\0"
                       "+2\x14"
                       "next\x14\0",
                       16),
       {{2, 0, "next"}}},
      {"onset beyond a double is refused",
       "-1" + std::string(400, '9') +
           std::string("\x14"
                       "x\x14\0",
                       4),
       {}},
      {"duration beyond a float is refused",
       std::string("+1\x15") + "4" + std::string(39, '0') +
           std::string("\x14"
                       "d\x14\0",
                       4),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectSame(Parse(c.bytes), c.want);
  }
}

}  // namespace
