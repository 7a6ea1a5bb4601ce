// The window paints nothing while nothing happens: each view a user meets
// (every page and sub-page, the rule editor with a rule and then with a
// baseline, the New Experiment dialog on each of its pages, the playback
// dialog) is shown and left to settle; the toolkit's next frames then paint
// no window. A window that measured or laid itself out while painting would
// paint again in every frame, and keep a core busy.
#include <gtest/gtest.h>

#include "app/gui/SleepDepFrame.h"
#include "app/gui/WindowViews.h"
#include "support/GuiTest.h"
#include "support/IdlePaint.h"
#include "support/ScreenshotChecks.h"
#include "support/TestPaths.h"

namespace {

TEST(IdleWindowTest, EveryViewPaintsNothingOnceSettled) {
  jex::test::TempDir dir;
  auto* frame = new SleepDep_wxFrame();
  ASSERT_TRUE(jex::test::ShowOnScreen(frame));
  wxWindow* last = nullptr;
  for (const windowviews::View& view : windowviews::MainWindowViews(frame, dir.File("rest.edf"))) {
    SCOPED_TRACE(view.name);
    last = view.show();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(jex::test::PaintedWhileIdle(last), "");
    // What the user sees there, drawn.
    const std::string path = jex::test::SaveScreenshot(last, "idle_" + view.name);
    EXPECT_TRUE(jex::test::IsPictureOf(path, last));
  }
  if (last && last != frame) last->Hide();
  frame->Destroy();
  jex::test::PumpEvents();
}

}  // namespace
