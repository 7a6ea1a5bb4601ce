#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>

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

// A key pressed on the real message box once it is up, from a GLib source:
// the box runs a modal loop of its own, which runs such sources too. The
// key goes to the box's window as the keyboard's would, and from there to
// its focused button or its key bindings.
struct KeyOnBox {
  guint keyval;
  bool pressed = false;
};

gboolean PressKeyOnBox(gpointer data) {
  auto* key = static_cast<KeyOnBox*>(data);
  GList* windows = gtk_window_list_toplevels();
  for (GList* at = windows; at && !key->pressed; at = at->next) {
    GtkWidget* box = GTK_WIDGET(at->data);
    if (!GTK_IS_MESSAGE_DIALOG(box) || !gtk_widget_get_mapped(box)) continue;
    GdkDisplay* display = gtk_widget_get_display(box);
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), key->keyval, &keys, &count);
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
      GdkEvent* event = gdk_event_new(type);
      event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(box)));
      event->key.send_event = TRUE;
      event->key.time = GDK_CURRENT_TIME;
      event->key.keyval = key->keyval;
      event->key.hardware_keycode = count > 0 ? static_cast<guint16>(keys[0].keycode) : 0;
      gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
      gtk_main_do_event(event);
      gdk_event_free(event);
    }
    g_free(keys);
    key->pressed = true;
  }
  g_list_free(windows);
  return key->pressed ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

// The real box under the toolkit: what one key answers.
int AnswerWithKey(long style, guint keyval) {
  auto previous = jex::modal::SetMessageBoxHandler(nullptr);
  KeyOnBox key{keyval};
  const guint source = g_timeout_add(50, PressKeyOnBox, &key);
  const int answer = jex::modal::MessageBox("File x exists.  Overwrite?", "File Exists", style);
  if (!key.pressed) g_source_remove(source);
  jex::modal::SetMessageBoxHandler(previous);
  return answer;
}

// Return picks the button DefaultAnswer names, as the toolkit's own box does:
// the tests that answer "with Return" answer as a user would. A question
// asked through AskBeforeLoss keeps what is there on Return and on Escape.
TEST(ModalSeamTest, ReturnPicksTheDefaultButtonAndAQuestionBeforeALossDefaultsToNo) {
  const long styles[] = {wxYES_NO, wxYES_NO | wxNO_DEFAULT, wxOK, wxOK | wxCANCEL | wxCANCEL_DEFAULT,
                         wxYES_NO | wxICON_QUESTION | wxNO_DEFAULT};
  for (long style : styles) EXPECT_EQ(AnswerWithKey(style, GDK_KEY_Return), jex::modal::DefaultAnswer(style)) << style;
  EXPECT_EQ(jex::modal::DefaultAnswer(wxYES_NO), wxYES) << "the toolkit's own default";

  for (auto key : {jex::test::MessageBoxRecorder::Key::kReturn, jex::test::MessageBoxRecorder::Key::kEscape}) {
    jex::test::MessageBoxRecorder boxes(key);
    EXPECT_FALSE(jex::modal::AskBeforeLoss("Clear ENTIRE Schedule?", "Are you sure?", wxICON_EXCLAMATION, nullptr));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].style & (wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION),
              wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION);
  }
  EXPECT_NE(AnswerWithKey(wxYES_NO | wxNO_DEFAULT, GDK_KEY_Escape), wxYES);
  jex::test::MessageBoxRecorder yes(wxYES);
  EXPECT_TRUE(jex::modal::AskBeforeLoss("Clear ENTIRE Schedule?", "Are you sure?", wxICON_EXCLAMATION, nullptr));
}

TEST(ModalSeamTest, ModalDialogsCanBeAnsweredWithoutBlocking) {
  wxFrame frame(nullptr, wxID_ANY, "host");
  wxDialog dialog(&frame, wxID_ANY, "dialog");
  auto previous = jex::modal::SetShowModalHandler([](wxDialog*) { return static_cast<int>(wxID_OK); });
  EXPECT_EQ(jex::modal::ShowModal(&dialog), wxID_OK);
  jex::modal::SetShowModalHandler(previous);
}

// A box in its turn (what a unit answered, told by its page) opens over no
// pop-up but the modal dialog its page is in: not over a question, a file
// selector or a dialog of another window, nor inside a yield. It opens once
// they have returned, and until then counts as open, so that what waits for
// the pop-ups waits for it. The program's end drops it, and so does its
// window's going.
TEST(ModalSeamTest, ABoxInItsTurnOpensOverNoPopUpButTheDialogItsPageIsIn) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "frame", wxPoint(0, 0), wxSize(320, 200));
  auto* page = new wxPanel(frame);
  auto* dialog = new wxDialog(frame, wxID_ANY, "dialog");
  auto* dialogPage = new wxPanel(dialog);
  frame->Show();
  jex::test::PumpEvents();
  const auto tell = [](const char* text, wxWindow* parent) {
    jex::modal::MessageBoxInTurn(text, "Message", wxOK, parent);
  };
  std::vector<std::string> seen;  // boxes opened and pop-ups returned, in order
  std::function<void()> inQuestion;
  jex::test::MessageBoxRecorder guards;  // put back at the end
  jex::modal::SetMessageBoxHandler([&](const wxString& message, const wxString&, long, wxWindow*) -> int {
    seen.push_back(message.utf8_string());
    if (message != "End it?") return wxOK;
    inQuestion();
    seen.push_back("question returned");
    return wxYES;
  });

  // Made while the frame asks: opened after the answer.
  inQuestion = [&] {
    tell("frame box", page);
    EXPECT_TRUE(jex::test::RunPostedSoFar());
  };
  jex::modal::MessageBox("End it?", "Question", wxYES_NO, frame);
  EXPECT_TRUE(jex::modal::IsPopUpOpen()) << "a box waiting its turn is not counted";
  EXPECT_TRUE(jex::test::RunPostedSoFar());
  EXPECT_EQ(seen, (std::vector<std::string>{"End it?", "question returned", "frame box"}));
  EXPECT_FALSE(jex::modal::IsPopUpOpen());

  // A dialog shown modally: its page's box opens over it (before the frame's
  // box made earlier), but not over a file selector opened from it.
  seen.clear();
  jex::modal::SetFileSelectorHandler(
      [&](const wxString&, const wxString&, const wxString&, const wxString&, const wxString&, int, wxWindow*) {
        seen.push_back("file selector");
        tell("dialog box 2", dialogPage);
        EXPECT_TRUE(jex::test::RunPostedSoFar());
        seen.push_back("file selector returned");
        return wxString();
      });
  jex::modal::SetShowModalHandler([&](wxDialog* shown) -> int {
    EXPECT_TRUE(jex::test::ShowOnScreen(shown));
    seen.push_back("dialog");
    tell("frame box", page);
    tell("dialog box", dialogPage);
    EXPECT_TRUE(jex::test::RunPostedSoFar());
    jex::modal::FileSelector("Open", "", "", "", "*", 0, shown);
    EXPECT_TRUE(jex::test::RunPostedSoFar());
    seen.push_back("dialog returned");
    shown->Hide();
    return wxID_OK;
  });
  EXPECT_EQ(jex::modal::ShowModal(dialog), wxID_OK);
  EXPECT_TRUE(jex::test::RunPostedSoFar());
  EXPECT_EQ(seen, (std::vector<std::string>{"dialog", "dialog box", "file selector", "file selector returned",
                                            "dialog box 2", "dialog returned", "frame box"}));

  // A yield runs no box: it opens once the yield is over.
  seen.clear();
  tell("after the yield", page);
  bool inYield = false;
  wxTheApp->CallAfter([&] { inYield = wxEventLoopBase::GetActive()->IsYielding(); });
  wxTheApp->Yield(true);
  seen.push_back("yield returned");
  ASSERT_TRUE(inYield) << "the yield ran no event posted before it: it shows nothing";
  EXPECT_TRUE(jex::test::PumpUntil([&] { return seen.size() == 2; })) << "the box waits for ever";
  EXPECT_EQ(seen, (std::vector<std::string>{"yield returned", "after the yield"}));

  // Nobody left to tell: a box of a hidden dialog's page, of a window gone.
  seen.clear();
  tell("hidden", dialogPage);
  auto* gone = new wxPanel(frame);
  tell("gone", gone);
  gone->Destroy();
  EXPECT_FALSE(jex::modal::IsPopUpOpen());
  EXPECT_TRUE(jex::test::RunPostedSoFar());
  EXPECT_TRUE(seen.empty()) << seen.front();

  // The program's end: a box waiting its turn is dropped, and so is one
  // made after it; nothing is left open for the end to wait for.
  seen.clear();
  inQuestion = [&] {
    tell("frame box", page);
    jex::modal::EndModalDialogs();
    tell("after the end", page);
  };
  jex::modal::MessageBox("End it?", "Question", wxYES_NO, frame);
  EXPECT_FALSE(jex::modal::IsPopUpOpen());
  EXPECT_TRUE(jex::test::RunPostedSoFar());
  jex::modal::StopEndingModalDialogsForTesting();
  EXPECT_TRUE(jex::test::RunPostedSoFar());
  EXPECT_EQ(seen, (std::vector<std::string>{"End it?", "question returned"}));
  frame->Destroy();
  jex::test::PumpEvents();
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
