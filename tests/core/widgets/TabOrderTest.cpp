// Tab and Shift+Tab through the X server over the shared controls: a
// shade that was disabled when the toolkit's order was made (as a unit's
// section is while the unit is read) is gone through once enabled, a
// decimal field is one stop (not its arrows), and so is a combo box (not
// its button), the order wrapping round within the window.
#include <gtest/gtest.h>

#include <initializer_list>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "core/widgets/FloatSpinCtrl.h"
#include "core/widgets/WindowShade.h"
#include "support/FocusKeys.h"
#include "support/GuiTest.h"
#include "support/WidgetTest.h"

namespace {

class TabOrderTest : public jex::test::WidgetTest {};

TEST_F(TabOrderTest, TabGoesThroughASectionDisabledWhenTheOrderWasMadeOneStopPerField) {
  auto* first = new wxTextCtrl(panel_, wxID_ANY, "first");
  auto* shade = new wxWindowShade(panel_, "Section");
  auto* content = new wxPanel(shade, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
  auto* decimal = new wxFloatSpinCtrl(content, wxID_ANY, 0.0, 10.0, 1.0, "%0.3f", "FloatSpinButton");
  auto* spin = new wxSpinCtrl(content, wxID_ANY, "5");
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(decimal, 0, wxALL, 2);
  row->Add(spin, 0, wxALL, 2);
  content->SetSizer(row);
  shade->SetPanel(content);
  auto* button = new wxButton(panel_, wxID_ANY, "Button");
  const wxString items[] = {"400", "600"};
  auto* combo = new wxComboBox(panel_, wxID_ANY, "400", wxDefaultPosition, wxDefaultSize, 2, items);
  auto* column = new wxBoxSizer(wxVERTICAL);
  for (wxWindow* window : std::initializer_list<wxWindow*>{first, shade, button, combo}) column->Add(window, 0, wxALL, 4);
  panel_->SetSizer(column);
  frame_->Layout();
  // The toolkit's order is made at idle time, here while the section is
  // disabled; then it is enabled again.
  shade->Disable();
  jex::test::PumpEvents();
  shade->Enable();
  jex::test::PumpEvents();

  wxWindow* text = decimal->GetTextCtrl();
  jex::test::ExpectTabSteps({
      {"into the section", first, false, text},
      {"the decimal field, Tab (its arrows are no stop)", text, false, spin},
      {"the spin control, Shift+Tab", spin, true, text},
      {"the decimal field, Shift+Tab, out of the section", text, true, first},
      {"out of the section", spin, false, button},
      {"the button, Shift+Tab, into the section", button, true, spin},
      {"the combo box, Tab (its button is no stop), round to the first", combo, false, first},
      {"the first, Shift+Tab, round to the combo box", first, true, combo},
  });
}

}  // namespace
