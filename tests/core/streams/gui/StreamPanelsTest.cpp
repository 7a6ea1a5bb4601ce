/*
 * Checks how stream panels are built and owned, using real windows in a shown frame. A controller
 * holding several streams builds one notebook panel with one parameter grid page per stream, in
 * the order the streams were added. A stream keeps its own grid, hands it back on repeated calls
 * and moves it to whatever parent it is given. The fixture creates shown top-level frames and
 * destroys them with an event pump, so each check after `Close` sees the windows already gone.
 */
#include <gtest/gtest.h>

#include <memory>

#include <wx/aui/auibook.h>
#include <wx/frame.h>

#include "core/streams/AnalogDataStream.h"
#include "core/streams/DataStreamController.h"
#include "core/streams/gui/DataStreamControllerPanel.h"
#include "core/variables/gui/CoreParametersGrid.h"
#include "support/GuiTest.h"
#include "support/ScreenshotChecks.h"

namespace {

// Every stream gets the same unit, type and numeric settings, so pages differ only by name.
std::unique_ptr<AnalogDataStream> MakeStream(const char* name) {
  return std::make_unique<AnalogDataStream>(name, "uV", CORE_TYPE_DOUBLE, false, 1, 400u, 14, 2.048, -2.048, 5078.0,
                                            1.0);
}

class StreamPanelsTest : public ::testing::Test {
 protected:
  wxFrame* NewFrame() {
    // A frame with no parent is a top-level window, so the test does not own it and must end it
    // with `Close`, not `delete`.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "streams", wxDefaultPosition, wxSize(600, 400));
    frame->Show();
    return frame;
  }
  void Close(wxFrame* frame) {
    frame->Destroy();
    // wx destroys top-level windows at idle time, so events are pumped here to finish the
    // destruction before the test goes on.
    jex::test::PumpEvents();
  }
};

// No install call here: linking the library is enough.
TEST_F(StreamPanelsTest, ControllerPanelHasOnePagePerStreamInOrder) {
  auto eeg1 = MakeStream("EEG1"), eeg2 = MakeStream("EEG2"), emg = MakeStream("EMG");
  DataStreamController controller;
  controller.AddStream(eeg1.get());
  controller.AddStream(eeg2.get());
  controller.AddStream(emg.get());
  wxFrame* frame = NewFrame();
  // `GetPanel` returns a plain window, so the cast checks its concrete type.
  auto* panel = dynamic_cast<DataStreamControllerPanel*>(controller.GetPanel(frame));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->GetName(), "DataStreamPanel");
  wxAuiNotebook* notebook = panel->GetNotebook();
  ASSERT_EQ(notebook->GetPageCount(), 3u);
  const char* names[] = {"EEG1", "EEG2", "EMG"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(notebook->GetPageText(i), names[i]);
    auto* grid = dynamic_cast<CoreParametersGrid*>(notebook->GetPage(i));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetName(), "CoreVariableGrid");
    EXPECT_EQ(grid->GetGrid()->GetNumberRows(), 5);
  }
  // The notebook's page is the stream's own grid: asking the stream for its panel under the
  // notebook returns that same window.
  EXPECT_EQ(notebook->GetPage(1), eeg2->GetPanel(notebook));
  EXPECT_EQ(controller.GetPanel(frame), panel) << "the same panel while it lives";
  // The size event makes the frame lay out its one child, and pumping applies the layout before
  // the width is read.
  frame->SendSizeEvent();  // the frame's only child fills it
  jex::test::PumpEvents();
  EXPECT_GT(notebook->GetSize().GetWidth(), 300);
  EXPECT_TRUE(jex::test::IsPictureOf(jex::test::SaveScreenshot(frame, "data_stream_controller_panel"), frame));
  Close(frame);
  // The frame took its panels with it: the next call builds new ones.
  wxFrame* second = NewFrame();
  // The first panel died with its frame, so this call must build a fresh one parented to the
  // second frame.
  wxWindow* again = controller.GetPanel(second);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetParent(), second);
  Close(second);
}

TEST_F(StreamPanelsTest, StreamGridMovesToANewParentAndLetsGoOfADestroyedStream) {
  auto stream = MakeStream("EEG1");
  wxFrame* frame = NewFrame();
  wxWindow* first = stream->GetPanel(frame);
  ASSERT_NE(first, nullptr);
  // A second call with the same parent returns the cached grid rather than building another.
  EXPECT_EQ(stream->GetPanel(frame), first);
  auto* other = new wxPanel(frame);
  // A different parent gets the same window, which is moved under the new parent.
  EXPECT_EQ(stream->GetPanel(other), first);
  EXPECT_EQ(first->GetParent(), other);
  EXPECT_EQ(stream->GetPanel(nullptr), nullptr);

  auto* grid = dynamic_cast<CoreParametersGrid*>(first);
  ASSERT_NE(grid, nullptr);
  // After the stream is destroyed the grid is left with no variables and no rows, and `Commit` and
  // `Revert` are still called to check they run with nothing to act on.
  stream.reset();  // the grid belongs to the frame and outlives the stream
  EXPECT_EQ(grid->GetVariablesForTesting(), nullptr);
  EXPECT_EQ(grid->GetGrid()->GetNumberRows(), 0);
  grid->Commit();
  grid->Revert();
  Close(frame);
}

}  // namespace
