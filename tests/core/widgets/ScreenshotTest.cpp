// Pictures of the widgets for people to look at (build/screenshots/*.png);
// they are not compared with anything.
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "core/pod/gui/PodControlPanel.h"
#include "core/widgets/AboutDialog.h"
#include "core/widgets/DipSwitch.h"
#include "core/widgets/FilePickers.h"
#include "core/widgets/FloatSpinCtrl.h"
#include "core/widgets/GenericDialog.h"
#include "core/widgets/PenBrushDialog.h"
#include "core/widgets/PopoutNotebook.h"
#include "core/widgets/RadioButtons.h"
#include "core/widgets/WindowShade.h"
#include "core/widgets/WorkingMessage.h"
#include "platform/awx/awxCheckButton.h"
#include "platform/awx/awxLed.h"
#include "support/ScreenshotChecks.h"
#include "support/WidgetTest.h"

namespace {

// Builds a row with a vertically centred label, 6 pixels of space, then the control stretching
// over the rest; the caller adds the returned sizer.
wxSizer* Labelled(wxWindow* parent, const wxString& label, wxWindow* control) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  row->Add(control, 1, wxEXPAND);
  return row;
}

// Places each shared widget in two columns on the second notebook page, saves a picture of the
// frame, and checks only that the picture shows that frame.
TEST(ScreenshotTest, OneOfEachControl) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Shared widgets", wxPoint(0, 0), wxSize(820, 620));
  auto* notebook = new pwxAuiPopoutNotebook(frame);
  auto* page = new wxPanel(frame);
  auto* controls = new wxPanel(page);
  auto* left = new wxBoxSizer(wxVERTICAL);

  // The button ids 100 to 102 are the values SetSelection takes; 101 selects the middle button.
  auto* modes = new RadioButtons(controls, wxID_ANY);
  modes->SetColumns(3);
  modes->AddButton("User Set", 100);
  modes->AddButton("Rule Trigger", 101);
  modes->AddButton("PC Schedule", 102);
  modes->SetSelection(101);
  left->Add(Labelled(controls, "Mode", modes), 0, wxALL, 4);

  auto* switches = new wxBoxSizer(wxHORIZONTAL);
  switches->Add(new wxDipSwitch(controls, 1, true, wxDefaultPosition, wxSize(14, 32)), 0, wxRIGHT, 8);
  switches->Add(new wxDipSwitch(controls, 2, false, wxDefaultPosition, wxSize(14, 32)), 0, wxRIGHT, 8);
  auto* cma = new awxCheckButton(controls, 15);
  cma->SetValue(true);
  switches->Add(cma, 0, wxRIGHT, 8);
  switches->Add(new awxCheckButton(controls, 16), 0, wxRIGHT, 8);
  switches->Add(new awxLed(controls, wxID_ANY, wxDefaultPosition, wxDefaultSize, awxLED_GREEN, awxLED_ON), 0,
                wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  switches->Add(new awxLed(controls, wxID_ANY), 0, wxALIGN_CENTER_VERTICAL);
  // The Switches row has an empty panel as its control; the switches themselves sit on the next
  // line.
  left->Add(Labelled(controls, "Switches", new wxPanel(controls)), 0, wxALL, 4);
  left->Add(switches, 0, wxALL, 4);

  // Range -2.048 to 2.048 in steps of 0.01.
  auto* spin = new wxFloatSpinCtrl(controls, 3, -2.048, 2.048, 0.01);
  spin->SetValue(0.9);
  left->Add(Labelled(controls, "Running Bias:", spin), 0, wxALL, 4);
  left->Add(
      Labelled(controls, "EDF File", new wxFileTextCtrl(controls, 4, "Save File", "/home/lab", "data.edf", "*.edf")), 0,
      wxEXPAND | wxALL, 4);
  left->Add(Labelled(controls, "Firmware", new wxFileBrowserCtrl(controls, "Open File", "pod.hex")), 0,
            wxEXPAND | wxALL, 4);

  auto* shade = new wxWindowShade(controls, "LCD Settings");
  auto* inside = new wxPanel(shade);
  auto* insideSizer = new wxBoxSizer(wxVERTICAL);
  insideSizer->Add(new wxStaticText(inside, wxID_ANY, "Content of the shade"), 0, wxALL, 4);
  inside->SetSizer(insideSizer);
  shade->SetPanel(inside);
  left->Add(shade, 0, wxEXPAND | wxALL, 4);
  // This shade gets no panel and is collapsed only after the frame's sizer exists.
  auto* closed = new wxWindowShade(controls, "Closed shade");
  left->Add(closed, 0, wxEXPAND | wxALL, 4);
  left->Add(new BlankPodControlPanel(controls, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE,
                                     "Unknown Device Configuration"),
            0, wxEXPAND | wxALL, 4);
  controls->SetSizer(left);

  auto* penPanel = new wxPenSettingsPanel(page);
  wxPen pen(*wxBLUE, 2, wxPENSTYLE_LONG_DASH);
  penPanel->SetPen(pen);
  auto* brushPanel = new wxBrushSettingsPanel(page);
  brushPanel->SetBrush(wxBrush(wxColour(255, 200, 120), wxBRUSHSTYLE_SOLID));
  // The sample gets the same pen and the brush read back from the brush panel.
  auto* sample = new wxSampleDrawPanel(page);
  sample->SetPen(pen);
  sample->SetBrush(brushPanel->GetBrush());
  auto* right = new wxBoxSizer(wxVERTICAL);
  right->Add(penPanel, 0, wxALL, 4);
  right->Add(brushPanel, 0, wxALL, 4);
  right->Add(sample, 1, wxEXPAND | wxALL, 4);

  auto* columns = new wxBoxSizer(wxHORIZONTAL);
  columns->Add(controls, 1, wxEXPAND);
  columns->Add(right, 1, wxEXPAND);
  page->SetSizer(columns);

  notebook->AddPage(new wxPanel(frame), "Data Plot");
  notebook->AddPage(page, "5730 Settings");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(notebook, 1, wxEXPAND);
  frame->SetSizer(sizer);
  closed->SetExpanded(false);  // fits the frame to its contents...
  frame->SetSize(820, 620);    // ...which here should stay large
  frame->Show();
  frame->Layout();
  // IsPictureOf checks the saved file against the frame on screen; no stored reference picture is
  // involved.
  EXPECT_TRUE(jex::test::IsPictureOf(jex::test::SaveScreenshot(frame, "widgets-one-of-each"), frame));
  frame->Destroy();
  jex::test::PumpEvents();
}

// Each dialog is moved to the screen origin and shown before its picture is taken. The host frame
// goes last, with events pumped so that the deletions complete.
TEST(ScreenshotTest, Dialogs) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "host");
  frame->Show();
  auto* about = new AboutDialog(frame, "Sleep Deprivation Recorder", "1.10.2", __DATE__, __TIME__);
  about->Move(0, 0);
  about->Show();
  EXPECT_TRUE(jex::test::IsPictureOf(jex::test::SaveScreenshot(about, "widgets-about"), about));
  {
    // The whole product line is in the picture, however long.
    wxBitmap picture(about->GetClientSize());
    wxMemoryDC dc(picture);
    // Draw returns the title's rectangle. It must end no further right than the last client column
    // and stay at least 12 pixels tall, so long text is fitted without becoming tiny.
    const wxRect title = about->Draw(dc);
    EXPECT_LE(title.GetRight(), about->GetClientSize().x - 1);
    EXPECT_GE(title.height, 12) << "still a title, not fine print";
  }
  about->Hide();

  // Default title and size here.
  auto* penBrush = new wxPenBrushDialog(frame);
  wxPen pen(*wxRED, 3, wxPENSTYLE_SOLID);
  penBrush->SetPen(pen);
  penBrush->SetBrush(wxBrush(wxColour(120, 180, 255), wxBRUSHSTYLE_SOLID));
  penBrush->Move(0, 0);
  penBrush->Show();
  EXPECT_TRUE(jex::test::IsPictureOf(jex::test::SaveScreenshot(penBrush, "widgets-pen-brush"), penBrush));
  penBrush->Hide();

  auto* busy = new wxWorkingMessage("Retrieving Bias", frame);
  busy->Move(20, 20);
  busy->Show();
  EXPECT_TRUE(jex::test::IsPictureOf(jex::test::SaveScreenshot(busy, "widgets-working"), busy));
  // busy is destroyed directly; about and penBrush are only hidden and go with their parent frame.
  busy->Destroy();
  frame->Destroy();
  jex::test::PumpEvents();
}

}  // namespace
