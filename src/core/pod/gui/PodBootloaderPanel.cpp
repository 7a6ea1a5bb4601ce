/*
 * Builds a file picker, an "Upload" button, a progress gauge and a status line. Upload checks that
 * a device is set and that the file exists, then starts the boot-load on the device and returns. A
 * timer that runs only while a device is set then reads the loader's progress and status into the
 * gauge and the text on each tick.
 */
#include "core/pod/gui/PodBootloaderPanel.h"

#include <algorithm>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "core/pod/PodBootloader.h"
#include "core/pod/PodDevice.h"
#include "core/widgets/FilePickers.h"
#include "core/widgets/WidgetEvents.h"
#include "platform/modal/ModalSeam.h"

namespace {

// The loader's status; "Failure" for a device without a boot-loader thread.
int LoaderStatus(PodDevice* device) {
  // The device must not be null here; only its boot-loader thread may be missing, and then
  // kFailure is reported instead.
  PodBootloaderThread* thread = device->GetBootloader();
  return thread ? thread->GetLoader().GetStatus() : PodBootloader::kFailure;
}

}  // namespace

PodBootloaderPanel::PodBootloaderPanel(wxWindow* parent, const wxString& name, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, wxID_ANY, pos, size, wxTAB_TRAVERSAL, name), timer_(this, kTimerId) {
  Bind(wxEVT_TIMER, &PodBootloaderPanel::OnTimer, this, kTimerId);
  CreateControls();
}

// Stopped first, so no tick reaches ShowLoaderState while the panel is being destroyed.
PodBootloaderPanel::~PodBootloaderPanel() { timer_.Stop(); }

void PodBootloaderPanel::CreateControls() {
  gauge_ = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL | wxGA_SMOOTH,
                       wxDefaultValidator, "gauge");
  status_ = new wxStaticText(this, wxID_ANY, "Unknown", wxDefaultPosition, wxDefaultSize, 0, "staticText");
  upload_ =
      new wxButton(this, kUploadButtonId, "Upload", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
  jex::widgets::BindFrom(this, wxEVT_BUTTON, upload_, [this](wxCommandEvent&) { Upload(); });
  file_ = new wxFileBrowserCtrl(this, "Open File", wxEmptyString, wxEmptyString, "*", wxDefaultPosition, wxDefaultSize,
                                0, "wxFileBrowserCtrl");
  upload_->MoveAfterInTabOrder(file_);  // Tab goes as the row reads: the file, then "Upload"

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(file_, 1, wxEXPAND | wxALL, 1);
  row->Add(upload_, 0, wxALL, 1);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(row, 0, wxEXPAND | wxALL, 1);
  column->Add(gauge_, 0, wxEXPAND | wxALL, 1);
  column->Add(status_, 0, wxEXPAND | wxALL, 1);
  SetSizer(column);
}

void PodBootloaderPanel::SetDevice(PodDevice* device) {
  device_ = device;
  // Starting a running timer restarts it, so a pollIntervalMs changed meanwhile takes effect at
  // the next SetDevice with a device.
  if (device_)
    timer_.Start(pollIntervalMs);
  else
    timer_.Stop();
}

void PodBootloaderPanel::Upload() {
  if (!device_) {
    jex::modal::MessageBox("Pod Not Found", "Message", wxOK | wxCENTRE, this);
    return;
  }
  const wxString path = file_->GetValue();
  if (!wxFileName::FileExists(path)) {
    jex::modal::MessageBox("Error:  Invalid File", "Message", wxOK | wxCENTRE, this);
    return;
  }
  // Reset before the start, so an earlier upload's percent is not shown until the first tick
  // arrives.
  gauge_->SetValue(0);
  status_->SetLabel(PodBootloader::GetStatusText(LoaderStatus(device_)));
  device_->StartBootload(path.utf8_string(), false);
}

void PodBootloaderPanel::OnTimer(wxTimerEvent&) { ShowLoaderState(); }

void PodBootloaderPanel::ShowLoaderState() {
  if (!device_) return;
  PodBootloaderThread* thread = device_->GetBootloader();
  const int percent = thread ? static_cast<int>(thread->GetLoader().GetProgress()) : 0;
  // The gauge's range is 100: a reported 120 shows as 100, and a negative value shows as 0.
  gauge_->SetValue(std::clamp(percent, 0, 100));
  const int status = LoaderStatus(device_);
  // Only a NACK with a thread has an error code and line to show; every other status shows its
  // text, and with no thread the percent is 0 and the status is kFailure.
  if (status == PodBootloader::kNackResponse && thread) {
    const PodBootloader& loader = thread->GetLoader();
    status_->SetLabel(wxString::Format("Uploaded %d%%: Error: %s on line %d", percent,
                                       PodBootloader::GetErrorText(loader.GetErrorCode()), loader.GetErrorLine()));
  } else {
    status_->SetLabel(wxString::Format("Uploaded %d%%: Status: %s", percent, PodBootloader::GetStatusText(status)));
  }
}
