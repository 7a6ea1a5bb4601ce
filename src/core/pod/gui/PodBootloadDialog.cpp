/*
 * Builds the dialog around one boot-loader panel and gives the panel a device only while the
 * dialog is shown modally, so the panel's poll timer runs just then.
 */
#include "core/pod/gui/PodBootloadDialog.h"

#include "core/pod/gui/PodBootloaderPanel.h"
#include "platform/modal/ModalSeam.h"

PodBootloadDialog::PodBootloadDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                     const wxSize& size, long style, const wxString& name)
    : GenericDialog(parent, id, title, pos, size, style, name) {
  panel_ = new PodBootloaderPanel(this, "PodBootloaderPanel");
  SetPanel(panel_);
  AddButton(wxID_OK, "Done");
}

PodBootloadDialog::~PodBootloadDialog() { panel_->SetDevice(nullptr); }

void PodBootloadDialog::SetDevice(PodDevice* device) { panel_->SetDevice(device); }

int PodBootloadDialog::ShowModalFor(PodDevice* device) {
  SetDevice(device);
  const int result = jex::modal::ShowModal(this);
  // Taken back whatever id the dialog ended with, so the panel stops polling before the owner can
  // delete the device.
  SetDevice(nullptr);
  return result;
}
