/*
 * Checks that a blank control panel built with a given text holds one static text, laid out by one
 * sizer item, showing that text exactly, with an ampersand or empty text alike. Through the base
 * class it ignores SetState: every state reads back as 0.
 */
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "core/pod/gui/PodControlPanel.h"
#include "support/WidgetTest.h"

namespace {

using PodControlPanelTest = jex::test::WidgetTest;

TEST_F(PodControlPanelTest, BlankPanelShowsExactlyItsTextAndKeepsNoState) {
  for (const wxString text : {"Unknown Device Configuration", "Tom & Jerry", ""}) {
    auto* blank = new BlankPodControlPanel(panel_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, text);
    EXPECT_EQ(blank->GetName(), "PodControlPanel");
    ASSERT_EQ(blank->GetChildren().size(), 1u);
    auto* label = wxDynamicCast(blank->GetChildren().front(), wxStaticText);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetName(), "staticText");
    EXPECT_EQ(label->GetLabelText(), text);
    EXPECT_EQ(blank->GetSizer()->GetItemCount(), 1u);

    PodControlPanel* base = blank;
    // States above and below 0 are tried, so no value is stored whatever its sign.
    for (int state : {2, 3, -1}) {
      base->SetState(state);
      EXPECT_EQ(base->GetState(), 0);
    }
    // UpdateFromDevice is called with no device behind the panel; the test only needs it to
    // return.
    base->UpdateFromDevice();
    blank->Destroy();
  }
}

}  // namespace
