#include "app/gui/PlaybackDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/io/gui/FTDI_USB_ConnectionList.h"
#include "core/widgets/FilePickers.h"
#include "core/widgets/WidgetEvents.h"
#include "devices/PodKinds.h"
#include "devices/gui/PodSelectUSBPanel.h"
#include "platform/modal/ModalSeam.h"
#include "units/Rotavex.h"

PlaybackDialog::PlaybackDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                               const wxSize& size, long style, const wxString& name)
    : wxDialog(parent, id, title, pos, size, style, name) {
  dataFile_ = new wxFileTextCtrl(this, kDataFileId, "Select Data File", wxEmptyString, wxEmptyString, "*.edf",
                                 wxFD_OPEN, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "wxFileTextCtrl");
  useVideo_ =
      new wxCheckBox(this, kUseVideoId, "Use Video", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "check");
  videoFile_ = new wxFileTextCtrl(this, kVideoFileId, "Select Video File", wxEmptyString, wxEmptyString, "*.*",
                                  wxFD_OPEN, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "wxFileTextCtrl");
  ok_ = new wxButton(this, wxID_OK, "OK");
  cancel_ = new wxButton(this, wxID_CANCEL, "Cancel");
  pods_ =
      new PodSelectUSBPanel(this, kPodPanelId, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "PodSelectUSBPanel");
  using jex::widgets::BindFrom;
  BindFrom(this, wxEVT_CHECKBOX, useVideo_, [this](wxCommandEvent&) { SetUseVideo(useVideo_->GetValue()); });
  BindFrom(this, wxEVT_BUTTON, ok_, [this](wxCommandEvent&) { OnButton(wxID_OK); });
  BindFrom(this, wxEVT_BUTTON, cancel_, [this](wxCommandEvent&) { OnButton(wxID_CANCEL); });
  BindFrom(this, wxEVT_COMMAND_VALUE_CHANGED, pods_, [this](wxCommandEvent&) { OnPodChosen(); });

  // Room for a typical path without scrolling through it.
  for (wxFileTextCtrl* path : {dataFile_, videoFile_}) {
    wxTextCtrl* text = path->GetTextCtrl();
    text->SetMinSize(wxSize(text->GetSizeFromTextSize(72 * text->GetCharWidth()).x, -1));
  }

  auto* grid = new wxFlexGridSizer(2, 3, 3);
  grid->AddGrowableCol(1);
  grid->Add(new wxStaticText(this, wxID_ANY, "Data File:"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(dataFile_, 1, wxEXPAND);
  grid->Add(useVideo_, 0, wxALIGN_CENTER_VERTICAL);
  grid->AddStretchSpacer();
  grid->Add(new wxStaticText(this, wxID_ANY, "Video File:"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(videoFile_, 1, wxEXPAND);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(ok_, 0, wxALL, 5);
  buttons->Add(cancel_, 0, wxALL, 5);

  auto* main = new wxBoxSizer(wxVERTICAL);
  main->Add(grid, 0, wxEXPAND | wxALL, 5);
  main->Add(new wxStaticText(this, wxID_ANY, "Selelct Razoz Ivi Unit"), 0, wxLEFT | wxRIGHT | wxTOP, 5);
  main->Add(pods_, 1, wxEXPAND | wxALL, 5);
  main->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
  videoFile_->Disable();
  // Tab reads the dialog from the top, its own buttons last.
  pods_->MoveBeforeInTabOrder(ok_);
  SetSizer(main);
  // Fitted, and never smaller than its contents: the size set now does not
  // yet know the window manager's frame, which takes its height from it
  // once shown (the unit's buttons at the bottom were squeezed to slivers).
  main->SetSizeHints(this);
}

void PlaybackDialog::PrepareToShow() {
  FTDI_USB_ConnectionList* list = pods_->GetList();
  list->RefreshList("*");
  // The list shows picked exactly the unit the dialog holds.
  if (!pods_->GetDevice() && !pods_->IsBusy()) list->SetSelection(wxNOT_FOUND);
}

wxString PlaybackDialog::GetDataFileName() const { return dataFile_->GetValue(); }
bool PlaybackDialog::UseVideo() const { return useVideo_->GetValue(); }
wxString PlaybackDialog::GetVideoFileName() const { return videoFile_->GetValue(); }

Rotavex* PlaybackDialog::GetDevice() const { return dynamic_cast<Rotavex*>(pods_->GetDevice()); }

PodDevicePtr<Rotavex> PlaybackDialog::ReleaseDevice() {
  if (!GetDevice()) {  // nothing, or (never kept) a pod of another kind
    DisconnectDevice();
    return nullptr;
  }
  return StaticPodCast<Rotavex>(pods_->ReleaseDevice());
}

void PlaybackDialog::DisconnectDevice() { pods_->Disconnect(); }

void PlaybackDialog::SetUseVideo(bool use) {
  useVideo_->SetValue(use);
  videoFile_->Enable(use);
}

void PlaybackDialog::OnButton(int code) {
  // OK with a pod still being identified would go on without it.
  if (code == wxID_OK && pods_->IsBusy()) {
    jex::modal::MessageBox("The pod is still being identified: press OK once it is done.", "Message",
                           wxOK | wxCENTRE, this);
    return;
  }
  // The playback takes the unit, and would drop a setting still on its way;
  // Cancel lets the unit go, and would cut it short as well.
  if (pods_->IsDevicePanelBusy()) {
    jex::modal::MessageBox(wxString::Format("The 5790 is still busy: press %s once it is done.",
                                            code == wxID_OK ? "OK" : "Cancel"),
                           "Message", wxOK | wxCENTRE, this);
    return;
  }
  Finish(code);
}

void PlaybackDialog::Finish(int code) {
  if (code != wxID_OK) DisconnectDevice();
  SetReturnCode(code);  // also when it is not shown modally
  EndDialog(code);
}

void PlaybackDialog::OnPodChosen() {
  PodDevice* pod = pods_->GetDevice();
  if (!pod || GetDevice()) return;
  const PodKindDescriptor* kind = FindPodKind(pod->GetKnownDeviceType());
  const wxString what =
      kind ? wxString(kind->name) : wxString::Format("%s (type %d)", pod->GetName(), pod->GetKnownDeviceType());
  DisconnectDevice();
  jex::modal::MessageBox(
      wxString::Format("The pod chosen is a %s, not a 5790 deprivation unit: playback drives only a 5790.", what),
      "Message", wxOK | wxCENTRE, this);
}
