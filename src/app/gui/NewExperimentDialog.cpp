#include "app/gui/NewExperimentDialog.h"

#include <algorithm>
#include <functional>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/filefn.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include "app/engine/EpochSettings.h"
#include "app/gui/ExperimentFileCheck.h"
#include "app/gui/UnitSlot.h"
#include "core/io/gui/FTDI_USB_ConnectionList.h"
#include "core/pod/gui/PodBootloadDialog.h"
#include "core/widgets/FilePickers.h"
#include "core/widgets/FloatSpinCtrl.h"
#include "core/widgets/LabelBox.h"
#include "core/widgets/PageWheel.h"
#include "core/widgets/ScrolledPage.h"
#include "core/widgets/WidgetEvents.h"
#include "platform/modal/ModalSeam.h"
#include "storage/edf/gui/EDFSettingsPanel.h"
#include "units/Rotavex.h"
#include "units/Tamsel1740.h"
#include "units/gui/RotavexSettingsPanel.h"
#include "units/gui/Tamsel_1740_SettingsPanel.h"
#include "video/gui/VideoCaptureSettingsPanel.h"

namespace {

// A pod that is not there costs the user this long per pick.
constexpr int kAskReplyMs = 500;
constexpr int kAskRetries = 2;
// The deprivation unit's settings are tall: the page shows this much of them.
constexpr int kDeprivationPageHeight = 560;

void Tell(wxWindow* parent, const wxString& message) {
  jex::modal::MessageBox(message, "Message", wxOK | wxCENTRE, parent);
}

}  // namespace

NewExperimentDialog::NewExperimentDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                         const wxSize& size, long style, const wxString& name)
    : wxDialog(parent, id, title, pos, size, style, name) {
  identifier.replyTimeoutMs = kAskReplyMs;
  identifier.retries = kAskRetries;
  MakeSlots();

  auto* main = new wxBoxSizer(wxVERTICAL);
  notebook_ = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "notebook");
  wxWindow* experiment = BuildExperimentPage();
  wxWindow* acquisition = BuildAcquisitionPage();
  wxWindow* deprivation = BuildDeprivationPage();
  wxWindow* video = BuildVideoPage();
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  ok_ = new wxButton(this, wxID_OK, "OK");
  cancel_ = new wxButton(this, wxID_CANCEL, "Cancel");
  buttons->Add(ok_, 0, wxALL, 5);
  buttons->Add(cancel_, 0, wxALL, 5);
  notebook_->AddPage(experiment, "Experiment Information");
  notebook_->AddPage(acquisition, "5730 Data Acquisition");
  notebook_->AddPage(deprivation, "5790 Razoz Ivirivation");
  notebook_->AddPage(video, "Video Capture");
  main->Add(notebook_, 1, wxEXPAND | wxALL, 5);
  main->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
  SetSizer(main);

  bootDialog_ = new PodBootloadDialog(this, wxID_ANY, "Bootload Pod Device", wxDefaultPosition, wxDefaultSize,
                                      wxDEFAULT_DIALOG_STYLE, "PodBootloadDialog");
  BindControls();

  // Its contents' size, but never larger than the screen (the unit pages scroll).
  FitToContents(false);
}

NewExperimentDialog::~NewExperimentDialog() {
  video_->SetPreview(false);
  DisconnectYokeUnit();
  DisconnectDeprivationUnit();
  DisconnectAcquisitionUnit();
}

void NewExperimentDialog::MakeSlots() {
  acquisition_ = std::make_unique<UnitSlot>(UnitSlot::Kind{"5730 acquisition unit", Tamsel1740::kDeviceType}, identifier);
  deprivation_ = std::make_unique<UnitSlot>(UnitSlot::Kind{"5790 deprivation unit", Rotavex::kDeviceType}, identifier);
  yoke_ = std::make_unique<UnitSlot>(UnitSlot::Kind{"5790 yoke unit", Rotavex::kDeviceType}, identifier);

  acquisition_->onAttached = [this](PodDevice* unit) { acquisitionPanel_->SetDevice(static_cast<Tamsel1740*>(unit)); };
  acquisition_->onReleasing = [this](PodDevice*) {
    // Settings still on their way to the unit are dropped with it.
    acquisitionPanel_->SetDevice(nullptr);
    confirming_ = false;
  };
  deprivation_->onAttached = [this](PodDevice* unit) {
    deprivationPanel_->SetDevice(static_cast<Rotavex*>(unit));
    deprivationPanel_->Enable();
    LendYoke();
  };
  deprivation_->onReleasing = [this](PodDevice*) {
    deprivationPanel_->SetDevice(nullptr);
    deprivationPanel_->Disable();
  };
  yoke_->onAttached = [this](PodDevice*) { LendYoke(); };
  yoke_->onReleasing = [this](PodDevice*) {
    if (Rotavex* unit = GetDeprivationUnit()) unit->SetYokedUnit(nullptr, false);
  };
  // A label naming a new device may need more room.
  for (UnitSlot* slot : {acquisition_.get(), deprivation_.get(), yoke_.get()}) slot->onPicked = [this] { FitToContents(); };
}

void NewExperimentDialog::CancelIdentifications() {
  for (UnitSlot* slot : {acquisition_.get(), deprivation_.get(), yoke_.get()}) slot->CancelIdentification();
}

wxWindow* NewExperimentDialog::BuildExperimentPage() {
  auto* page = new wxPanel(notebook_, wxID_ANY);
  auto* box = MakeLabelBoxSizer(wxVERTICAL, page, "Experiment Information");
  edf_ = new EDFSettingsPanel(box->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                              "EDFSettingsPanel");
  box->Add(edf_, 0, wxEXPAND | wxALL, 5);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(box, 0, wxEXPAND | wxALL, 5);
  page->SetSizer(sizer);

  wxFileTextCtrl* file = edf_->GetFileControl();
  file->GetTextCtrl()->Bind(wxEVT_TEXT, &NewExperimentDialog::OnExperimentFileChanged, this);
  file->Bind(wxEVT_COMMAND_VALUE_CHANGED, &NewExperimentDialog::OnExperimentFileChanged, this);
  return page;
}

wxWindow* NewExperimentDialog::BuildAcquisitionPage() {
  auto* page = new wxPanel(notebook_, wxID_ANY);
  auto* outer = MakeLabelBoxSizer(wxVERTICAL, page, "5730 - Acquistion Settings");
  wxStaticBox* box = outer->GetStaticBox();
  acquisition_->CreateControls(
      box, {kAcquisitionListId, kAcquisitionDisconnectId, kAcquisitionUploadId, kAcquisitionRefreshId});

  auto* settings = MakeLabelBoxSizer(wxVERTICAL, box, "Settings");
  acquisitionPanel_ = new Tamsel_1740_SettingsPanel(settings->GetStaticBox(), wxID_ANY, wxDefaultPosition,
                                                    wxDefaultSize, wxTAB_TRAVERSAL, "Tamsel_1740_SettingsPanel");
  settings->Add(acquisitionPanel_, 1, wxEXPAND | wxALL, 2);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(acquisition_->GetConnectionBox(), 0, wxEXPAND | wxALL, 3);
  row->Add(settings, 1, wxEXPAND | wxALL, 3);
  outer->Add(acquisition_->GetTopRow(), 0, wxEXPAND);
  outer->Add(row, 1, wxEXPAND);

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(outer, 1, wxEXPAND | wxALL, 5);
  page->SetSizer(sizer);
  return page;
}

wxWindow* NewExperimentDialog::BuildDeprivationPage() {
  // A click on the unit's settings never scrolls the page under the pointer.
  auto* page = new jex::widgets::ScrolledPage(notebook_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                              wxHSCROLL | wxVSCROLL | wxTAB_TRAVERSAL, "scrolledWindow");
  auto* outer = MakeLabelBoxSizer(wxVERTICAL, page, "5790 - Razoz Ivirivation");
  wxStaticBox* box = outer->GetStaticBox();
  deprivation_->CreateControls(
      box, {kDeprivationListId, kDeprivationDisconnectId, kDeprivationUploadId, kDeprivationRefreshId});

  auto* settings = MakeLabelBoxSizer(wxVERTICAL, box, "Settings");
  deprivationPanel_ = new RotavexSettingsPanel(settings->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                               wxTAB_TRAVERSAL, "RotavexSettingsPanel");
  deprivationPanel_->Disable();
  settings->Add(deprivationPanel_, 1, wxEXPAND | wxALL, 2);

  auto* yokeColumn = new wxBoxSizer(wxVERTICAL);
  useYoke_ =
      new wxCheckBox(box, kUseYokeId, "Use Yoke", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "check");
  yokeColumn->Add(useYoke_, 0, wxALL, 3);
  yokeColumn->Add(BuildYokePanel(box), 1, wxEXPAND);

  // The unit's settings are taller than the page's view: the list, its
  // buttons and the yoke stay at their own height at the top, in view.
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(deprivation_->GetConnectionBox(), 0, wxALL, 3);
  row->Add(settings, 1, wxEXPAND | wxALL, 3);
  row->Add(yokeColumn, 0, wxALL, 3);
  outer->Add(deprivation_->GetTopRow(), 0, wxEXPAND);
  outer->Add(row, 1, wxEXPAND);

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(outer, 1, wxEXPAND | wxALL, 5);
  page->SetSizer(sizer);
  page->SetScrollRate(10, 10);
  // The wheel scrolls the page wherever the pointer is over it.
  jex::widgets::ScrollPageWithWheel(page);
  deprivationPage_ = page;
  SizeDeprivationPage();
  return page;
}

wxWindow* NewExperimentDialog::BuildYokePanel(wxWindow* parent) {
  yokePanel_ = new wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxHSCROLL | wxVSCROLL | wxTAB_TRAVERSAL, "scrolledWindow");
  auto* box = MakeLabelBoxSizer(wxVERTICAL, yokePanel_, "Yoke Selection");
  yoke_->CreateControls(box->GetStaticBox(), {kYokeListId, kYokeDisconnectId, -1, kYokeRefreshId});
  box->Add(yoke_->GetTopRow(), 0, wxEXPAND);
  box->Add(yoke_->GetConnectionBox(), 1, wxEXPAND | wxALL, 3);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(box, 1, wxEXPAND);
  yokePanel_->SetSizer(sizer);
  yokePanel_->SetScrollRate(10, 10);
  yokePanel_->Disable();
  return yokePanel_;
}

void NewExperimentDialog::SizeDeprivationPage() {
  // The yoke panel is never cut off beside the settings, whatever its label says.
  yokePanel_->SetMinSize(yokePanel_->GetSizer()->GetMinSize());
  // The page's whole width shows; what is taller than the other pages scrolls.
  const wxSize content = deprivationPage_->GetSizer()->GetMinSize();
  deprivationPage_->SetMinSize(wxSize(content.x + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, deprivationPage_),
                                      std::min(content.y, kDeprivationPageHeight)));
  deprivationPage_->FitInside();
  notebook_->InvalidateBestSize();
}

void NewExperimentDialog::FitToContents(bool growOnly) {
  SizeDeprivationPage();
  // The pages' size, up to the screen's. While it is shown it only grows,
  // so that nothing jumps under the user's pointer; each showing starts
  // from the pages' size again, so that no showing inherits the last one's.
  wxSize wanted = GetSizer()->GetMinSize() + wxSize(20, 30);
  const int display = wxDisplay::GetFromWindow(this);
  wanted.DecTo(wxDisplay(static_cast<unsigned>(std::max(display, 0))).GetClientArea().GetSize());
  if (growOnly) wanted.IncTo(GetSize());
  if (wanted != GetSize()) SetSize(wanted);
  Layout();
}

wxWindow* NewExperimentDialog::BuildVideoPage() {
  auto* page = new wxPanel(notebook_, wxID_ANY);
  auto* box = MakeLabelBoxSizer(wxVERTICAL, page, "Video");
  videoCapture_ = new wxCheckBox(box->GetStaticBox(), kVideoCaptureId, "Do Video Capture?", wxDefaultPosition,
                                 wxDefaultSize, 0, wxDefaultValidator, "check");
  video_ = new wxVideoCaptureSettingsPanel(box->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                           wxTAB_TRAVERSAL, "wxVideoCaptureSettingsPanel");
  video_->ShowSettingControls(false);
  video_->Disable();
  video_->SetExperimentFile(edf_->GetFileName());
  box->Add(videoCapture_, 0, wxALL, 3);
  box->Add(video_, 1, wxEXPAND | wxALL, 3);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(box, 1, wxEXPAND | wxALL, 5);
  page->SetSizer(sizer);
  return page;
}

// Each control's events, taken here once the control's own handlers have
// run; the panels inside the dialog use the same small ids for their
// controls, and their events never reach these.
void NewExperimentDialog::BindControls() {
  const auto on = [this](wxWindow* control, const wxEventTypeTag<wxCommandEvent>& type, std::function<void()> action) {
    if (control) jex::widgets::BindFrom(this, type, control, [action](wxCommandEvent&) { action(); });
  };
  on(videoCapture_, wxEVT_CHECKBOX, [this] { SetVideoCapture(videoCapture_->GetValue()); });
  on(acquisition_->GetList(), wxEVT_LISTBOX, [this] { ConnectAcquisitionUnit(); });
  on(acquisition_->GetDisconnectButton(), wxEVT_BUTTON, [this] { DisconnectAcquisitionUnit(); });
  on(acquisition_->GetUploadButton(), wxEVT_BUTTON, [this] { UploadFirmware(acquisition_->GetUnit()); });
  on(acquisition_->GetRefreshButton(), wxEVT_BUTTON, [this] { acquisition_->Refresh(); });
  on(deprivation_->GetList(), wxEVT_LISTBOX, [this] { ConnectDeprivationUnit(); });
  on(deprivation_->GetDisconnectButton(), wxEVT_BUTTON, [this] { DisconnectDeprivationUnit(); });
  on(deprivation_->GetUploadButton(), wxEVT_BUTTON, [this] { UploadFirmware(deprivation_->GetUnit()); });
  on(deprivation_->GetRefreshButton(), wxEVT_BUTTON, [this] { deprivation_->Refresh(); });
  on(yoke_->GetList(), wxEVT_LISTBOX, [this] { ConnectYokeUnit(); });
  on(yoke_->GetDisconnectButton(), wxEVT_BUTTON, [this] { DisconnectYokeUnit(); });
  on(yoke_->GetRefreshButton(), wxEVT_BUTTON, [this] { yoke_->Refresh(); });
  on(useYoke_, wxEVT_CHECKBOX, [this] { SetUseYoke(useYoke_->GetValue()); });
  on(ok_, wxEVT_BUTTON, [this] { Confirm(); });
  on(cancel_, wxEVT_BUTTON, [this] { Cancel(); });
}

void NewExperimentDialog::ConnectAcquisitionUnit() { acquisition_->Connect({deprivation_.get(), yoke_.get()}); }

void NewExperimentDialog::DisconnectAcquisitionUnit() { acquisition_->Release(); }

void NewExperimentDialog::ConnectDeprivationUnit() { deprivation_->Connect({acquisition_.get(), yoke_.get()}); }

void NewExperimentDialog::DisconnectDeprivationUnit() { deprivation_->Release(); }

void NewExperimentDialog::ConnectYokeUnit() { yoke_->Connect({acquisition_.get(), deprivation_.get()}); }

void NewExperimentDialog::DisconnectYokeUnit() { yoke_->Release(); }

void NewExperimentDialog::LendYoke() {
  Rotavex* unit = GetDeprivationUnit();
  Rotavex* yoke = GetYokeUnit();
  if (!unit || !yoke) return;
  if (!unit->SetYokedUnit(yoke, false))
    Tell(this, "The yoke unit already follows another 5790 and cannot be yoked to this one.");
}

void NewExperimentDialog::SetUseYoke(bool use) {
  useYoke_->SetValue(use);
  yokePanel_->Enable(use);
  if (!use) DisconnectYokeUnit();
}

void NewExperimentDialog::PrepareToShow() {
  for (UnitSlot* slot : {acquisition_.get(), deprivation_.get(), yoke_.get()}) slot->Refresh();
  SetVideoCapture(videoCapture_->GetValue());
  FitToContents(false);
}

void NewExperimentDialog::SetVideoCapture(bool on) {
  videoCapture_->SetValue(on);
  video_->Enable(on);
  video_->SetPreview(on);
}

void NewExperimentDialog::UploadFirmware(PodDevice* unit) {
  if (unit) bootDialog_->ShowModalFor(unit);
}

void NewExperimentDialog::OnExperimentFileChanged(wxCommandEvent& event) {
  video_->SetExperimentFile(edf_->GetFileName());
  event.Skip();
}

bool NewExperimentDialog::RefuseWhileIdentifying() {
  for (const UnitSlot* slot : {acquisition_.get(), deprivation_.get(), yoke_.get()}) {
    if (slot->IsIdentifying()) {
      Tell(this, "The " + slot->GetRole() + " is still being identified: press OK once it is done.");
      return true;
    }
  }
  return false;
}

bool NewExperimentDialog::RefuseWhileBusy(const PodControlPanel& panel, const wxString& unit) {
  if (!panel.IsBusy()) return false;
  Tell(this, "The " + unit + " is still busy: press OK once it is done.");
  return true;
}

void NewExperimentDialog::Confirm() {
  // The same OK pressed twice (a double click, a press while its question
  // is open) starts one experiment, and tells nothing: the panel is busy
  // with this OK's own settings.
  if (confirming_) return;
  // The experiment starts with the units the user picked, not those before.
  if (RefuseWhileIdentifying()) return;
  Tamsel1740* unit = GetAcquisitionUnit();
  if (!unit) {
    Tell(this, "Need to select an 5730");
    return;
  }
  // The controls show what the unit holds only once it has been read, and
  // the 5790 holds what they show only once what they sent is answered (the
  // experiment takes it, and would drop what is still queued).
  if (RefuseWhileBusy(*acquisitionPanel_, "5730") || RefuseWhileBusy(*deprivationPanel_, "5790")) return;
  const wxString path = edf_->GetFileName();
  wxString problem;
  double epoch = 0.0;
  if (!CheckExperimentFilePath(path, &problem) || !edf_->GetEpochLength(&epoch, &problem)) {
    Tell(this, problem);
    return;
  }
  // The unit takes the settings on the panel's worker; the window goes on
  // meanwhile. Cancel or a new unit drops the answer.
  const auto taken = [this, path, epoch](bool applied, const wxString& error) {
    if (applied)
      FinishConfirm(path, epoch);
    else
      Tell(this, error);
    // Ended or refused: the next OK is a new one.
    confirming_ = false;
  };
  confirming_ = true;
  if (!acquisitionPanel_->ApplySettings(taken, &problem)) {
    confirming_ = false;
    Tell(this, problem);
  }
}

void NewExperimentDialog::FinishConfirm(const wxString& path, double epoch) {
  Tamsel1740* unit = GetAcquisitionUnit();
  if (!unit) return;
  // A unit picked, or a 5790 setting taken, while the 5730 took its
  // settings counts as much as one before OK.
  if (RefuseWhileIdentifying() || RefuseWhileBusy(*deprivationPanel_, "5790")) return;
  std::string refusal;
  wxString problem;
  if (!ValidateEpochSettings(epoch, unit->GetKeptConfiguration().dataRate, &refusal)) {
    Tell(this, wxString::FromUTF8(refusal));
    return;
  }
  // Looked at again: a recording may have started on the file meanwhile.
  if (!CheckExperimentFilePath(path, &problem)) {
    Tell(this, problem);
    return;
  }
  if (!jex::modal::AskToReplaceFile(path, this)) return;
  if (!MakeExperimentFile(path, &problem)) {
    Tell(this, problem);
    return;
  }
  video_->SetExperimentFile(path);
  video_->SetPreview(false);
  SetReturnCode(wxID_OK);  // also when it is not shown modally
  EndDialog(wxID_OK);
}

void NewExperimentDialog::Cancel() {
  // What is typed and not taken goes with the dialog (Escape, its close
  // box): hiding the field with the focus would take it. A click on Cancel
  // took it already, as any click elsewhere does.
  deprivationPanel_->DropTypedReverseTimes();
  if (wxWindow* focus = FindFocus(); focus && wxGetTopLevelParent(focus) == this)
    if (auto* decimal = dynamic_cast<wxFloatSpinCtrl*>(focus->GetParent()); decimal && decimal->IsBeingEdited())
      decimal->UpdateText();
  // Settings still on their way to the unit end the dialog no more.
  acquisitionPanel_->GetProcedures().Cancel();
  confirming_ = false;
  // A unit still being identified arrives no more.
  CancelIdentifications();
  video_->SetPreview(false);
  SetReturnCode(wxID_CANCEL);
  EndDialog(wxID_CANCEL);
}

PodDevicePtr<Tamsel1740> NewExperimentDialog::TakeAcquisitionUnit() {
  // OK sent the settings and the unit took them.
  if (!GetAcquisitionUnit()) return nullptr;
  acquisitionPanel_->SetDevice(nullptr);
  return StaticPodCast<Tamsel1740>(acquisition_->TakeUnit());
}

PodDevicePtr<Rotavex> NewExperimentDialog::TakeDeprivationUnit() {
  if (!GetDeprivationUnit()) return nullptr;
  deprivationPanel_->SetDevice(nullptr);
  deprivationPanel_->Disable();
  return StaticPodCast<Rotavex>(deprivation_->TakeUnit());
}

bool NewExperimentDialog::ApplyToEDFFile(EDFFile& file, bool create, wxString* error) {
  return edf_->ApplyToFile(file, create, error);
}

bool NewExperimentDialog::IsVideoCaptureOn() const { return videoCapture_->GetValue(); }

VideoCaptureSettings NewExperimentDialog::GetVideoSettings() const { return video_->GetSettings(); }

// The slots build only these classes, so the casts hold.
Tamsel1740* NewExperimentDialog::GetAcquisitionUnit() const {
  return static_cast<Tamsel1740*>(acquisition_->GetUnit());
}
Rotavex* NewExperimentDialog::GetDeprivationUnit() const { return static_cast<Rotavex*>(deprivation_->GetUnit()); }
Rotavex* NewExperimentDialog::GetYokeUnit() const { return static_cast<Rotavex*>(yoke_->GetUnit()); }
