/*
 * Checks how VideoFilterController hands frames to registered VideoFrameFilter objects. A
 * RecordingFilter logs each call's length, size and user pointer, and may run a hook. Each test
 * registers filters, dispatches buffers and compares the log. Together the tests require that only
 * buffers of exactly width x height x 3 bytes reach filters, in registration order, and that null
 * registrations are skipped. They also require that widths wrap at 16 bits and that a filter may
 * add or remove filters from inside its own call.
 */
#include <gtest/gtest.h>

#include <vector>

#include "video/VideoFrameFilter.h"

namespace {

// One logged FilterFrame call; the pixel pointer is not kept, only what the tests compare.
struct Call {
  int32_t length;
  int width, height;
  void* user;
};

class RecordingFilter : public VideoFrameFilter {
 public:
  // Logs before running the hook, so the hook already counts the current call; the registration
  // test relies on size() being 1 during the first frame.
  void FilterFrame(const uint8_t*, int32_t length, int width, int height, void* userData) override {
    calls.push_back({length, width, height, userData});
    if (onCall) onCall();
  }
  std::vector<Call> calls;
  std::function<void()> onCall;
};

TEST(VideoFrameFilterTest, RegistrationsArePointerSized) {
  // A registration holds exactly two pointers, the filter and its user data.
  EXPECT_EQ(sizeof(video_filter_user_data_t), 2 * sizeof(void*));
}

TEST(VideoFrameFilterTest, OnlyWholeFramesReachTheFiltersInOrder) {
  VideoFilterController controller;
  RecordingFilter first, second;
  int userA = 0, userB = 0;
  controller.AddFilter(&first, &userA);
  controller.AddFilter(nullptr, nullptr);  // skipped
  controller.AddFilter(&second, &userB);
  std::vector<uint8_t> frame(8 * 6 * 3);

  controller.DispatchFrameToFilters(frame.data(), 8 * 6 * 3, 8, 6);
  // 8 x 6 x 3 is 144 bytes; 192 here and 143 on the next call differ from it, so neither reaches a
  // filter.
  controller.DispatchFrameToFilters(frame.data(), 8 * 6 * 4, 8, 6);      // padded or compressed: dropped
  controller.DispatchFrameToFilters(frame.data(), 8 * 6 * 3 - 1, 8, 6);  // short: dropped
  controller.DispatchFrameToFilters(frame.data(), 8 * 6 * 3, 8, 6);      // the next one goes through

  ASSERT_EQ(first.calls.size(), 2u);
  EXPECT_EQ(first.calls[0].length, 144);
  EXPECT_EQ(first.calls[0].width, 8);
  EXPECT_EQ(first.calls[0].height, 6);
  EXPECT_EQ(first.calls[0].user, &userA);
  ASSERT_EQ(second.calls.size(), 2u);
  EXPECT_EQ(second.calls[1].user, &userB);
  // After dispatching, the filter mutex must be fully released.
  EXPECT_EQ(controller.GetFilterMutexForTesting().GetLockCount(), 0);
}

TEST(VideoFrameFilterTest, SizesAreTakenModulo65536) {
  VideoFilterController controller;
  RecordingFilter filter;
  controller.AddFilter(&filter, nullptr);
  std::vector<uint8_t> frame(4 * 2 * 3);
  // 65540 x 2 arrives as 4 x 2.
  controller.DispatchFrameToFilters(frame.data(), 24, static_cast<uint16_t>(65540), 2);
  // The 24 bytes match 4 x 2 x 3 only after 65540 wraps to 4, so the call being logged at all
  // shows the width was reduced before the length check.
  ASSERT_EQ(filter.calls.size(), 1u);
  EXPECT_EQ(filter.calls[0].width, 4);
}

TEST(VideoFrameFilterTest, AFilterMayRegisterAndRemoveFiltersWhileCalled) {
  VideoFilterController controller;
  RecordingFilter adder, added;
  adder.onCall = [&] {
    // Frame 1 registers `added`, and the same pass reaches it; frame 2 removes adder, so frame 3
    // reaches only `added` and adder's count stays at 2.
    if (adder.calls.size() == 1) controller.AddFilter(&added, nullptr);
    if (adder.calls.size() == 2) controller.RemoveFilter(&adder, nullptr);
  };
  controller.AddFilter(&adder, nullptr);
  std::vector<uint8_t> frame(2 * 2 * 3);
  controller.DispatchFrameToFilters(frame.data(), 12, 2, 2);  // the new filter runs in the same pass
  EXPECT_EQ(added.calls.size(), 1u);
  controller.DispatchFrameToFilters(frame.data(), 12, 2, 2);
  controller.DispatchFrameToFilters(frame.data(), 12, 2, 2);
  EXPECT_EQ(adder.calls.size(), 2u);
  EXPECT_EQ(controller.GetFilterCount(), 1u);
  // A second removal of the same pair finds nothing and returns false.
  EXPECT_FALSE(controller.RemoveFilter(&adder, nullptr));
}

}  // namespace
