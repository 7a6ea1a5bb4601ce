/*
 * Tests the schedule entry array and the schedule file reader and writer. ThreeEntries is a fixed
 * set, added out of start order, that serves both as the input and as the expected result. The
 * array tests cover sorting on every change, refusal of bad actions and invalid starts, and the
 * covering-entry lookup. The file tests compare the saved bytes with kGolden and check round trips
 * and lenient loading. They also check that a malformed file is refused without touching the
 * target array, and that times come out the same under another C locale.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "scoring/ScheduleEntry.h"
#include "scoring/ScheduleFile.h"
#include "support/TestPaths.h"

namespace {

// Builds a local time in March 2024 on the given day; the casts narrow the fields to wxDateTime_t
// for the constructor.
wxDateTime At(int day, int hour, int minute = 0, int second = 0) {
  return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), wxDateTime::Mar, 2024,
                    static_cast<wxDateTime::wxDateTime_t>(hour), static_cast<wxDateTime::wxDateTime_t>(minute),
                    static_cast<wxDateTime::wxDateTime_t>(second));
}

// Binary mode, so the byte comparisons against kGolden see newlines exactly as they were written.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Added latest first, so the array has to reorder them. The 20:30:15 end checks that seconds
// survive a save, and kGolden shows the three actions as 0, 1 and 2 in start order.
ScheduleEntryArray ThreeEntries() {
  ScheduleEntryArray array;
  array.Add(ScheduleEntry(At(2, 6), At(2, 8), kScheduleOff));
  array.Add(ScheduleEntry(At(1, 22), At(2, 6), kScheduleOn));
  array.Add(ScheduleEntry(At(1, 8), At(1, 20, 30, 15), kScheduleUseRules));
  return array;
}

TEST(ScheduleEntryArray, StaysSortedByStartAndRefusesBadEntries) {
  ScheduleEntryArray array = ThreeEntries();
  ASSERT_EQ(array.GetCount(), 3u);
  EXPECT_EQ(array[0].Start, At(1, 8));
  EXPECT_EQ(array[1].Start, At(1, 22));
  EXPECT_EQ(array[2].Start, At(2, 6));

  // Index 0 is the 1 March 08:00 entry; its replacement starts on 3 March, so re-sorting moves it
  // to the end, index 2.
  ASSERT_TRUE(array.ReplaceAt(0, ScheduleEntry(At(3, 1), At(3, 2), kScheduleOn)));
  EXPECT_EQ(array.GetCount(), 3u);
  EXPECT_EQ(array[2].Start, At(3, 1));
  // An index past the end appends, and the 1 March 00:00 start then sorts to the front.
  ASSERT_TRUE(array.ReplaceAt(99, ScheduleEntry(At(1, 0), At(1, 1), kScheduleOn)));  // only appends
  EXPECT_EQ(array.GetCount(), 4u);
  EXPECT_EQ(array[0].Start, At(1, 0));

  // Each of these actions is refused by both Add and ReplaceAt; the count and the first entry are
  // checked afterwards to show nothing changed.
  for (int action : {-1, 3, 7}) {
    EXPECT_FALSE(array.Add(ScheduleEntry(At(1, 0), At(1, 1), action)));
    EXPECT_FALSE(array.ReplaceAt(0, ScheduleEntry(At(1, 0), At(1, 1), action)));
  }
  EXPECT_FALSE(array.Add(ScheduleEntry(wxDefaultDateTime, At(1, 1), kScheduleOn)));
  EXPECT_EQ(array.GetCount(), 4u);
  EXPECT_EQ(array[0].Start, At(1, 0));
  // The count rises by two here, from 4 to 6.
  EXPECT_TRUE(array.Insert(ScheduleEntry(At(5, 0), At(5, 1), kScheduleOff), 2));
  EXPECT_EQ(array.GetCount(), 6u);
  EXPECT_TRUE(array.RemoveAt(5));
  // After the first removal five entries remain, so index 5 is past the end and the second removal
  // fails.
  EXPECT_FALSE(array.RemoveAt(5));
  array.DeleteAll();
  EXPECT_TRUE(array.IsEmpty());
}

TEST(ScheduleEntryArray, CoveringEntryIsInclusiveAndFirstInOrder) {
  ScheduleEntryArray array;
  // The two entries overlap from 11:00 to 12:00, which the cases below probe.
  array.Add(ScheduleEntry(At(1, 10), At(1, 12), kScheduleOn));
  array.Add(ScheduleEntry(At(1, 11), At(1, 14), kScheduleOff));
  struct Case {
    wxDateTime time;
    bool found;
    int action;
  } cases[] = {
      {At(1, 10), true, kScheduleOn},        {At(1, 12), true, kScheduleOn},  // both ends count
      {At(1, 11, 30), true, kScheduleOn},                                     // the overlap: the earlier start decides
      {At(1, 12, 0, 1), true, kScheduleOff}, {At(1, 14), true, kScheduleOff}, {At(1, 9, 59, 59), false, 0},
      {At(1, 14, 0, 1), false, 0},           {wxDefaultDateTime, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time.IsValid() ? c.time.FormatISOCombined() : wxString("invalid"));
    ScheduleEntry found;
    ASSERT_EQ(FindCoveringEntry(array, c.time, &found), c.found);
    if (c.found) {
      EXPECT_EQ(found.Action, c.action);
    }
  }
  // An empty array finds nothing, and a null out pointer is accepted in that case.
  EXPECT_FALSE(FindCoveringEntry(ScheduleEntryArray(), At(1, 10), nullptr));
  EXPECT_EQ(CompareScheduleEntries(array[0], array[1]), -1);
  EXPECT_EQ(CompareScheduleEntries(array[1], array[0]), 1);
  EXPECT_EQ(CompareScheduleEntries(array[0], array[0]), 0);
}

// The writer's exact bytes: double spaces between attributes, tab indentation, ISO times without a
// zone, entries in start order and a trailing blank line.
const char* const kGolden =
    "<?xml  version=\"1.0\"  encoding=\"UTF-8\" ?>\n"
    "<Schedule>\n"
    "\t<ScheduleEntry StartTime=\"2024-03-01T08:00:00\"  EndTime=\"2024-03-01T20:30:15\"  Action=\"0\" />\n"
    "\t<ScheduleEntry StartTime=\"2024-03-01T22:00:00\"  EndTime=\"2024-03-02T06:00:00\"  Action=\"1\" />\n"
    "\t<ScheduleEntry StartTime=\"2024-03-02T06:00:00\"  EndTime=\"2024-03-02T08:00:00\"  Action=\"2\" />\n"
    "</Schedule>\n\n";

// xmllint exits with 0 when the file parses, and --noout keeps it silent; the path is wrapped in
// single quotes for the shell.
bool XmllintAccepts(const std::string& path) { return std::system(("xmllint --noout '" + path + "'").c_str()) == 0; }

// `command -v` exits with 0 only when xmllint is on the PATH.
bool HaveXmllint() { return std::system("command -v xmllint >/dev/null 2>&1") == 0; }

TEST(ScheduleFile, WritesTheExactFormatThatXmllintAccepts) {
  jex::test::TempDir dir;
  std::string path = dir.File(kDefaultScheduleFileName);
  std::string error;
  ASSERT_TRUE(SaveScheduleFile(ThreeEntries(), path, &error)) << error;
  EXPECT_EQ(ReadFile(path), kGolden);

  std::string empty = dir.File("empty.sched");
  ASSERT_TRUE(SaveScheduleFile(ScheduleEntryArray(), empty));
  // An empty array is written as a self-closing root element.
  EXPECT_EQ(ReadFile(empty), "<?xml  version=\"1.0\"  encoding=\"UTF-8\" ?>\n<Schedule/>\n\n");

  // The skip comes after the byte checks, so those still run where xmllint is missing.
  if (!HaveXmllint()) GTEST_SKIP() << "xmllint is not installed (scripts/setup.sh installs it)";
  EXPECT_TRUE(XmllintAccepts(path));
  EXPECT_TRUE(XmllintAccepts(empty));
}

TEST(ScheduleFile, RoundTrips) {
  jex::test::TempDir dir;
  ScheduleEntryArray milliseconds;
  wxDateTime start = At(4, 12);
  // A 250 ms start checks that sub-second times survive the round trip.
  start.SetMillisecond(250);
  milliseconds.Add(ScheduleEntry(start, At(4, 13), kScheduleOn));
  for (const ScheduleEntryArray& original : {ThreeEntries(), ScheduleEntryArray(), milliseconds}) {
    std::string path = dir.File("round.sched");
    ASSERT_TRUE(SaveScheduleFile(original, path));
    ScheduleEntryArray loaded;
    // The loader must replace this entry with the file's contents rather than add to it; the
    // equality check fails if it is kept.
    loaded.Add(ScheduleEntry());  // replaced by the file's entries
    std::string error;
    ASSERT_TRUE(LoadScheduleFile(loaded, path, &error)) << error;
    EXPECT_TRUE(loaded == original) << ReadFile(path);
  }
}

TEST(ScheduleFile, LoadSortsIgnoresCommentsAndReadsTheOldTimeForm) {
  jex::test::TempDir dir;
  std::string path = dir.File("hand.sched");
  // The older time form is whatever %c gives under the current locale, so the loader must parse
  // that as well as ISO.
  wxString old_form = At(1, 7).Format("%c");
  WriteFile(path,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Schedule>\n"
            "<!-- night -->\n"
            "\t<ScheduleEntry StartTime=\"2024-03-02T06:00:00\" EndTime=\"2024-03-02T08:00:00\" Action=\"2\"/>\n"
            "\t<Other StartTime=\"2024-03-01T00:00:00\" />\n"
            "\t<ScheduleEntry StartTime=\"" +
                std::string(old_form.utf8_str()) +
                "\" EndTime=\"2024-03-01T09:00:00\" Action=\"1\" />\n"
                "</Schedule>\n");
  ScheduleEntryArray loaded;
  std::string error;
  ASSERT_TRUE(LoadScheduleFile(loaded, path, &error)) << error << " (old form " << old_form << ")";
  // The comment and the <Other> element are skipped, and the two entries are sorted, so the entry
  // that comes second in the file ends up first.
  ASSERT_EQ(loaded.GetCount(), 2u);
  EXPECT_EQ(loaded[0].Start, At(1, 7));
  EXPECT_EQ(loaded[0].Action, kScheduleOn);
  EXPECT_EQ(loaded[1].Start, At(2, 6));
}

TEST(ScheduleFile, BadFilesAreRefusedAndLeaveTheScheduleAlone) {
  const std::string head = "<?xml  version=\"1.0\"  encoding=\"UTF-8\" ?>\n<Schedule>\n";
  const std::string good_entry =
      "\t<ScheduleEntry  StartTime=\"2024-03-01T08:00:00\"  EndTime=\"2024-03-01T09:00:00\"  Action=\"1\" />\n";
  const std::string golden = kGolden;
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty file", ""},
      {"not XML", "hello world"},
      {"truncated inside an entry", golden.substr(0, golden.find("Action=\"1\""))},
      {"truncated before the end tag", golden.substr(0, golden.find("</Schedule>"))},
      {"truncated end tag", golden.substr(0, golden.find("</Schedule>") + 5)},
      {"comment before the root", "<?xml version=\"1.0\"?>\n<!-- mine -->\n<Schedule>\n" + good_entry + "</Schedule>"},
      {"another root", "<?xml version=\"1.0\"?>\n<Plan>\n" + good_entry + "</Plan>"},
      {"mismatched end tag", head + good_entry + "</Schedul>"},
      {"action out of range", head +
                                  "\t<ScheduleEntry StartTime=\"2024-03-01T08:00:00\" EndTime=\"2024-03-01T09:00:00\" "
                                  "Action=\"7\" />\n</Schedule>"},
      {"negative action", head + "\t<ScheduleEntry StartTime=\"2024-03-01T08:00:00\" EndTime=\"2024-03-01T09:00:00\" "
                                 "Action=\"-1\" />\n</Schedule>"},
      {"action not a number", head + "\t<ScheduleEntry StartTime=\"2024-03-01T08:00:00\" "
                                     "EndTime=\"2024-03-01T09:00:00\" Action=\"1x\" />\n</Schedule>"},
      {"missing action", head +
                             "\t<ScheduleEntry StartTime=\"2024-03-01T08:00:00\" EndTime=\"2024-03-01T09:00:00\" />\n"
                             "</Schedule>"},
      {"missing start", head + good_entry +
                            "\t<ScheduleEntry EndTime=\"2024-03-01T09:00:00\" Action=\"1\" />\n"
                            "</Schedule>"},
      {"time not a time", head + "\t<ScheduleEntry StartTime=\"tomorrow\" EndTime=\"2024-03-01T09:00:00\" "
                                 "Action=\"1\" />\n</Schedule>"},
      {"time with trailing text", head + "\t<ScheduleEntry StartTime=\"2024-03-01T08:00:00x\" "
                                         "EndTime=\"2024-03-01T09:00:00\" Action=\"1\" />\n</Schedule>"},
  };
  jex::test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir.File("bad.sched");
    WriteFile(path, c.text);
    // The array is filled before each load, so a refused file must leave all three entries exactly
    // as they were.
    ScheduleEntryArray array = ThreeEntries();
    std::string error;
    EXPECT_FALSE(LoadScheduleFile(array, path, &error));
    // Every refusal must come with a message, not just a false result.
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(array == ThreeEntries());
  }
  ScheduleEntryArray array = ThreeEntries();
  std::string error;
  EXPECT_FALSE(LoadScheduleFile(array, dir.File("missing.sched"), &error));
  EXPECT_NE(error.find("Cannot open"), std::string::npos) << error;
  EXPECT_TRUE(array == ThreeEntries());
}

TEST(ScheduleFile, UnwritablePathIsAFailure) {
  jex::test::TempDir dir;
  std::string error;
  EXPECT_FALSE(SaveScheduleFile(ThreeEntries(), dir.File("no/such/dir.sched"), &error));
  EXPECT_NE(error.find("Cannot write"), std::string::npos) << error;
  // /dev/full opens but every write to it fails, so the failure has to be caught at write or flush
  // time; this call passes no error string.
  EXPECT_FALSE(SaveScheduleFile(ThreeEntries(), "/dev/full"));
}

TEST(ScheduleFile, TimesDoNotDependOnTheLocale) {
  const char* other = nullptr;
  // Tries two spellings each of a German and a French locale, because installed systems name them
  // either way.
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE.utf8", "fr_FR.utf8"}) {
    if (std::setlocale(LC_ALL, name)) {
      other = name;
      break;
    }
  }
  if (!other) {
    // The C.UTF-8 locale is restored before skipping, so later tests do not run under a changed
    // locale.
    std::setlocale(LC_ALL, "C.UTF-8");
    GTEST_SKIP() << "no second locale is installed";
  }
  jex::test::TempDir dir;
  std::string path = dir.File("locale.sched");
  bool saved = SaveScheduleFile(ThreeEntries(), path);
  std::string text = ReadFile(path);
  // The locale is restored before any assertion, so a failing ASSERT cannot leave the process in
  // the other locale.
  std::setlocale(LC_ALL, "C.UTF-8");
  ASSERT_TRUE(saved);
  EXPECT_EQ(text, kGolden);
  ScheduleEntryArray loaded;
  // The load runs under C.UTF-8, which checks that a file saved under another locale reads back
  // the same.
  ASSERT_TRUE(LoadScheduleFile(loaded, path));
  EXPECT_TRUE(loaded == ThreeEntries());
}

}  // namespace
