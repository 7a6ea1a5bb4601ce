// The answers to writes that are never resent, matched to the writes in the
// order the unit answers them.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/pod/PodCancel.h"
#include "core/pod/PodWriteAnswers.h"
#include "support/HangWatchdog.h"
#include "support/Wait.h"

namespace {

constexpr int kLong = 60000;  // a time-out no test reaches
constexpr uint16_t kId = 112;

PodResult WaitNow(PodWriteAnswers& answers, PodWriteAnswers::Ticket ticket) {
  return answers.Wait(ticket, 0, kId, "a test's answer");
}

// An answer to an earlier write, waited for or not, is that write's: the
// later write waits for the next one.
TEST(PodWriteAnswersTest, EachWriteTakesTheAnswerInItsPlace) {
  PodWriteAnswers answers;
  answers.Sent(kLong, false);  // a level sent without waiting, not yet answered
  const auto first = answers.Sent(kLong, true);
  const auto second = answers.Sent(kLong, true);
  answers.Answered();
  answers.Answered();
  EXPECT_EQ(WaitNow(answers, first), kPodOk);
  EXPECT_EQ(WaitNow(answers, second), kPodTimeout) << "an earlier write's answer was taken for a later one's";
  EXPECT_EQ(answers.GetCountedForTesting(), 0u);
}

// A write whose answer never came stops being counted, waited (when its wait
// ends) or not (once its time-out has passed by the next write), so that a
// lost frame does not shift every later answer; a reopened link ends the
// waits and the count.
TEST(PodWriteAnswersTest, WritesGivenUpOnShiftNoLaterAnswer) {
  PodWriteAnswers answers;
  EXPECT_EQ(WaitNow(answers, answers.Sent(0, true)), kPodTimeout);
  answers.Sent(0, false);  // its time-out has passed by the next write
  const auto next = answers.Sent(kLong, true);
  answers.Answered();
  EXPECT_EQ(WaitNow(answers, next), kPodOk);

  const auto beforeReopen = answers.Sent(kLong, true);
  answers.Sent(kLong, false);
  answers.Reopened();
  EXPECT_EQ(WaitNow(answers, beforeReopen), kPodReopened);
  const auto afterReopen = answers.Sent(kLong, true);
  answers.Answered();
  EXPECT_EQ(WaitNow(answers, afterReopen), kPodOk);
  EXPECT_EQ(answers.GetCountedForTesting(), 0u);
}

// The calling thread's cancel ends the wait at once, while the write stays
// counted: its answer, should it come, is not taken for the next write's.
TEST(PodWriteAnswersTest, ACancelEndsTheWaitButTheWriteStaysCounted) {
  jex::test::HangWatchdog watchdog("the end of a cancelled wait");
  PodWriteAnswers answers;
  PodCancelToken token;
  const auto cancelled = answers.Sent(kLong, true);
  PodResult result = kPodOk;
  std::thread waiter([&] {
    PodCancelScope scope(token);
    result = answers.Wait(cancelled, static_cast<int>(std::chrono::milliseconds(jex::test::kBeyondTheTestsWait).count()),
                          kId, "a test's answer");
  });
  ASSERT_TRUE(jex::test::WaitUntil([&] { return answers.GetWaitingForTesting() == 1; }));
  token.Cancel();
  waiter.join();
  EXPECT_EQ(result, kPodCancelled);

  // Cancelled before it waits: no wait at all.
  PodCancelScope scope(token);
  EXPECT_EQ(answers.Wait(answers.Sent(kLong, true), kLong, kId, "a test's answer"), kPodCancelled);
  EXPECT_EQ(answers.GetCountedForTesting(), 2u);
  token.Reset();
  const auto next = answers.Sent(kLong, true);
  answers.Answered();
  answers.Answered();
  answers.Answered();
  EXPECT_EQ(WaitNow(answers, next), kPodOk);
}

}  // namespace
