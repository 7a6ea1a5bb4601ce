// The new-experiment dialog over emulated 5730 and 5790 units: which device
// opens in which slot at which rate, what OK refuses, the hand-over to the
// frame, the yoke, and what Cancel and the dialog's end do with the units.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/generic/statbmpg.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/gui/DialogTestSupport.h"
#include "app/gui/NewExperimentDialog.h"
#include "app/gui/UnitSlot.h"
#include "core/io/gui/FTDI_USB_ConnectionList.h"
#include "core/pod/PodWaitWatch.h"
#include "core/pod/gui/PanelProcedures.h"
#include "core/pod/gui/PodBootloadDialog.h"
#include "core/pod/gui/PodBootloaderPanel.h"
#include "core/streams/AnalogDataStream.h"
#include "core/util/LogWriter.h"
#include "core/widgets/FilePickers.h"
#include "core/widgets/FloatSpinCtrl.h"
#include "core/widgets/PageWheel.h"
#include "core/widgets/RadioButtons.h"
#include "core/widgets/WindowShade.h"
#include "devices/EmulatedPods.h"
#include "platform/modal/ModalSeam.h"
#include "storage/edf/EDFFile.h"
#include "storage/edf/gui/EDFSettingsPanel.h"
#include "support/FileBytes.h"
#include "support/FocusKeys.h"
#include "support/HandClick.h"
#include "support/ManagedDisplay.h"
#include "support/ReleasesSeen.h"
#include "support/SpinArrows.h"
#include "support/SpinTyping.h"
#include "support/TestPaths.h"
#include "support/ToolkitWarnings.h"
#include "support/Wait.h"
#include "units/LcdFirmwareUpload.h"
#include "units/gui/RVX_Amulet_LCD_Panel.h"
#include "units/gui/RotavexHourBitmapButton.h"
#include "units/gui/RotavexSetDayPanel.h"
#include "units/gui/RotavexSettingsPanel.h"
#include "units/gui/Tamsel_1740_SettingsPanel.h"
#include "video/gui/VideoCaptureSettingsPanel.h"

namespace {

using devicetest::EmulatedPodOnUsb;
using devicetest::PodKind;
using namespace dialogtest;
using Dialog = NewExperimentDialog;

class NewExperimentDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { Open(); }
  void TearDown() override { Close(); }

  // The dialog lists the devices attached when it is built.
  void Open() {
    dialog_ = new Dialog(nullptr);
    dialog_->identifier.replyTimeoutMs = jex::test::kReplyWaitMs;
    dialog_->identifier.retries = 1;
    dialog_->Move(0, 0);
    ASSERT_TRUE(jex::test::ShowOnScreen(dialog_));
    jex::test::PumpEvents();
  }
  void Close() {
    if (dialog_) dialog_->Destroy();
    dialog_ = nullptr;
    jex::test::PumpEvents();
  }

  UnitSlot& Acquisition() { return dialog_->AcquisitionSlotForTesting(); }
  UnitSlot& Deprivation() { return dialog_->DeprivationSlotForTesting(); }
  UnitSlot& Yoke() { return dialog_->YokeSlotForTesting(); }
  static void Pick(UnitSlot& slot, const EmulatedPodOnUsb& pod) { PickLine(slot.GetList(), pod.ListLine()); }
  static wxString Label(UnitSlot& slot) { return slot.GetLabel()->GetLabel(); }
  static wxString Named(const EmulatedPodOnUsb& pod) { return "Connected to " + wxString::FromUTF8(pod.ListLine()); }
  wxWindow* Ok() { return OwnChild(dialog_, wxID_OK); }
  // OK clicked by hand (twice: a double click).
  void ClickOk(int clicks = 1) { ASSERT_TRUE(jex::test::ClickByHand(Ok(), clicks)); }
  // Shown again, to be answered anew.
  void ShowAgain() {
    ASSERT_TRUE(jex::test::ShowOnScreen(dialog_));
    dialog_->Raise();
    dialog_->SetReturnCode(0);
  }
  // What the user meets once the units are done.
  static bool Settled() {
    return jex::test::PumpUntil([] { return !PanelProcedures::AnyBusy(); }, 60000);
  }
  wxWindow* CancelButton() { return OwnChild(dialog_, wxID_CANCEL); }
  EDFSettingsPanel* Edf() { return dialog_->GetEDFSettingsPanelForTesting(); }

  // The 5790 connected and its page shown, in front.
  wxScrolledWindow* ShowDeprivationPage() {
    Pick(Deprivation(), deprivation_);
    wxNotebook* notebook = dialog_->GetNotebookForTesting();
    notebook->SetSelection(2);
    dialog_->Raise();
    jex::test::PumpEvents();
    return dynamic_cast<wxScrolledWindow*>(notebook->GetPage(2));
  }

  // The 5790 holding reverse times base + random connected, its page
  // shown, and what it holds read.
  void Show5790Holding(uint16_t base, uint16_t random) {
    podsim::Emulated5790::Motor motor;
    motor.reverseBase = base;
    motor.reverseMax = random;
    deprivation_.deprivation->SetMotor(motor);
    ShowDeprivationPage();
    ASSERT_TRUE(Settled());
  }
  // Both units picked, the 5790 as Show5790Holding, and an experiment file
  // and epoch OK takes.
  void ReadyForOk(uint16_t base, uint16_t random) {
    Pick(Acquisition(), acquisition_);
    ASSERT_NO_FATAL_FAILURE(Show5790Holding(base, random));
    Edf()->SetFileName(wxString::FromUTF8(dir_.File("run.edf")));
    Edf()->GetEpochControlForTesting()->GetTextCtrl()->ChangeValue("10");
  }
  // OK started the experiment: the frame takes the units as it starts it.
  void ExpectStarted() {
    EXPECT_EQ(dialog_->GetReturnCode(), wxID_OK);
    EXPECT_NE(dialog_->TakeAcquisitionUnit(), nullptr);
    EXPECT_NE(dialog_->TakeDeprivationUnit(), nullptr);
    ASSERT_TRUE(Settled());
  }

  // All three slots filled: 5730, 5790 and the yoke.
  void ConnectAll() {
    Pick(Acquisition(), acquisition_);
    Pick(Deprivation(), deprivation_);
    SetChecked(dialog_->GetUseYokeBoxForTesting(), true);
    Pick(Yoke(), yoke_);
    ASSERT_NE(dialog_->GetAcquisitionUnit(), nullptr);
    ASSERT_NE(dialog_->GetDeprivationUnit(), nullptr);
    ASSERT_NE(dialog_->GetYokeUnit(), nullptr);
  }

  EmulatedPodOnUsb acquisition_{PodKind::k5730};
  EmulatedPodOnUsb deprivation_{PodKind::k5790};
  EmulatedPodOnUsb yoke_{PodKind::k5790};
  jex::test::TempDir dir_;
  Dialog* dialog_ = nullptr;
};

// Opening a unit's page, with the mouse on its tab or from the keyboard,
// opens nothing and asks no device anything: a unit opens when the user
// picks its row.
TEST_F(NewExperimentDialogTest, OpeningAUnitsPageOpensNothing) {
  wxNotebook* notebook = dialog_->GetNotebookForTesting();
  dialog_->Raise();
  jex::test::MessageBoxRecorder boxes;
  for (size_t page : {1u, 2u, 0u, 1u, 2u}) {
    const wxRect tab = notebook->GetScreenRect();
    wxUIActionSimulator mouse;
    // The tabs stand left to right along the top; find this one's by hit test.
    wxPoint where;
    for (int x = 2; x < tab.width; x += 4) {
      long flags = 0;
      if (notebook->HitTest(wxPoint(x, 12), &flags) == static_cast<int>(page)) {
        where = notebook->ClientToScreen(wxPoint(x + 8, 12));
        break;
      }
    }
    ASSERT_NE(where, wxPoint()) << "no tab " << page;
    mouse.MouseMove(where);
    jex::test::PumpEvents(30);
    mouse.MouseClick();
    ASSERT_TRUE(jex::test::PumpUntil([&] { return notebook->GetSelection() == static_cast<int>(page); }));
    jex::test::PumpEvents(200);
    // From the keyboard as well: Tab into the page's controls.
    mouse.Char(WXK_TAB);
    jex::test::PumpEvents(200);
  }
  for (const auto& box : boxes.shown()) ADD_FAILURE() << "message: " << box.message;
  EXPECT_EQ(dialog_->GetAcquisitionUnit(), nullptr);
  EXPECT_EQ(dialog_->GetDeprivationUnit(), nullptr);
  for (const EmulatedPodOnUsb* pod : {&acquisition_, &deprivation_, &yoke_}) EXPECT_FALSE(pod->usb->IsOpen());
  EXPECT_EQ(Label(Acquisition()), "Connected to:  None");
  EXPECT_EQ(Label(Deprivation()), "Connected to:  None");
}

TEST_F(NewExperimentDialogTest, StartsWithNothingOpenAndEveryDeviceListed) {
  EXPECT_EQ(dialog_->GetTitle(), "New Experiment");
  EXPECT_EQ(dialog_->GetName(), "NewExperimentDialog");
  wxNotebook* notebook = dialog_->GetNotebookForTesting();
  EXPECT_EQ(notebook->GetName(), "notebook");
  ASSERT_EQ(notebook->GetPageCount(), 4u);
  const char* pages[] = {"Experiment Information", "5730 Data Acquisition", "5790 Razoz Ivirivation", "Video Capture"};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(notebook->GetPageText(i), pages[i]);

  for (UnitSlot* slot : {&Acquisition(), &Deprivation(), &Yoke()}) {
    SCOPED_TRACE(slot->GetRole());
    EXPECT_EQ(Label(*slot), "Connected to:  None");
    EXPECT_EQ(slot->GetList()->GetName(), "ftdi_usb_listbox");
    EXPECT_FALSE(slot->GetDisconnectButton()->IsEnabled());
    if (slot->GetUploadButton()) {
      EXPECT_FALSE(slot->GetUploadButton()->IsEnabled());
    }
    for (const EmulatedPodOnUsb* pod : {&acquisition_, &deprivation_, &yoke_})
      EXPECT_NE(slot->GetList()->FindString(wxString::FromUTF8(pod->ListLine()), true), wxNOT_FOUND);
  }
  EXPECT_EQ(Yoke().GetUploadButton(), nullptr);
  EXPECT_FALSE(dialog_->GetAcquisitionPanelForTesting()->IsEnabled());
  EXPECT_FALSE(dialog_->GetDeprivationPanelForTesting()->IsEnabled());
  EXPECT_FALSE(dialog_->GetYokePanelForTesting()->IsEnabled());
  EXPECT_FALSE(dialog_->GetUseYokeBoxForTesting()->GetValue());
  EXPECT_FALSE(dialog_->IsVideoCaptureOn());
  EXPECT_FALSE(dialog_->GetVideoPanelForTesting()->IsEnabled());
  EXPECT_FALSE(dialog_->GetVideoPanelForTesting()->GetNameTextForTesting()->IsShown());
}

TEST_F(NewExperimentDialogTest, EachSlotOpensItsOwnClassAtItsOwnRate) {
  struct Row {
    const char* what;
    UnitSlot* slot;
    const EmulatedPodOnUsb* pod;
    const std::type_info& unitClass;
    int baud;
  };
  const Row rows[] = {
      {"acquisition", &Acquisition(), &acquisition_, typeid(Tamsel1740), 250000},
      {"deprivation", &Deprivation(), &deprivation_, typeid(Rotavex), 19200},
      {"yoke", &Yoke(), &yoke_, typeid(Rotavex), 19200},
  };
  SetChecked(dialog_->GetUseYokeBoxForTesting(), true);
  EXPECT_TRUE(dialog_->GetYokePanelForTesting()->IsEnabled());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    UnitSlot& slot = *row.slot;
    Pick(slot, *row.pod);
    ASSERT_NE(slot.GetUnit(), nullptr);
    const PodDevice& unit = *slot.GetUnit();
    EXPECT_TRUE(typeid(unit) == row.unitClass);
    EXPECT_TRUE(row.pod->usb->IsOpen());
    EXPECT_EQ(row.pod->usb->GetLineSettings().baudRate, row.baud);
    EXPECT_EQ(Label(slot), Named(*row.pod));
    EXPECT_TRUE(slot.GetDisconnectButton()->IsEnabled());
    if (slot.GetUploadButton()) {
      EXPECT_TRUE(slot.GetUploadButton()->IsEnabled());
    }
  }
  EXPECT_EQ(dialog_->GetAcquisitionPanelForTesting()->GetDevice(), dialog_->GetAcquisitionUnit());
  EXPECT_TRUE(dialog_->GetAcquisitionPanelForTesting()->IsEnabled());
  EXPECT_EQ(dialog_->GetDeprivationPanelForTesting()->GetDevice(), dialog_->GetDeprivationUnit());
  EXPECT_TRUE(dialog_->GetDeprivationPanelForTesting()->IsEnabled());

  // Both firmware buttons show the one firmware dialog with their own unit.
  std::vector<PodDevice*> shownWith;
  auto previous = jex::modal::SetShowModalHandler([&](wxDialog* shown) {
    EXPECT_EQ(shown, dialog_->GetBootloadDialogForTesting());
    shownWith.push_back(dialog_->GetBootloadDialogForTesting()->GetBootloaderPanelForTesting()->GetDevice());
    return static_cast<int>(wxID_OK);
  });
  Click(Acquisition().GetUploadButton());
  Click(Deprivation().GetUploadButton());
  jex::modal::SetShowModalHandler(previous);
  EXPECT_EQ(shownWith, (std::vector<PodDevice*>{Acquisition().GetUnit(), Deprivation().GetUnit()}));

  dialog_->GetNotebookForTesting()->SetSelection(1);
  ExpectScreenshot(dialog_, "new_experiment_dialog_5730");
  dialog_->GetNotebookForTesting()->SetSelection(2);
  ExpectScreenshot(dialog_, "new_experiment_dialog_5790");
  dialog_->GetNotebookForTesting()->SetSelection(0);
  ExpectScreenshot(dialog_, "new_experiment_dialog_experiment");

  // Disconnect empties the slot; the settings panel lets go first.
  Click(Acquisition().GetDisconnectButton());
  EXPECT_EQ(dialog_->GetAcquisitionUnit(), nullptr);
  EXPECT_EQ(dialog_->GetAcquisitionPanelForTesting()->GetDevice(), nullptr);
  EXPECT_FALSE(acquisition_.usb->IsOpen());
  EXPECT_EQ(Label(Acquisition()), "Not Connected");
  EXPECT_FALSE(Acquisition().GetDisconnectButton()->IsEnabled());
  Click(Deprivation().GetDisconnectButton());
  EXPECT_EQ(dialog_->GetDeprivationPanelForTesting()->GetDevice(), nullptr);
  EXPECT_FALSE(deprivation_.usb->IsOpen());
  EXPECT_TRUE(yoke_.usb->IsOpen());  // the yoke stays
}

TEST_F(NewExperimentDialogTest, RefusesAPodOfAnotherKindOrHeldByAnotherSlotAndKeepsWhatItHeld) {
  EmulatedPodOnUsb other(PodKind::kGeneric, 5);  // answers at any rate
  const std::string logPath = dir_.File("run.log");
  LogWriter::Instance().AttachFile(std::fopen(logPath.c_str(), "w"));
  Click(Acquisition().GetRefreshButton());
  Click(Deprivation().GetRefreshButton());
  Pick(Acquisition(), acquisition_);
  Pick(Deprivation(), deprivation_);
  SetChecked(dialog_->GetUseYokeBoxForTesting(), true);
  Tamsel1740* heldAcquisition = dialog_->GetAcquisitionUnit();
  Rotavex* heldDeprivation = dialog_->GetDeprivationUnit();

  struct Case {
    const char* what;
    UnitSlot* slot;
    const EmulatedPodOnUsb* pod;
    const char* message;  // the end of what the user is told
  };
  const Case cases[] = {
      {"a 5790 in the acquisition slot", &Acquisition(), &yoke_,
       " does not answer as a 5730 acquisition unit at 250000 baud."},
      {"another pod in the deprivation slot", &Deprivation(), &other,
       " is a pod of type 5, not a 5790 deprivation unit."},
      {"the 5730 in the deprivation slot", &Deprivation(), &acquisition_,
       " is already open as the 5730 acquisition unit."},
      {"the deprivation unit as its yoke", &Yoke(), &deprivation_, " is already open as the 5790 deprivation unit."},
  };
  std::vector<std::string> told;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    told.push_back(c.pod->ListLine() + c.message);
    UnitSlot& slot = *c.slot;
    PodDevice* before = slot.GetUnit();
    const wxString label = Label(slot);
    jex::test::MessageBoxRecorder boxes;
    Pick(slot, *c.pod);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].message, wxString::FromUTF8(c.pod->ListLine()) + c.message);
    EXPECT_EQ(boxes.shown()[0].caption, "Message");
    EXPECT_EQ(slot.GetUnit(), before);
    EXPECT_EQ(Label(slot), label);
    // The list shows the line of the unit still held, or none.
    const int line = slot.GetList()->GetSelection();
    EXPECT_EQ(line == wxNOT_FOUND ? wxString() : slot.GetList()->GetString(static_cast<unsigned>(line)),
              before ? Label(slot).Mid(wxString("Connected to ").length()) : wxString());
  }
  EXPECT_EQ(dialog_->GetAcquisitionUnit(), heldAcquisition);
  EXPECT_EQ(dialog_->GetDeprivationUnit(), heldDeprivation);
  EXPECT_EQ(dialog_->GetYokeUnit(), nullptr);
  EXPECT_FALSE(yoke_.usb->IsOpen());
  EXPECT_FALSE(other.usb->IsOpen());
  EXPECT_TRUE(acquisition_.usb->IsOpen());
  EXPECT_TRUE(deprivation_.usb->IsOpen());

  // The run log says each refusal as the user was told it, naming the line picked.
  LogWriter::Instance().Close();
  std::ifstream log(logPath);
  std::vector<std::string> refusals;
  for (std::string line; std::getline(log, line);) {
    EXPECT_EQ(line.find("Generic Pod"), std::string::npos) << line;
    const size_t at = line.find("New Experiment: ");
    if (at != std::string::npos) refusals.push_back(line.substr(at + std::strlen("New Experiment: ")));
  }
  EXPECT_EQ(refusals, told);
}

TEST_F(NewExperimentDialogTest, ANewPickClosesTheOldUnitBeforeTheNewOneOpens) {
  Pick(Deprivation(), deprivation_);
  bool oldClosedFirst = false;
  int opened = 0;
  auto attach = Deprivation().onAttached;
  Deprivation().onAttached = [&](PodDevice* unit) {
    oldClosedFirst = !deprivation_.usb->IsOpen();
    ++opened;
    attach(unit);
  };
  Pick(Deprivation(), yoke_);
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(oldClosedFirst);
  EXPECT_TRUE(yoke_.usb->IsOpen());
  EXPECT_EQ(Label(Deprivation()), Named(yoke_));
  EXPECT_EQ(dialog_->GetDeprivationPanelForTesting()->GetDevice(), dialog_->GetDeprivationUnit());

  // The same line again opens the device anew.
  Pick(Deprivation(), yoke_);
  EXPECT_EQ(opened, 2);
  ASSERT_NE(dialog_->GetDeprivationUnit(), nullptr);
  EXPECT_TRUE(yoke_.usb->IsOpen());
}

TEST_F(NewExperimentDialogTest, OkRefusesWhatTheExperimentCannotRunWith) {
  const std::string existing = dir_.File("old.edf");
  std::ofstream(existing) << "recording of last week";
  struct Case {
    const char* what;
    bool unit;
    std::string path;
    const char* epoch;
    const char* message;  // the start of what the user is told
  };
  std::string tooLong = dir_.path() + "/";
  tooLong.append(300, 'x');  // longer than a file name may be
  const Case cases[] = {
      {"no acquisition unit", false, dir_.File("a.edf"), "10", "Need to select an 5730"},
      {"no file name", true, "  ", "10", "Name the experiment's EDF file"},
      {"a folder", true, dir_.path(), "10", dir_.path().c_str()},
      {"a folder that is not there", true, dir_.File("none/a.edf"), "10", "The folder "},
      {"epoch length 0", true, dir_.File("a.edf"), "0", "The epoch length must be"},
      {"epoch length not a number", true, dir_.File("a.edf"), "ten", "The epoch length must be"},
      {"epoch length over an hour", true, dir_.File("a.edf"), "99999", "The epoch length must be"},
      {"a file the system refuses", true, tooLong, "10", "The experiment file "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.unit && !dialog_->GetAcquisitionUnit()) Pick(Acquisition(), acquisition_);
    Edf()->SetFileName(wxString::FromUTF8(c.path));
    wxTextCtrl* epoch = Edf()->GetEpochControlForTesting()->GetTextCtrl();
    epoch->ChangeValue(c.epoch);
    // The user leaves the field for OK: what was typed stays to be refused.
    wxFocusEvent left(wxEVT_KILL_FOCUS, epoch->GetId());
    left.SetEventObject(epoch);
    epoch->GetEventHandler()->ProcessEvent(left);
    if (std::string(c.message).starts_with("The epoch")) {
      EXPECT_EQ(epoch->GetValue(), c.epoch);
    }
    jex::test::MessageBoxRecorder boxes;
    dialog_->SetReturnCode(0);
    PressOk(dialog_);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown()[0].message.StartsWith(c.message)) << boxes.shown()[0].message;
    EXPECT_EQ(boxes.shown()[0].caption, "Message");
    EXPECT_EQ(dialog_->GetReturnCode(), 0);
    EXPECT_TRUE(dialog_->IsShown());
  }

  // A file another recording writes: refused before the question, and the dialog stays.
  {
    const std::string running = dir_.File("running.edf");
    EDFFile recording;
    ASSERT_TRUE(recording.Open(running, true));
    Edf()->SetFileName(wxString::FromUTF8(running));
    jex::test::MessageBoxRecorder boxes(wxYES);
    PressOk(dialog_);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].message,
              wxString::Format("Another recording is writing %s: it is not replaced. Choose another file.", running));
    EXPECT_EQ(dialog_->GetReturnCode(), 0);
    EXPECT_TRUE(recording.IsWritable());
  }

  // An existing file: Return, as No, keeps it and the dialog; Yes goes on.
  Edf()->SetFileName(wxString::FromUTF8(existing));
  Edf()->GetEpochControlForTesting()->GetTextCtrl()->ChangeValue("10");
  constexpr int kReturn = 0;
  for (int answer : {kReturn, wxNO, wxYES}) {
    auto boxes = answer == kReturn
                     ? std::make_unique<jex::test::MessageBoxRecorder>(jex::test::MessageBoxRecorder::Key::kReturn)
                     : std::make_unique<jex::test::MessageBoxRecorder>(answer);
    dialog_->SetReturnCode(0);
    PressOk(dialog_);
    ASSERT_EQ(boxes->shown().size(), 1u);
    EXPECT_EQ(boxes->shown()[0].message, wxString::Format("File %s exists.  Overwrite?", existing));
    EXPECT_EQ(boxes->shown()[0].caption, "File Exists");
    EXPECT_TRUE(boxes->shown()[0].style & wxYES_NO);
    EXPECT_EQ(dialog_->GetReturnCode(), answer == wxYES ? wxID_OK : 0) << answer;
  }
  std::ifstream kept(existing);
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "recording of last week");  // OK replaces nothing itself

  // A unit that does not take its settings is not started.
  ASSERT_TRUE(jex::test::ShowOnScreen(dialog_));
  dialog_->SetReturnCode(0);
  Edf()->SetFileName(wxString::FromUTF8(dir_.File("new.edf")));
  dialog_->GetAcquisitionUnit()->GetPacketEngine()->replyTimeout = 100;
  acquisition_.acquisition->SetSilent(true);
  jex::test::MessageBoxRecorder boxes;
  PressOk(dialog_);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].message, "The 5730 is not answering: it did not take the settings.");
  EXPECT_EQ(dialog_->GetReturnCode(), 0);
}

// Epoch Length's arrows clicked as a hand clicks them step it by a second,
// and no further than its limits.
TEST_F(NewExperimentDialogTest, EachClickOnEpochLengthsArrowsStepsItOnce) {
  wxFloatSpinCtrl* epoch = Edf()->GetEpochControlForTesting();
  ASSERT_TRUE(dialog_->GetScreenRect().Contains(epoch->GetSpinButton()->GetScreenRect()))
      << "the arrows are out of sight";
  struct Click {
    double start;
    int direction;  // "+" or "-"
    double length;  // afterwards
  };
  const Click clicks[] = {{10, 1, 11}, {11, 1, 12}, {12, -1, 11}, {1, -1, 1}, {3600, 1, 3600}};
  for (const Click& click : clicks) {
    SCOPED_TRACE(click.start);
    Edf()->SetEpochLength(click.start);
    ASSERT_TRUE(jex::test::ClickArrow(epoch, click.direction));
    jex::test::PumpEvents();
    double length = 0;
    EXPECT_TRUE(Edf()->GetEpochLength(&length));
    EXPECT_EQ(length, click.length);
  }
}

// The 5790 page: its connection buttons show without scrolling, and the
// wheel scrolls the page wherever the pointer is over it.
TEST_F(NewExperimentDialogTest, The5790PageShowsItsButtonsAndTheWheelScrollsIt) {
  wxScrolledWindow* page = ShowDeprivationPage();
  ASSERT_NE(page, nullptr);
  for (wxWindow* button : {static_cast<wxWindow*>(Deprivation().GetRefreshButton()),
                           static_cast<wxWindow*>(Deprivation().GetUploadButton())}) {
    const wxRect shown = page->GetScreenRect();
    EXPECT_TRUE(shown.Contains(button->GetScreenRect())) << button->GetLabel() << " lies outside the page's view";
  }
  ExpectScreenshot(dialog_, "new_experiment_dialog_5790_page");

  // The page is taller than its view: the wheel over the unit's settings scrolls it.
  ASSERT_GT(page->GetVirtualSize().y, page->GetClientSize().y);
  wxWindow* over = dialog_->GetDeprivationPanelForTesting()->GetConnectionTextForTesting();
  EXPECT_EQ(page->GetViewStart().y, 0);
  // A turn has been handled whole when it returns; a notch scrolls the
  // program's notch (one handled twice scrolls twice as far).
  const int notch = jex::widgets::NotchUnits(page, true);
  const int end = page->GetScrollRange(wxVERTICAL) - page->GetScrollThumb(wxVERTICAL);
  ASSERT_GT(notch, 0);
  ASSERT_TRUE(jex::test::TurnWheelOver(over, wxPoint(2, 2), 1));
  EXPECT_EQ(page->GetViewStart().y, std::min(notch, end)) << "the wheel does not scroll the page";
  // The list's lines fit it: the wheel over it scrolls the page as well (to
  // where both notches leave it), and up again.
  ASSERT_TRUE(jex::test::TurnWheelOver(Deprivation().GetList(), wxPoint(5, 60), 2));
  EXPECT_EQ(page->GetViewStart().y, std::min(3 * notch, end));
  ASSERT_TRUE(jex::test::TurnWheelOver(over, wxPoint(2, 2), -20));
  EXPECT_EQ(page->GetViewStart().y, 0);
}

// Under a window manager, with the 5790's schedule partly below the fold of
// its page: a click on "5 A.M." toggles it and leaves the page where it was,
// so that a click at the "6 A.M." spot next toggles 6 A.M. (the page once
// brought the clicked hour's panel into view, and the second click hit an
// hour two rows further down).
TEST_F(NewExperimentDialogTest, AClickOnTheScheduleHoldsThePageUnderThePointer) {
  Close();
  const char* display = std::getenv("DISPLAY");
  ASSERT_NE(display, nullptr);
  jex::test::ManagedDisplay desktop(display);
  ASSERT_EQ(desktop.problem(), "");
  Open();
  wxScrolledWindow* page = ShowDeprivationPage();
  ASSERT_NE(page, nullptr);
  RotavexSettingsPanel* panel = dialog_->GetDeprivationPanelForTesting();
  RotavexSetDayPanel* day = panel->GetDayPanelForTesting();
  const int today = day->GetDayChoiceForTesting()->GetSelection();
  ASSERT_GE(today, 0);
  // The page scrolled (as the wheel leaves it) to where the first row of
  // hours is cut by the page's bottom edge: its upper half shows.
  const auto inPage = [page](wxWindow* w, const wxPoint& at) { return page->ScreenToClient(w->ClientToScreen(at)); };
  wxWindow* five = day->GetHourButtonForTesting(5);
  wxWindow* six = day->GetHourButtonForTesting(6);
  int unitX = 0, unitY = 0;
  page->GetScrollPixelsPerUnit(&unitX, &unitY);
  ASSERT_GT(unitY, 0);
  const int middle = inPage(five, wxPoint(0, five->GetSize().y / 2)).y + page->GetViewStart().y * unitY;
  page->Scroll(0, std::max(0, (middle - page->GetClientSize().y) / unitY + 1));
  ASSERT_TRUE(jex::test::PumpUntil([&] {
    const int top = inPage(five, wxPoint()).y, bottom = top + five->GetSize().y;
    return top >= 0 && top < page->GetClientSize().y - 4 && bottom > page->GetClientSize().y;
  })) << "5 A.M. is not cut by the page's edge";
  const wxPoint start = page->GetViewStart();
  const wxPoint fiveSpot = inPage(five, wxPoint(five->GetSize().x / 2, 3));
  const wxPoint sixSpot = inPage(six, wxPoint(six->GetSize().x / 2, 3));
  const DaySchedule before = panel->GetSchedule();
  const auto changedHours = [&] {
    std::vector<int> hours;
    for (int hour = 0; hour < kScheduleHours; ++hour)
      if (panel->GetSchedule()[today][hour] != before[today][hour]) hours.push_back(hour);
    return hours;
  };

  // A press reaches the dialog once the manager has passed it on: each click
  // is done when an hour has changed.
  const auto clickAt = [&](const wxPoint& spot) {
    const std::vector<int> was = changedHours();
    return jex::test::ClickOver(page, spot) && jex::test::PumpUntil([&] { return changedHours() != was; });
  };

  ASSERT_TRUE(clickAt(fiveSpot));
  EXPECT_EQ(changedHours(), std::vector<int>{5});
  jex::test::PumpEvents();
  EXPECT_EQ(page->GetViewStart().y, start.y) << "the page moved under the pointer";
  ASSERT_TRUE(clickAt(sixSpot)) << "no hour was hit";
  EXPECT_EQ(changedHours(), (std::vector<int>{5, 6}));
  jex::test::PumpEvents();
  EXPECT_EQ(page->GetViewStart().y, start.y) << "the page moved under the pointer";

  // The wheel takes the hours out of view, another window comes to the
  // front, and a click on the page brings the dialog back: the page stays
  // where the wheel left it (the hour clicked last is not brought back into
  // view under the pointer).
  wxWindow* label = panel->GetConnectionTextForTesting();
  ASSERT_TRUE(jex::test::TurnWheelOver(label, wxPoint(2, 2), -20));
  ASSERT_TRUE(jex::test::PumpUntil([&] { return page->GetViewStart().y == 0; }));
  ASSERT_LT(page->GetClientSize().y, inPage(six, wxPoint()).y) << "6 A.M. is still in view";
  auto* other = new wxFrame(nullptr, wxID_ANY, "Other", wxDefaultPosition, wxSize(200, 100));
  ASSERT_TRUE(jex::test::ShowOnScreen(other));
  ASSERT_TRUE(jex::test::PumpUntil([&] { return other->IsActive(); })) << "the other window is not in front";
  ASSERT_TRUE(jex::test::ClickOver(label, wxPoint(2, 2)));
  ASSERT_TRUE(jex::test::PumpUntil([&] { return dialog_->IsActive(); })) << "the click does not bring the dialog back";
  jex::test::PumpEvents();
  EXPECT_EQ(page->GetViewStart().y, 0) << "the page moved under the pointer";
  other->Destroy();
}

// A click on the box of the 5790's "Information" shade closes it and fits the
// dialog to what is left; another opens it again. The toolkit complains of
// nothing then nor at the layouts that follow (the page once kept the size
// it had as the toolkit's least size for it, the dialog was fitted smaller,
// and every later layout said so), and the dialog's size settles at once.
TEST_F(NewExperimentDialogTest, AShadesClickFitsTheDialogWithoutToolkitComplaints) {
  ShowDeprivationPage();
  RotavexSettingsPanel* panel = dialog_->GetDeprivationPanelForTesting();
  wxWindowShade* shade = panel->GetInformationShadeForTesting();
  int resizes = 0;
  dialog_->Bind(wxEVT_SIZE, [&resizes](wxSizeEvent& event) {
    ++resizes;
    event.Skip();
  });
  // Fitted: the dialog holds its contents' least size.
  const auto fitted = [this] { return dialog_->GetClientSize() == dialog_->GetSizer()->GetMinSize(); };
  jex::test::ToolkitWarnings warnings;

  ASSERT_TRUE(jex::test::ClickByHand(shade->GetHeaderBitmapForTesting(), wxPoint(4, 4)));
  EXPECT_FALSE(shade->IsExpanded());
  ASSERT_TRUE(jex::test::PumpUntil(fitted)) << "the dialog is not fitted";
  const wxSize closed = dialog_->GetSize();
  const int resized = resizes;
  // Layouts that come after: the pointer over the unit's controls, and what
  // a report from the unit shows. Each is done when the call returns.
  for (wxWindow* over : {static_cast<wxWindow*>(panel->GetMotorButtonForTesting()),
                         static_cast<wxWindow*>(panel->GetSpeedSliderForTesting()),
                         static_cast<wxWindow*>(panel->GetModeChoiceForTesting())})
    ASSERT_TRUE(jex::test::MovePointerOver(over, wxPoint(3, 3)));
  panel->RefreshDisplay();
  jex::test::PumpEvents();
  EXPECT_EQ(resizes, resized) << "the dialog's size keeps changing";
  EXPECT_EQ(dialog_->GetSize(), closed);

  ASSERT_TRUE(jex::test::ClickByHand(shade->GetHeaderBitmapForTesting(), wxPoint(4, 4)));
  EXPECT_TRUE(shade->IsExpanded());
  EXPECT_TRUE(jex::test::PumpUntil(fitted)) << "the dialog is not fitted";
  EXPECT_TRUE(jex::test::ChildrenFit(dialog_));
  EXPECT_TRUE(warnings.messages().empty()) << testing::PrintToString(warnings.messages());
}

TEST_F(NewExperimentDialogTest, HandOverDeselectsKeepsTheLabelAndTheChosenGain) {
  ConnectAll();
  const std::string path = dir_.File("run.edf");
  Edf()->SetFileName(wxString::FromUTF8(path));
  Edf()->SetAnimal("mouse 7");
  Edf()->GetEpochControlForTesting()->GetTextCtrl()->ChangeValue("4");
  dialog_->GetAcquisitionPanelForTesting()->GetPreampGainSpinForTesting()->SetValue(50.0);
  {
    jex::test::MessageBoxRecorder boxes;
    PressOk(dialog_);
    EXPECT_TRUE(boxes.shown().empty());
  }
  EXPECT_EQ(dialog_->GetReturnCode(), wxID_OK);

  // In the frame's order.
  PodDevicePtr<Tamsel1740> acquisition = dialog_->TakeAcquisitionUnit();
  ASSERT_NE(acquisition, nullptr);
  EDFFile file;
  wxString error;
  ASSERT_TRUE(dialog_->ApplyToEDFFile(file, true, &error)) << error;
  EXPECT_FLOAT_EQ(file.GetRecordDuration(), 4.0f);
  EXPECT_EQ(file.GetPatientId(), "mouse 7");
  file.Close();
  EXPECT_FALSE(dialog_->IsVideoCaptureOn());
  PodDevicePtr<Rotavex> deprivation = dialog_->TakeDeprivationUnit();
  ASSERT_NE(deprivation, nullptr);

  for (UnitSlot* slot : {&Acquisition(), &Deprivation()}) {
    SCOPED_TRACE(slot->GetRole());
    EXPECT_EQ(slot->GetUnit(), nullptr);
    EXPECT_EQ(slot->GetList()->GetSelection(), wxNOT_FOUND);
    EXPECT_FALSE(slot->GetDisconnectButton()->IsEnabled());
    EXPECT_FALSE(slot->GetUploadButton()->IsEnabled());
  }
  // Nothing is open here any more, and the labels say so.
  EXPECT_EQ(Label(Acquisition()), "Connected to:  None");
  EXPECT_EQ(Label(Deprivation()), "Connected to:  None");
  EXPECT_EQ(dialog_->GetAcquisitionPanelForTesting()->GetDevice(), nullptr);
  EXPECT_FALSE(dialog_->GetAcquisitionPanelForTesting()->IsEnabled());
  EXPECT_EQ(dialog_->GetDeprivationPanelForTesting()->GetDevice(), nullptr);
  EXPECT_FALSE(dialog_->GetDeprivationPanelForTesting()->IsEnabled());
  EXPECT_EQ(dialog_->TakeAcquisitionUnit(), nullptr);
  EXPECT_EQ(dialog_->TakeDeprivationUnit(), nullptr);
  // The yoke stays here, yoked to the unit handed over.
  EXPECT_EQ(deprivation->GetYokedUnit(), dialog_->GetYokeUnit());
  EXPECT_EQ(Label(Yoke()), Named(yoke_));
  // While that unit leads it, the yoke is not taken from it by a new one.
  EmulatedPodOnUsb second(PodKind::k5790);
  Click(Deprivation().GetRefreshButton());
  {
    jex::test::MessageBoxRecorder boxes;
    Pick(Deprivation(), second);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].message, "The yoke unit already follows another 5790 and cannot be yoked to this one.");
  }
  ASSERT_NE(dialog_->GetDeprivationUnit(), nullptr);
  EXPECT_EQ(dialog_->GetDeprivationUnit()->GetYokedUnit(), nullptr);
  EXPECT_EQ(deprivation->GetYokedUnit(), dialog_->GetYokeUnit());

  // The frame's own settings panel keeps the gain chosen here.
  auto* framePanel = new Tamsel_1740_SettingsPanel(dialog_);
  framePanel->SetDevice(acquisition.get());
  const auto* eeg1 = dynamic_cast<AnalogDataStream*>(acquisition->FindStream("EEG1"));
  ASSERT_NE(eeg1, nullptr);
  EXPECT_DOUBLE_EQ(eeg1->GetAnalogProperties().gain, 50.0 * Tamsel_1740_SettingsPanel::kBoardGain);
  framePanel->SetDevice(nullptr);

  // The units work for their new owner, and stay open when the dialog goes.
  EXPECT_EQ(deprivation->SetMotorSpeed(30), kPodOk);
  EXPECT_EQ(deprivation_.deprivation->GetMotor().speed, 30);
  Close();
  EXPECT_TRUE(acquisition_.usb->IsOpen());
  EXPECT_TRUE(deprivation_.usb->IsOpen());
  EXPECT_FALSE(yoke_.usb->IsOpen());
  EXPECT_EQ(deprivation->GetYokedUnit(), nullptr);
}

TEST_F(NewExperimentDialogTest, TheYokeIsLentWhicheverComesFirstAndGoesWithUseYoke) {
  SetChecked(dialog_->GetUseYokeBoxForTesting(), true);
  // The yoke first, then the deprivation unit.
  Pick(Yoke(), yoke_);
  Pick(Deprivation(), deprivation_);
  ASSERT_NE(dialog_->GetDeprivationUnit(), nullptr);
  EXPECT_EQ(dialog_->GetDeprivationUnit()->GetYokedUnit(), dialog_->GetYokeUnit());
  EXPECT_TRUE(jex::test::WaitUntil([&] { return yoke_.deprivation->GetMotor().mode == 1; }));  // the yoke follows the PC
  ASSERT_EQ(dialog_->GetDeprivationUnit()->SetMotorState(1), kPodOk);
  EXPECT_TRUE(jex::test::WaitUntil([&] { return yoke_.deprivation->GetMotor().state == 1; }));

  // The deprivation unit first, then the yoke.
  Click(Yoke().GetDisconnectButton());
  EXPECT_EQ(dialog_->GetDeprivationUnit()->GetYokedUnit(), nullptr);
  EXPECT_FALSE(yoke_.usb->IsOpen());
  Pick(Yoke(), yoke_);
  EXPECT_EQ(dialog_->GetDeprivationUnit()->GetYokedUnit(), dialog_->GetYokeUnit());

  // Clearing "Use Yoke" releases it; setting it again only enables the panel.
  SetChecked(dialog_->GetUseYokeBoxForTesting(), false);
  EXPECT_EQ(dialog_->GetYokeUnit(), nullptr);
  EXPECT_EQ(dialog_->GetDeprivationUnit()->GetYokedUnit(), nullptr);
  EXPECT_FALSE(yoke_.usb->IsOpen());
  EXPECT_EQ(Label(Yoke()), "Not Connected");
  EXPECT_FALSE(dialog_->GetYokePanelForTesting()->IsEnabled());
  SetChecked(dialog_->GetUseYokeBoxForTesting(), true);
  EXPECT_TRUE(dialog_->GetYokePanelForTesting()->IsEnabled());
  EXPECT_EQ(dialog_->GetYokeUnit(), nullptr);
}

// A unit let go leaves its line unselected, so that one click on the line
// picks it again: the yoke given up with "Use Yoke" and taken again, and
// the 5790 after Disconnect. All of it by hand, through the X server.
TEST_F(NewExperimentDialogTest, OneClickOnTheLineOfAUnitLetGoPicksItAgain) {
  ShowDeprivationPage();
  wxCheckBox* useYoke = dialog_->GetUseYokeBoxForTesting();
  const auto connected = [&](UnitSlot& slot, const EmulatedPodOnUsb& pod) {
    return slot.GetUnit() != nullptr && pod.usb->IsOpen() && Label(slot) == Named(pod);
  };
  // The toolkit tells a check box or a button of the page no pointer
  // motion (only its entry), so the hand's click is shown by what it did.
  // The page is laid out first: a label just changed may move the control.
  const auto clickByHand = [](wxWindow* control, const std::function<bool()>& done) {
    ScrollIntoView(control);
    if (!jex::test::DrawUntilStill(control)) return false;
    const wxSize size = control->GetClientSize();
    return jex::test::ClickOver(control, wxPoint(size.x / 2, size.y / 2)) && jex::test::PumpUntil(done);
  };
  const auto tick = [&](bool use) {
    return clickByHand(useYoke, [&] { return dialog_->GetYokePanelForTesting()->IsEnabled() == use; });
  };

  ASSERT_TRUE(tick(true));
  ASSERT_TRUE(ClickLine(Yoke().GetList(), yoke_.ListLine()));
  ASSERT_TRUE(connected(Yoke(), yoke_));
  ASSERT_TRUE(tick(false));
  EXPECT_FALSE(yoke_.usb->IsOpen());
  EXPECT_EQ(Label(Yoke()), "Not Connected");
  EXPECT_EQ(Yoke().GetList()->GetSelection(), wxNOT_FOUND);
  ASSERT_TRUE(tick(true));
  ASSERT_TRUE(ClickLine(Yoke().GetList(), yoke_.ListLine()));
  EXPECT_TRUE(connected(Yoke(), yoke_)) << "the yoke's line took no click: " << Label(Yoke());
  EXPECT_EQ(dialog_->GetDeprivationUnit()->GetYokedUnit(), dialog_->GetYokeUnit());

  ASSERT_TRUE(connected(Deprivation(), deprivation_));
  ASSERT_TRUE(clickByHand(Deprivation().GetDisconnectButton(), [&] { return !deprivation_.usb->IsOpen(); }));
  EXPECT_EQ(Deprivation().GetList()->GetSelection(), wxNOT_FOUND);
  ASSERT_TRUE(ClickLine(Deprivation().GetList(), deprivation_.ListLine()));
  EXPECT_TRUE(connected(Deprivation(), deprivation_)) << "the 5790's line took no click: " << Label(Deprivation());
}

// The yoke picked first, then the 5790: once the 5790's page has read it,
// the yoked unit holds the speed and motor state the 5790 holds, in this
// experiment and in the next ones, where the same yoke stays and the 5790
// is picked anew.
TEST_F(NewExperimentDialogTest, TheYokedUnitHoldsWhatThe5790IsReadHolding) {
  struct Case {
    const char* what;
    uint16_t speed, state;
  };
  const Case cases[] = {
      {"30 %, its motor off", 30, 0},
      {"the next experiment: 30 %, its motor on", 30, 1},
      {"the one after: 70 %, its motor off", 70, 0},
  };
  SetChecked(dialog_->GetUseYokeBoxForTesting(), true);
  Pick(Yoke(), yoke_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    podsim::Emulated5790::Motor motor;
    motor.speed = c.speed;
    motor.state = c.state;
    deprivation_.deprivation->SetMotor(motor);
    Click(Deprivation().GetRefreshButton());
    Pick(Deprivation(), deprivation_);
    ASSERT_TRUE(Settled());
    ASSERT_EQ(dialog_->GetDeprivationUnit()->GetYokedUnit(), dialog_->GetYokeUnit());
    EXPECT_TRUE(jex::test::WaitUntil([&] {
      const podsim::Emulated5790::Motor held = yoke_.deprivation->GetMotor();
      return held.speed == c.speed && held.state == c.state && held.mode == 1;
    })) << "the yoked unit holds " << yoke_.deprivation->GetMotor().speed << " %, state "
        << yoke_.deprivation->GetMotor().state;
    // The experiment takes the 5790 and lets it go at its end.
    EXPECT_NE(dialog_->TakeDeprivationUnit(), nullptr);
  }
}

TEST_F(NewExperimentDialogTest, CancelKeepsTheUnitsAndTheDialogsEndReleasesThemAll) {
  ConnectAll();
  // The close box is Cancel.
  dialog_->Hide();
  dialog_->CallAfter([this] { dialog_->Close(); });
  EXPECT_EQ(dialog_->ShowModal(), wxID_CANCEL);
  for (const EmulatedPodOnUsb* pod : {&acquisition_, &deprivation_, &yoke_}) EXPECT_TRUE(pod->usb->IsOpen());
  EXPECT_NE(dialog_->GetAcquisitionUnit(), nullptr);
  EXPECT_NE(dialog_->GetDeprivationUnit(), nullptr);
  EXPECT_EQ(Label(Acquisition()), Named(acquisition_));

  // So does the Cancel button, and showing the dialog again finds the units.
  ASSERT_TRUE(jex::test::ShowOnScreen(dialog_));
  Click(CancelButton());
  EXPECT_EQ(dialog_->GetReturnCode(), wxID_CANCEL);
  EXPECT_FALSE(dialog_->IsShown());
  EXPECT_NE(dialog_->GetYokeUnit(), nullptr);

  // OK through a real modal loop.
  Edf()->SetFileName(wxString::FromUTF8(dir_.File("run.edf")));
  dialog_->CallAfter([this] { Click(Ok()); });
  EXPECT_EQ(dialog_->ShowModal(), wxID_OK);

  Close();
  for (const EmulatedPodOnUsb* pod : {&acquisition_, &deprivation_, &yoke_}) EXPECT_FALSE(pod->usb->IsOpen());
}

// OK sends the 5730 its settings without the window waiting for the unit:
// the dialog ends once the unit took them, and Cancel meanwhile keeps the
// late answer from ending it with OK.
TEST_F(NewExperimentDialogTest, OkNeverWaitsForTheUnitAndCancelWhileItIsSentWins) {
  Pick(Acquisition(), acquisition_);
  Edf()->GetEpochControlForTesting()->GetTextCtrl()->ChangeValue("10");
  podsim::EmulatedPod& pod = acquisition_.acquisition->GetPod();
  // Held is silent for as long as the test holds it, however slow the machine.
  dialog_->GetAcquisitionUnit()->GetPacketEngine()->replyTimeout = 120000;
  PodWaitWatch::Clear();
  PodWaitWatch::WatchThread(std::this_thread::get_id());
  jex::test::MessageBoxRecorder boxes(wxYES);
  int n = 0;
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "Cancel while it is sent" : "the unit answers");
    Edf()->SetFileName(wxString::FromUTF8(dir_.File("run" + std::to_string(++n) + ".edf")));
    ASSERT_TRUE(jex::test::ShowOnScreen(dialog_));
    dialog_->SetReturnCode(0);
    pod.Hold(true);
    Click(Ok());
    EXPECT_TRUE(dialog_->GetAcquisitionPanelForTesting()->IsBusy());
    EXPECT_EQ(dialog_->GetReturnCode(), 0);
    // The window goes on working while the unit is silent.
    bool handled = false;
    dialog_->CallAfter([&handled] { handled = true; });
    ASSERT_TRUE(jex::test::PumpUntil([&handled] { return handled; }, 60000));
    EXPECT_EQ(dialog_->GetReturnCode(), 0);
    if (cancel) Click(CancelButton());
    pod.Hold(false);
    ASSERT_TRUE(jex::test::PumpUntil([] { return !PanelProcedures::AnyBusy(); }, 60000));
    jex::test::PumpEvents();
    EXPECT_EQ(dialog_->GetReturnCode(), cancel ? wxID_CANCEL : wxID_OK);
    EXPECT_FALSE(dialog_->IsShown());
  }
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_TRUE(PodWaitWatch::Records().empty()) << PodWaitWatch::Records().size() << " waits on the window's thread";
  PodWaitWatch::WatchThread(std::thread::id());
  // The unit took the settings the first time: it is handed over as it is.
  EXPECT_NE(dialog_->TakeAcquisitionUnit(), nullptr);
}

// OK pressed again while it is carried out is the same OK: a second click
// while the 5730 holds its answer to the settings, a double click and a
// click while OK's question is open each end the dialog once with OK, with
// no box and the settings sent once. OK pressed while the panel reads the
// unit still tells that the 5730 is busy.
TEST_F(NewExperimentDialogTest, OkPressedAgainWhileItIsCarriedOutIsTheSameOk) {
  Pick(Acquisition(), acquisition_);
  Pick(Deprivation(), deprivation_);
  Edf()->GetEpochControlForTesting()->GetTextCtrl()->ChangeValue("10");
  podsim::EmulatedPod& pod = acquisition_.acquisition->GetPod();
  // Held is silent for as long as the test holds it, however slow the machine.
  dialog_->GetAcquisitionUnit()->GetPacketEngine()->replyTimeout = 120000;
  jex::test::MessageBoxRecorder guards;  // put back at the end
  std::vector<std::string> shown;
  // The replace question, when it comes, meets a click on OK before its answer.
  jex::modal::SetMessageBoxHandler([&](const wxString& message, const wxString&, long style, wxWindow*) -> int {
    shown.push_back(message.utf8_string());
    if (!(style & wxYES_NO)) return wxOK;
    ClickOk();
    return wxYES;
  });
  dialog_->Raise();

  {
    SCOPED_TRACE("the panel reads the unit");
    pod.Hold(true);
    dialog_->GetAcquisitionPanelForTesting()->UpdateFromDevice();
    ClickOk();
    pod.Hold(false);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(shown, std::vector<std::string>{"The 5730 is still busy: press OK once it is done."});
    EXPECT_TRUE(dialog_->IsShown());
    shown.clear();
  }
  const std::string existing = dir_.File("existing.edf");
  std::ofstream(existing) << "recording of last week";
  struct Case {
    const char* what;
    std::string file;
    bool held;   // the 5730 holds its answer to the settings until both clicks are in
    int clicks;  // 2: a double click; otherwise two single clicks
    std::vector<std::string> told;
  };
  const Case cases[] = {
      {"a second click while the unit holds its answer", dir_.File("a.edf"), true, 1, {}},
      {"a double click while the unit holds its answer", dir_.File("b.edf"), true, 2, {}},
      {"a click while OK asks to replace the file", existing, false, 1, {"File " + existing + " exists.  Overwrite?"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShowAgain();
    Edf()->SetFileName(wxString::FromUTF8(c.file));
    pod.ClearReceived();
    if (c.held) {
      pod.Hold(true);
      if (c.clicks == 2) {
        ClickOk(2);
      } else {
        ClickOk();
        ASSERT_TRUE(pod.WaitForReceived("SetConfig", 1, std::chrono::seconds(60)));
        ClickOk();
      }
      EXPECT_TRUE(shown.empty()) << shown.front();
      EXPECT_TRUE(dialog_->IsShown());
      EXPECT_EQ(dialog_->GetReturnCode(), 0);
      pod.Hold(false);
    } else {
      ClickOk();
    }
    // Whatever a second OK sent would be sent before the panel is idle.
    ASSERT_TRUE(Settled());
    EXPECT_EQ(shown, c.told);
    EXPECT_EQ(dialog_->GetReturnCode(), wxID_OK);
    EXPECT_FALSE(dialog_->IsShown());
    EXPECT_EQ(pod.CountReceived("SetConfig"), 1);
    shown.clear();
  }
}

// An OK that fails, is refused, answered No or dropped leaves the next OK
// working: the 5730 not answering, settings that are not sound, No to
// replacing the file, a 5790 still identified when the 5730 took its
// settings, Cancel while they are sent, and another 5730 picked meanwhile.
TEST_F(NewExperimentDialogTest, AnOkThatFailsOrIsDroppedLeavesTheNextOkWorking) {
  Pick(Acquisition(), acquisition_);
  Edf()->GetEpochControlForTesting()->GetTextCtrl()->ChangeValue("10");
  EmulatedPodOnUsb another(PodKind::k5730);
  Click(Acquisition().GetRefreshButton());
  jex::test::PumpEvents();
  const std::string existing = dir_.File("existing.edf");
  std::ofstream(existing) << "recording of last week";
  podsim::EmulatedPod& pod = acquisition_.acquisition->GetPod();
  enum class Way { kNotAnswering, kUnsound, kNoToReplace, kIdentifying, kCancel, kAnotherUnit };
  struct Case {
    const char* what;
    Way way;
    const char* told;  // the start of what the first OK tells; null: nothing
  };
  const Case cases[] = {
      {"the 5730 does not answer", Way::kNotAnswering, "The 5730 is not answering: it did not take the settings."},
      {"a sample rate not in the list", Way::kUnsound, "The sample rate must be one of "},
      {"No to replacing the file", Way::kNoToReplace, "File "},
      {"a 5790 picked while the settings are sent", Way::kIdentifying,
       "The 5790 deprivation unit is still being identified: press OK once it is done."},
      {"Cancel while the settings are sent", Way::kCancel, nullptr},
      {"another 5730 picked while the settings are sent", Way::kAnotherUnit, nullptr},
  };
  jex::test::MessageBoxRecorder guards;  // put back at the end
  std::vector<std::string> shown;
  int answer = wxNO;
  jex::modal::SetMessageBoxHandler([&](const wxString& message, const wxString&, long style, wxWindow*) -> int {
    shown.push_back(message.utf8_string());
    return (style & wxYES_NO) ? answer : wxOK;
  });
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShowAgain();
    shown.clear();
    answer = wxNO;
    const std::string file = c.way == Way::kNoToReplace ? existing : dir_.File(std::to_string(++n) + ".edf");
    Edf()->SetFileName(wxString::FromUTF8(file));
    // Held is silent for as long as the test holds it; silent, it is not answering.
    dialog_->GetAcquisitionUnit()->GetPacketEngine()->replyTimeout = c.way == Way::kNotAnswering ? 100 : 120000;
    wxComboBox* rate = dialog_->GetAcquisitionPanelForTesting()->GetSampleRateBoxForTesting();
    const wxString rateShown = rate->GetValue();

    switch (c.way) {
      case Way::kNotAnswering:
        pod.SetSilent(true);
        ClickOk();
        ASSERT_TRUE(Settled());
        pod.SetSilent(false);
        break;
      case Way::kUnsound:
        rate->ChangeValue("123");
        ClickOk();
        rate->ChangeValue(rateShown);
        break;
      case Way::kNoToReplace:
        ClickOk();
        ASSERT_TRUE(Settled());
        break;
      case Way::kIdentifying:
        // The 5790 is asked its kind for as long as its pod is held.
        dialog_->identifier.replyTimeoutMs = 120000;
        pod.Hold(true);
        ClickOk();
        deprivation_.emulated->Hold(true);
        {
          FTDI_USB_ConnectionList* list = Deprivation().GetList();
          const int line = list->FindString(wxString::FromUTF8(deprivation_.ListLine()), true);
          ASSERT_NE(line, wxNOT_FOUND);
          list->SetSelection(line);
          jex::widgets::PostChange(list, wxEVT_LISTBOX, line);
        }
        ASSERT_TRUE(jex::test::PumpUntil([&] { return Deprivation().IsIdentifying(); }));
        pod.Hold(false);
        ASSERT_TRUE(jex::test::PumpUntil([&] { return !dialog_->GetAcquisitionPanelForTesting()->IsBusy(); }, 60000));
        EXPECT_TRUE(Deprivation().IsIdentifying());
        deprivation_.emulated->Hold(false);
        ASSERT_TRUE(Settled());
        ASSERT_NE(dialog_->GetDeprivationUnit(), nullptr);
        dialog_->identifier.replyTimeoutMs = jex::test::kReplyWaitMs;
        break;
      case Way::kCancel:
        pod.Hold(true);
        ClickOk();
        ASSERT_TRUE(jex::test::ClickByHand(CancelButton()));
        pod.Hold(false);
        ASSERT_TRUE(Settled());
        EXPECT_EQ(dialog_->GetReturnCode(), wxID_CANCEL);
        ShowAgain();
        break;
      case Way::kAnotherUnit:
        pod.Hold(true);
        ClickOk();
        Pick(Acquisition(), another);
        pod.Hold(false);
        ASSERT_EQ(Label(Acquisition()), Named(another));
        break;
    }
    if (c.told) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_TRUE(shown[0].starts_with(c.told)) << shown[0];
    } else {
      EXPECT_TRUE(shown.empty()) << shown.front();
    }
    EXPECT_TRUE(dialog_->IsShown());
    EXPECT_NE(dialog_->GetReturnCode(), wxID_OK);

    // The next OK is carried out (Yes to replacing the file).
    dialog_->GetAcquisitionUnit()->GetPacketEngine()->replyTimeout = 120000;
    shown.clear();
    answer = wxYES;
    ClickOk();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(dialog_->GetReturnCode(), wxID_OK);
    EXPECT_FALSE(dialog_->IsShown());
    for (const std::string& box : shown) EXPECT_TRUE(box.starts_with("File ")) << box;
  }
}

// Tab and Shift+Tab through the X server on the units' pages: one stop per
// field, in the order the fields read, from each section of a panel into
// the next, never to a window the program does not know. The 5790's panel
// is disabled until a unit is picked and its sections while it is read:
// the toolkit's order, made then, left them out.
TEST_F(NewExperimentDialogTest, TabAndShiftTabGoThroughTheUnitsSettingsInTheOrderTheyRead) {
  Pick(Acquisition(), acquisition_);
  ShowDeprivationPage();
  ASSERT_TRUE(Settled());
  RotavexSettingsPanel* rotor = dialog_->GetDeprivationPanelForTesting();
  Tamsel_1740_SettingsPanel* mouse = dialog_->GetAcquisitionPanelForTesting();
  const auto button = [rotor](const char* label) { return wxWindow::FindWindowByLabel(label, rotor); };
  wxWindow* direction = nullptr;
  for (const RadioEntry& entry : rotor->GetDirectionButtonsForTesting()->GetEntries())
    if (entry.button->GetValue()) direction = entry.button;
  ASSERT_NE(direction, nullptr) << "no direction shown";
  wxWindow* base = rotor->GetReverseBaseSpinForTesting();
  wxWindow* random = rotor->GetReverseRandomSpinForTesting();
  wxWindow* mode = rotor->GetModeChoiceForTesting();
  wxWindow* unitId = rotor->GetUnitIdSpinForTesting();
  wxWindow* day = rotor->GetDayPanelForTesting()->GetDayChoiceForTesting();
  wxWindow* preamp = mouse->GetPreampGainSpinForTesting()->GetTextCtrl();
  wxWindow* eegLowpass = mouse->GetEegLowpassSpinForTesting()->GetTextCtrl();
  wxWindow* emgLowpass = mouse->GetEmgLowpassSpinForTesting()->GetTextCtrl();
  wxNotebook* pages = dialog_->GetNotebookForTesting();
  pages->SetSelection(2);
  jex::test::ExpectTabSteps({
      {"5790: the unit ID, Tab", unitId, false, button("Set ID")},
      {"5790: the unit ID, Shift+Tab", unitId, true, button("Sync Clock")},
      {"5790: Set ID, Tab, into Motor Control", button("Set ID"), false, button("Turn On")},
      {"5790: Turn On, Shift+Tab, back to Information", button("Turn On"), true, button("Set ID")},
      {"5790: Turn On, Tab", button("Turn On"), false, rotor->GetSpeedSliderForTesting()},
      {"5790: the speed, Tab", rotor->GetSpeedSliderForTesting(), false, direction},
      {"5790: the direction, Tab", direction, false, mode},
      {"5790: the mode, Tab (its button is no stop)", mode, false, button("Update Mode")},
      {"5790: Update Mode, Shift+Tab", button("Update Mode"), true, mode},
      {"5790: Update Mode, Tab", button("Update Mode"), false, base},
      {"5790: Reverse Time (s), Tab", base, false, random},
      {"5790: Reverse Time (s), Shift+Tab", base, true, button("Update Mode")},
      {"5790: + Random:, Shift+Tab", random, true, base},
      {"5790: + Random:, Tab, into Stand Alone Schedule", random, false, day},
      {"5790: the day, Shift+Tab", day, true, random},
  });
  pages->SetSelection(1);
  jex::test::ExpectTabSteps({
      {"5730: channel 1's name, Tab", mouse->GetNameBoxForTesting(0), false, mouse->GetNameBoxForTesting(1)},
      {"5730: channel 3's name, Tab", mouse->GetNameBoxForTesting(2), false, mouse->GetSampleRateBoxForTesting()},
      {"5730: the sample rate, Tab (its button is no stop)", mouse->GetSampleRateBoxForTesting(), false, preamp},
      {"5730: the preamplifier gain, Tab (its arrows are no stop)", preamp, false, mouse->GetTtlRiseBoxForTesting()},
      {"5730: the preamplifier gain, Shift+Tab", preamp, true, mouse->GetSampleRateBoxForTesting()},
      {"5730: TTL out, Tab", mouse->GetTtlOutBoxForTesting(), false, mouse->GetEegGainBoxForTesting()},
      {"5730: the EEG gain, Tab", mouse->GetEegGainBoxForTesting(), false, eegLowpass},
      {"5730: the EEG filter, Tab", eegLowpass, false, mouse->GetEmgGainBoxForTesting()},
      {"5730: the EMG filter, Shift+Tab", emgLowpass, true, mouse->GetEmgGainBoxForTesting()},
  });
  // Leaving a field that shows what the unit holds took nothing.
  ASSERT_TRUE(Settled());
  EXPECT_EQ(deprivation_.emulated->CountReceived("SetReverseParams"), 0);
}

// Escape in a 5790 reverse time field takes back what was typed and not
// taken: nothing goes to the unit, the field shows what the unit holds, and
// the next Escape closes the dialog. The close box is Escape as well.
TEST_F(NewExperimentDialogTest, EscapeOrTheCloseBoxTakesBackAReverseTimeTypedButNotTaken) {
  ASSERT_NO_FATAL_FAILURE(Show5790Holding(25, 34));
  RotavexSettingsPanel* rotor = dialog_->GetDeprivationPanelForTesting();
  struct Row {
    const char* name;
    wxSpinCtrl* spin;
    const char* shown;  // what the unit holds
    bool closeBox;      // or Escape
  };
  const Row rows[] = {
      {"Reverse Time (s), Escape", rotor->GetReverseBaseSpinForTesting(), "25", false},
      {" + Random:, Escape", rotor->GetReverseRandomSpinForTesting(), "34", false},
      {"Reverse Time (s), the close box", rotor->GetReverseBaseSpinForTesting(), "25", true},
      {" + Random:, the close box", rotor->GetReverseRandomSpinForTesting(), "34", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ShowAgain();
    dialog_->GetNotebookForTesting()->SetSelection(2);
    // What the unit holds shows once the panel has repainted.
    ASSERT_TRUE(jex::test::PumpUntil([&] { return jex::test::TextOf(row.spin) == row.shown; }));
    ASSERT_TRUE(jex::test::ClickIntoText(row.spin));
    for (unsigned long key : {XK_End, XK_BackSpace, XK_BackSpace, XK_4, XK_0})
      ASSERT_TRUE(jex::test::KeyInto(row.spin, key));
    ASSERT_EQ(jex::test::TextOf(row.spin), "40");
    // The focus leaves the field as the dialog goes: what it then takes has
    // been sent once the panel is idle.
    bool left = false;
    const auto leaving = [&left](wxFocusEvent& event) {
      left = true;
      event.Skip();
    };
    row.spin->Bind(wxEVT_KILL_FOCUS, leaving);
    if (row.closeBox) {
      dialog_->Close();
    } else {
      jex::test::ReleasesSeen releases(row.spin);
      ASSERT_TRUE(jex::test::PressKey(XK_Escape));
      ASSERT_TRUE(jex::test::PumpUntil([&] { return releases.count() > 0 || !dialog_->IsShown(); }));
      EXPECT_EQ(jex::test::TextOf(row.spin), row.shown) << "the typed text stays";
      EXPECT_TRUE(dialog_->IsShown()) << "the Escape that took the text back closed the dialog";
      // The next closes it; its release reaches no field then.
      if (dialog_->IsShown()) {
        ASSERT_TRUE(jex::test::PressKey(XK_Escape));
      }
    }
    ASSERT_TRUE(jex::test::PumpUntil([&] { return !dialog_->IsShown() && left; }));
    row.spin->Unbind(wxEVT_KILL_FOCUS, leaving);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(dialog_->GetReturnCode(), wxID_CANCEL);
    EXPECT_EQ(jex::test::TextOf(row.spin), row.shown);
    EXPECT_EQ(deprivation_.emulated->CountReceived("SetReverseParams"), 0);
    EXPECT_EQ(deprivation_.deprivation->GetMotor().reverseBase, 25);
    EXPECT_EQ(deprivation_.deprivation->GetMotor().reverseMax, 34);
  }
}

// The close box with a 5730 filter typed and not taken (the field has the
// focus as the dialog goes): the 5730 is not sent it, and the field shows
// what it held (40 Hz).
TEST_F(NewExperimentDialogTest, TheCloseBoxTakesBackA5730FilterTypedButNotTaken) {
  Pick(Acquisition(), acquisition_);
  ASSERT_TRUE(Settled());
  dialog_->GetNotebookForTesting()->SetSelection(1);
  dialog_->Raise();
  wxTextCtrl* text = dialog_->GetAcquisitionPanelForTesting()->GetEegLowpassSpinForTesting()->GetTextCtrl();
  const std::string shown = text->GetValue().utf8_string();
  ASSERT_EQ(shown, "40.000");
  podsim::EmulatedPod& pod = acquisition_.acquisition->GetPod();
  pod.ClearReceived();
  dialog_->Raise();
  ASSERT_TRUE(jex::test::ClickByHand(text));
  ASSERT_TRUE(jex::test::PumpUntil([text] { return wxWindow::FindFocus() == text; }));
  ASSERT_TRUE(jex::test::KeyInto(text, XK_End));
  for (size_t n = 0; n < shown.size(); ++n) ASSERT_TRUE(jex::test::KeyInto(text, XK_BackSpace));
  for (unsigned long key : {XK_5, XK_5}) ASSERT_TRUE(jex::test::KeyInto(text, key));
  ASSERT_EQ(text->GetValue(), "55");
  bool left = false;
  const auto leaving = [&left](wxFocusEvent& event) {
    left = true;
    event.Skip();
  };
  text->Bind(wxEVT_KILL_FOCUS, leaving);
  dialog_->Close();
  ASSERT_TRUE(jex::test::PumpUntil([&] { return !dialog_->IsShown() && left; }));
  text->Unbind(wxEVT_KILL_FOCUS, leaving);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(dialog_->GetReturnCode(), wxID_CANCEL);
  // Leaving the field takes what it shows, which the unit holds.
  for (const auto& sent : pod.ReceivedValues("SetConfig")) EXPECT_EQ(sent.at(0).integer, 4000) << "a filter typed went out";
  EXPECT_EQ(text->GetValue().utf8_string(), shown);
}

// OK while the 5790 has not answered a reverse time taken (25), with
// another typed (26): the click on OK takes 26, and OK tells that the 5790
// is busy rather than start with the unit holding 25. Once it answered, the
// unit holds 26, and OK starts with it.
TEST_F(NewExperimentDialogTest, OkWhileThe5790HasNotAnsweredStartsOnlyWithWhatItsFieldsShowed) {
  ASSERT_NO_FATAL_FAILURE(ReadyForOk(12, 34));
  RotavexSettingsPanel* rotor = dialog_->GetDeprivationPanelForTesting();
  wxSpinCtrl* base = rotor->GetReverseBaseSpinForTesting();
  podsim::EmulatedPod& unit = *deprivation_.emulated;
  // Held is silent for as long as the test holds it, however slow the machine.
  dialog_->GetDeprivationUnit()->GetPacketEngine()->replyTimeout = 120000;
  jex::test::MessageBoxRecorder boxes;

  ASSERT_TRUE(jex::test::PumpUntil([&] { return jex::test::TextOf(base) == "12"; }));
  unit.Hold(true);
  ASSERT_TRUE(jex::test::ClickIntoText(base));
  for (unsigned long key : {XK_End, XK_BackSpace, XK_BackSpace, XK_2, XK_5, XK_Return})
    ASSERT_TRUE(jex::test::KeyInto(base, key));
  ASSERT_TRUE(unit.WaitForReceived("SetReverseParams", 1, std::chrono::seconds(60)));
  for (unsigned long key : {XK_End, XK_BackSpace, XK_6}) ASSERT_TRUE(jex::test::KeyInto(base, key));
  ASSERT_EQ(jex::test::TextOf(base), "26");
  ClickOk();
  jex::test::PumpEvents();
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].message, "The 5790 is still busy: press OK once it is done.");
  EXPECT_TRUE(dialog_->IsShown());
  EXPECT_EQ(dialog_->GetReturnCode(), 0);

  unit.Hold(false);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(deprivation_.deprivation->GetMotor().reverseBase, 26) << "what the field showed at OK";
  ClickOk();
  ASSERT_TRUE(Settled());
  EXPECT_EQ(boxes.shown().size(), 1u);
  ASSERT_NO_FATAL_FAILURE(ExpectStarted());
  EXPECT_EQ(deprivation_.deprivation->GetMotor().reverseBase, 26);
  EXPECT_EQ(deprivation_.deprivation->GetMotor().reverseMax, 34);
  EXPECT_EQ(jex::test::TextOf(base), "26");
}

// The 5790's weekly plan ("Set") and the LCD's firmware upload run on the
// page's sections, each on a worker of its own. OK while either has not
// reached the unit tells that the 5790 is busy, rather than start and let
// the unit go with the plan half sent (only the first day taken) or the LCD
// left in its boot loader; once the unit took it all, OK starts.
TEST_F(NewExperimentDialogTest, OkWaitsUntilTheWeeklyPlanAndTheLcdUploadReachedThe5790) {
  ASSERT_NO_FATAL_FAILURE(ReadyForOk(10, 10));
  RotavexSettingsPanel* panel = dialog_->GetDeprivationPanelForTesting();
  RotavexSetDayPanel* day = panel->GetDayPanelForTesting();
  day->dayPauseMs = 1;
  LcdFirmwareUpload& upload = panel->GetLcdPanelForTesting()->GetUpload();
  upload.bootModePauseMs = upload.eotPauseMs = 1;
  podsim::EmulatedPod& unit = *deprivation_.emulated;
  // Held is silent for as long as the test holds it, however slow the machine.
  dialog_->GetDeprivationUnit()->GetPacketEngine()->replyTimeout = 120000;
  jex::test::MessageBoxRecorder boxes;

  // Saturday, sent last, gets 8 and 9 A.M. by hand.
  ASSERT_TRUE(ClickInView(day->FindWindow(RotavexSetDayPanel::kPreviousId)));
  ASSERT_EQ(day->GetCurrentDay(), 6);
  for (int hour : {8, 9}) {
    ASSERT_TRUE(ClickInView(day->GetHourButtonForTesting(hour)));
    ASSERT_TRUE(jex::test::PumpUntil([&] { return panel->GetSchedule()[6][hour] != 0; }));
  }
  unit.Hold(true);
  ASSERT_TRUE(ClickInView(day->FindWindow(RotavexSetDayPanel::kSetId)));
  ASSERT_TRUE(unit.WaitForReceived("SetDaySchedule", 1, std::chrono::seconds(60)));
  ClickOk();
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].message, "The 5790 is still busy: press OK once it is done.");
  EXPECT_TRUE(dialog_->IsShown());
  EXPECT_EQ(dialog_->GetReturnCode(), 0);
  unit.Hold(false);
  ASSERT_TRUE(Settled());
  for (int d = 0; d < kScheduleDays; ++d) EXPECT_EQ(deprivation_.deprivation->GetDaySchedule(d), panel->GetSchedule()[d]) << d;
  EXPECT_NE(deprivation_.deprivation->GetDaySchedule(6)[9], 0);

  // The LCD's upload of a firmware of no records, its switch into the boot
  // loader not yet answered.
  const std::string firmware = dir_.File("lcd.pdb");
  jex::test::WriteFileBytes(firmware, std::string(78, '\0'));
  panel->GetLcdPanelForTesting()->GetFileControl()->SetValue(wxString::FromUTF8(firmware));
  ASSERT_TRUE(ClickInView(panel->GetLcdShadeForTesting()->GetHeaderBitmapForTesting()));
  ASSERT_TRUE(jex::test::PumpUntil([this] { return dialog_->GetClientSize() == dialog_->GetSizer()->GetMinSize(); }));
  unit.ClearReceived();
  unit.Hold(true);
  ASSERT_TRUE(ClickInView(panel->GetLcdPanelForTesting()->FindWindow(RVX_Amulet_LCD_Panel::kUploadId)));
  ASSERT_TRUE(unit.WaitForReceived("SetLCDMode", 1, std::chrono::seconds(60)));
  ClickOk();
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_EQ(boxes.shown()[1].message, "The 5790 is still busy: press OK once it is done.");
  EXPECT_EQ(dialog_->GetReturnCode(), 0);
  unit.Hold(false);
  ASSERT_TRUE(Settled());
  std::vector<int64_t> modes;
  for (const auto& sent : unit.ReceivedValues("SetLCDMode")) modes.push_back(sent.at(0).integer);
  EXPECT_EQ(modes, (std::vector<int64_t>{2, 0})) << "the LCD is left in its boot loader";

  ClickOk();
  ASSERT_TRUE(Settled());
  EXPECT_EQ(boxes.shown().size(), 2u);
  ASSERT_NO_FATAL_FAILURE(ExpectStarted());
}

// A reverse time the 5790 never answers (25 held, 44 typed): once the
// panel is done the field shows 25 again and the panel says the time was
// not taken; OK then starts with what the field shows, which the unit holds.
TEST_F(NewExperimentDialogTest, AReverseTimeThe5790NeverTakesShowsWhatItHoldsAndOkStartsWithThat) {
  ASSERT_NO_FATAL_FAILURE(ReadyForOk(25, 34));
  RotavexSettingsPanel* rotor = dialog_->GetDeprivationPanelForTesting();
  wxSpinCtrl* base = rotor->GetReverseBaseSpinForTesting();
  wxWindow* status = rotor->GetProcedures().GetStatusLine();
  podsim::EmulatedPod& unit = *deprivation_.emulated;
  jex::test::MessageBoxRecorder boxes;

  ASSERT_TRUE(jex::test::PumpUntil([&] { return jex::test::TextOf(base) == "25"; }));
  unit.RefuseNext("SetReverseParams", -1);
  ASSERT_TRUE(jex::test::ClickIntoText(base));
  for (unsigned long key : {XK_End, XK_BackSpace, XK_BackSpace, XK_4, XK_4, XK_Return})
    ASSERT_TRUE(jex::test::KeyInto(base, key));
  ASSERT_TRUE(unit.WaitForReceived("SetReverseParams", 1, std::chrono::seconds(60)));
  ASSERT_TRUE(Settled());
  // A repaint after it changes nothing.
  ASSERT_TRUE(jex::test::PumpUntil([&] { return !rotor->IsRefreshPendingForTesting(); }));
  jex::test::PumpEvents();
  EXPECT_EQ(jex::test::TextOf(base), "25");
  EXPECT_EQ(status->GetLabel().utf8_string(), "The 5790 did not take the reverse time: it keeps 25 s + 34 s.");
  EXPECT_TRUE(boxes.shown().empty());
  unit.RefuseNext("SetReverseParams", 0);

  ClickOk();
  ASSERT_TRUE(Settled());
  EXPECT_TRUE(boxes.shown().empty());
  ASSERT_NO_FATAL_FAILURE(ExpectStarted());
  EXPECT_EQ(jex::test::TextOf(base), "25");
  EXPECT_EQ(deprivation_.deprivation->GetMotor().reverseBase, 25);
  EXPECT_EQ(deprivation_.deprivation->GetMotor().reverseMax, 34);
}

// Reverse times beyond 30000, which the unit may hold (its times are 16
// bits): the fields show them as they are, Escape with nothing typed closes
// the dialog and sends nothing, and taking one field sends the other as the
// unit holds it.
TEST_F(NewExperimentDialogTest, ReverseTimesUpTo65535ShowAsHeldAndEscapeClosesWithNothingSent) {
  ASSERT_NO_FATAL_FAILURE(Show5790Holding(65535, 30001));
  RotavexSettingsPanel* rotor = dialog_->GetDeprivationPanelForTesting();
  wxSpinCtrl* base = rotor->GetReverseBaseSpinForTesting();
  wxSpinCtrl* random = rotor->GetReverseRandomSpinForTesting();
  podsim::EmulatedPod& unit = *deprivation_.emulated;
  struct Row {
    const char* name;
    wxSpinCtrl* spin;
  };
  for (const Row& row : {Row{"Reverse Time (s)", base}, Row{" + Random:", random}}) {
    SCOPED_TRACE(row.name);
    ShowAgain();
    dialog_->GetNotebookForTesting()->SetSelection(2);
    EXPECT_TRUE(jex::test::PumpUntil([&] { return jex::test::TextOf(base) == "65535"; }, 10000))
        << "shows " << jex::test::TextOf(base);
    EXPECT_TRUE(jex::test::PumpUntil([&] { return jex::test::TextOf(random) == "30001"; }, 10000))
        << "shows " << jex::test::TextOf(random);
    ASSERT_TRUE(jex::test::ClickIntoText(row.spin));
    ASSERT_TRUE(jex::test::PressKey(XK_Escape));
    const bool closed = jex::test::PumpUntil([&] { return !dialog_->IsShown(); }, 10000);
    EXPECT_TRUE(closed) << "Escape was used up";
    // Cancel still closes it.
    if (!closed) {
      ASSERT_TRUE(jex::test::ClickByHand(CancelButton()));
    }
    ASSERT_TRUE(jex::test::PumpUntil([&] { return !dialog_->IsShown(); }));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(dialog_->GetReturnCode(), wxID_CANCEL);
    EXPECT_EQ(unit.CountReceived("SetReverseParams"), 0);
  }

  ShowAgain();
  dialog_->GetNotebookForTesting()->SetSelection(2);
  ASSERT_TRUE(jex::test::ClickIntoText(random));
  for (unsigned long key :
       {XK_End, XK_BackSpace, XK_BackSpace, XK_BackSpace, XK_BackSpace, XK_BackSpace, XK_4, XK_0, XK_Return})
    ASSERT_TRUE(jex::test::KeyInto(random, key));
  ASSERT_TRUE(Settled());
  const auto sent = unit.ReceivedValues("SetReverseParams");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].at(0).integer, 65535);
  EXPECT_EQ(sent[0].at(1).integer, 40);
  EXPECT_EQ(jex::test::TextOf(base), "65535");
}

TEST_F(NewExperimentDialogTest, VideoCaptureBoxAndTheRecordingFollowingTheExperimentFile) {
  wxVideoCaptureSettingsPanel* video = dialog_->GetVideoPanelForTesting();
  SetChecked(dialog_->GetVideoCaptureBoxForTesting(), true);
  EXPECT_TRUE(dialog_->IsVideoCaptureOn());
  EXPECT_TRUE(video->IsEnabled());
  EXPECT_FALSE(video->GetNameTextForTesting()->IsShown());
  EXPECT_FALSE(video->GetCommentTextForTesting()->IsShown());

  // Typed or chosen, the experiment's name names the recording.
  Edf()->GetFileControl()->GetTextCtrl()->SetValue(wxString::FromUTF8(dir_.File("mouse7.edf")));
  EXPECT_NE(dialog_->GetVideoSettings().fileName.find("mouse7"), std::string::npos)
      << dialog_->GetVideoSettings().fileName;

  dialog_->GetNotebookForTesting()->SetSelection(3);
  ExpectScreenshot(dialog_, "new_experiment_dialog_video");
  SetChecked(dialog_->GetVideoCaptureBoxForTesting(), false);
  EXPECT_FALSE(dialog_->IsVideoCaptureOn());
  EXPECT_FALSE(video->IsEnabled());
}

}  // namespace
