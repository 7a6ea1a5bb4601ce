#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>

#include "platform/modal/ModalSeam.h"
#include "support/GuiTest.h"
#include "support/ScreenshotChecks.h"

namespace {

TEST(ModalSeamTest, MessageBoxesAreAnsweredByTheInstalledHandler) {
  jex::test::MessageBoxRecorder recorder(wxNO);
  EXPECT_EQ(jex::modal::MessageBox("File x exists.  Overwrite?", "File Exists", wxYES_NO), wxNO);
  ASSERT_EQ(recorder.shown().size(), 1u);
  EXPECT_EQ(recorder.shown()[0].caption, "File Exists");
}

TEST(ModalSeamTest, ModalDialogsCanBeAnsweredWithoutBlocking) {
  wxFrame frame(nullptr, wxID_ANY, "host");
  wxDialog dialog(&frame, wxID_ANY, "dialog");
  auto previous = jex::modal::SetShowModalHandler([](wxDialog*) { return static_cast<int>(wxID_OK); });
  EXPECT_EQ(jex::modal::ShowModal(&dialog), wxID_OK);
  jex::modal::SetShowModalHandler(previous);
}

TEST(ModalSeamTest, AFrameRendersUnderXvfb) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "screenshot", wxDefaultPosition, wxSize(320, 200));
  new wxButton(frame, wxID_ANY, "Hello");
  frame->Show();
  jex::test::PumpEvents(300);
  std::string path = jex::test::SaveScreenshot(frame, "harness-frame");
  EXPECT_TRUE(jex::test::IsPictureOf(path, frame));
  frame->Destroy();
  jex::test::PumpEvents();
}

}  // namespace
