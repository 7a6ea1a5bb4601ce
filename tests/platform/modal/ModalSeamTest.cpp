#include <gtest/gtest.h>
#include <gtk/gtk.h>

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
