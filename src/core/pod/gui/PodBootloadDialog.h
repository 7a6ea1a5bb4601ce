// The boot-loader panel in a dialog with a "Done" button. Its owner builds
// it once and shows it for each firmware command with the device to update.
#pragma once

#include "core/widgets/GenericDialog.h"

class PodBootloaderPanel;
class PodDevice;

class PodBootloadDialog : public GenericDialog {
 public:
  PodBootloadDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = "Bootload Pod Device",
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = wxDEFAULT_DIALOG_STYLE, const wxString& name = "PodBootloadDialog");
  // Lets go of the device first.
  ~PodBootloadDialog() override;

  // Gives the device (or null) to the panel.
  void SetDevice(PodDevice* device);
  // Shows the dialog modally for this device and lets go of the device when
  // it closes (an upload still running goes on). The id the dialog ended with.
  int ShowModalFor(PodDevice* device);

  PodBootloaderPanel* GetBootloaderPanelForTesting() const { return panel_; }

 private:
  PodBootloaderPanel* panel_;
};
