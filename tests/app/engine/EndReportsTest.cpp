// Every line the end can write about the TTL line: whatever the last
// question came to, the line says which of the off-level writes went out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/engine/EndReports.h"

namespace {

// The off-level writes the end made: one, or two after the unit reported
// level 1; each written to the link or not.
struct Writes {
  // sends is 1 or 2; first and second tell whether each off-level write reached the link, and
  // second means nothing when sends is 1.
  const char* what;
  int sends;
  bool first, second;
};

// Builds the report the end would hand over. offLevel 0 and waitMs 400 are fixed, which is why
// every expected line says "(0)" and "400 ms".
OffLevelReport Report(const Writes& writes, PodResult asked, uint8_t reported) {
  OffLevelReport report;
  report.offLevel = 0;
  report.sends = writes.sends;
  report.firstWritten = writes.first;
  // The last write decides written: for firstOnly {2, true, false} that gives firstWritten true
  // and written false, while onceLost {1, false, false} gives false from first.
  report.written = writes.sends == 1 ? writes.first : writes.second;
  // A second write follows the unit reporting level 1, so firstReported is set only when there
  // were two sends.
  if (writes.sends == 2) report.firstReported = 1;
  report.asked = asked;
  report.reported = reported;
  report.waitMs = 400;
  return report;
}

// A line the end wrote, and for what.
struct Told {
  std::string what;
  Writes writes;
  std::string line;
};

TEST(EndReportsTest, EachTtlLineSaysWhichOffLevelWritesWentOut) {
  const Writes once{"once, sent", 1, true, false}, onceLost{"once, not sent", 1, false, false};
  const Writes both{"both sent", 2, true, true}, firstOnly{"the first sent, the second not", 2, true, false},
      secondOnly{"the second sent, the first not", 2, false, true}, neither{"neither sent", 2, false, false};
  const std::string line = "The TTL line of the acquisition unit ";

  struct Answered {
    Writes writes;
    uint8_t reported;
    const char* told;
  };
  // Each case here has the last question answered (kPodOk). After a single send with level 0
  // reported back, the expected text is empty.
  const Answered answered[] = {
      // The unit reports its off level after the first: nothing to tell.
      {once, 0, ""},
      {onceLost, 0, ""},
      {both, 0,
       "reported level 1 after its off level (0) was sent at the end of the experiment; the off level was sent "
       "again, and the unit reports it."},
      {firstOnly, 0,
       "reported level 1 after its off level (0) was sent at the end of the experiment; the off level could not be "
       "sent again, yet the unit reports it."},
      {secondOnly, 0,
       "reported level 1 after its off level (0) could not be sent at the end of the experiment; the off level was "
       "sent at the second try, and the unit reports it."},
      {neither, 0,
       "reported level 1 after its off level (0) could not be sent at the end of the experiment; the off level "
       "could not be sent again, yet the unit reports it."},
      {both, 1,
       "is at level 1, not its off level (0), after the experiment: the unit reported it after the off level "
       "was sent twice."},
      {firstOnly, 1,
       "is at level 1, not its off level (0), after the experiment: the unit reported it after the off level was "
       "sent and could not be sent again."},
      {secondOnly, 1,
       "is at level 1, not its off level (0), after the experiment: the unit reported it after the off level could "
       "not be sent and was sent at the second try."},
      {neither, 1,
       "is at level 1, not its off level (0), after the experiment: the unit reported it after the off level could "
       "not be sent and could not be sent again."},
  };
  // The last question unanswered: what the writes did, then why.
  struct Unanswered {
    Writes writes;
    const char* known;
  };
  // Each of these write sets is crossed with every entry of whys below, so each expected line is
  // the shared prefix, then what the writes did, then why the level is unconfirmed.
  const Unanswered unanswered[] = {
      {once, "the off level was sent"},
      {onceLost, "the off level could not be sent"},
      {both, "the unit reported level 1 after the off level, which was sent again"},
      {firstOnly, "the unit reported level 1 after the off level, which was sent and could not be sent again"},
      {secondOnly, "the unit reported level 1 after the off level, which was sent at the second try"},
      {neither, "the unit reported level 1 after the off level, which could not be sent and could not be sent again"},
  };
  struct Why {
    PodResult asked;
    const char* told;
  };
  const Why whys[] = {
      {kPodTimeout, ", but the unit did not answer \"GetTTLOut\" within 400 ms."},
      {kPodCancelled, "; not confirmed: the end was cut short."},
      {kPodNotConnected, ", and asking its level failed (not connected)."},
  };

  // Collects 10 answered lines and 6 × 3 unanswered ones, 28 in all, each kept with its writes for
  // the pairwise check below.
  std::vector<Told> lines;
  for (const Answered& c : answered) {
    lines.push_back({std::string(c.writes.what) + ", answered " + std::to_string(c.reported), c.writes,
                     DescribeOffLevel(Report(c.writes, kPodOk, c.reported))});
    // An empty told means the report must produce an empty line, not the bare prefix.
    EXPECT_EQ(lines.back().line, *c.told ? line + c.told : "") << lines.back().what;
  }
  for (const Unanswered& c : unanswered) {
    for (const Why& why : whys) {
      lines.push_back({std::string(c.writes.what) + ", " + PodResultText(why.asked), c.writes,
                       DescribeOffLevel(Report(c.writes, why.asked, 1))});
      // The level passed in is 1, but the expected text depends only on the writes and the asked
      // result.
      EXPECT_EQ(lines.back().line, line + "may not be at its off level (0) after the experiment: " + c.known + why.told)
          << lines.back().what;
    }
  }
  // No two lines for different writes read alike (no line is no line).
  for (size_t i = 0; i < lines.size(); ++i) {
    for (size_t j = i + 1; j < lines.size(); ++j) {
      const Writes& a = lines[i].writes;
      const Writes& b = lines[j].writes;
      // Lines from the same writes may match, since the check is only between different writes.
      // When sends is 1, second is left out of the comparison because Report never reads it.
      const bool sameWrites = a.sends == b.sends && a.first == b.first && (a.sends == 1 || a.second == b.second);
      // Empty lines are skipped, so once and onceLost, which both yield no line, are not counted
      // as reading alike. If lines[j] alone is empty, it differs from the non-empty lines[i]
      // anyway.
      if (sameWrites || lines[i].line.empty()) continue;
      EXPECT_NE(lines[i].line, lines[j].line) << lines[i].what << " reads as " << lines[j].what;
    }
  }
}

}  // namespace
