// The dialog in which the user prepares an experiment: the EDF file and its
// identifications, the acquisition unit (5730), the deprivation unit (5790)
// with an optional yoked second 5790, and the video capture.
//
// The dialog opens the units itself as the user picks them, each only when
// the pod on the device is the slot's kind (see UnitSlot), and owns them
// until the main frame takes the acquisition and deprivation units after OK.
// The frame builds the dialog once and shows it for every experiment, so the
// units held and the settings chosen last from one showing to the next:
// Cancel keeps the units open. The yoke unit stays with the dialog and is
// lent to every deprivation unit chosen while it is held. Destroying the
// dialog releases every unit it still holds, the yoke included.
//
// Everything runs on the GUI thread; the pods picked are asked on the
// slots' workers. OK is refused while one is being asked, also one picked
// while the 5730 takes its settings, and while a unit's panel still waits
// for its unit (the 5790 would not hold what its fields show); Cancel
// drops what is still on its way, and what is typed but not yet taken.
// OK pressed again while an OK is carried out (a double click) does nothing.
#pragma once

#include <memory>
#include <wx/dialog.h>

#include "devices/PodIdentification.h"
#include "video/VideoCaptureSettings.h"

class EDFFile;
class EDFSettingsPanel;
class PodBootloadDialog;
class PodControlPanel;
class PodDevice;
class Rotavex;
class RotavexSettingsPanel;
class Tamsel1740;
class Tamsel_1740_SettingsPanel;
class UnitSlot;
class wxButton;
class wxCheckBox;
class wxNotebook;
class wxScrolledWindow;
class wxVideoCaptureSettingsPanel;

class NewExperimentDialog : public wxDialog {
 public:
  enum {
    kVideoCaptureId = 0,
    kAcquisitionListId = 1,
    kAcquisitionDisconnectId = 2,
    kAcquisitionUploadId = 3,
    kAcquisitionRefreshId = 4,
    kDeprivationListId = 5,
    kDeprivationDisconnectId = 6,
    kDeprivationUploadId = 7,
    kDeprivationRefreshId = 8,
    kYokeListId = 9,
    kYokeDisconnectId = 10,
    kYokeRefreshId = 11,
    kUseYokeId = 12,
  };

  NewExperimentDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = "New Experiment",
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(600, 600),
                      long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
                      const wxString& name = "NewExperimentDialog");
  ~NewExperimentDialog() override;

  // ---- for the frame
  // Before every showing: the lists name the devices attached now, and the
  // video preview runs exactly when "Do Video Capture?" is checked.
  void PrepareToShow();
  // After ShowModal returned wxID_OK, in this order:
  // The acquisition unit, which took the settings page's configuration at
  // OK (now the caller's), or null when none is held.
  PodDevicePtr<Tamsel1740> TakeAcquisitionUnit();
  // Opens the EDF file at the chosen path (created anew when `create`) with
  // the identifications and the epoch length as record duration; false with
  // the reason in `error` when that fails.
  bool ApplyToEDFFile(EDFFile& file, bool create, wxString* error = nullptr);
  // The experiment file's path, identifications and epoch length as chosen.
  const EDFSettingsPanel& GetEDFSettings() const { return *edf_; }
  bool IsVideoCaptureOn() const;
  VideoCaptureSettings GetVideoSettings() const;
  // The deprivation unit (now the caller's; the yoke held here stays yoked
  // to it), or null when none is held.
  PodDevicePtr<Rotavex> TakeDeprivationUnit();

  // ---- what the controls do
  void ConnectAcquisitionUnit();
  void DisconnectAcquisitionUnit();
  void ConnectDeprivationUnit();
  void DisconnectDeprivationUnit();
  void ConnectYokeUnit();
  void DisconnectYokeUnit();
  void SetUseYoke(bool use);
  void SetVideoCapture(bool on);
  void UploadFirmware(PodDevice* unit);
  // OK: checks what the experiment needs (messages for what is missing or
  // wrong), sends the 5730 its settings on the panel's worker and, once it
  // took them, asks before an existing file is replaced and ends the dialog
  // with wxID_OK. Ignored while an OK is carried out: from the sending
  // until the dialog ended or the OK was refused, answered No or dropped.
  void Confirm();
  // Cancel (also Escape and the close box): drops what the field with the
  // focus has typed but not taken, stops the preview and ends with
  // wxID_CANCEL; the units stay.
  void Cancel();

  // How the pods picked are asked their type (tests shorten the waits).
  PodIdentifier identifier;

  Tamsel1740* GetAcquisitionUnit() const;
  Rotavex* GetDeprivationUnit() const;
  Rotavex* GetYokeUnit() const;

  UnitSlot& AcquisitionSlotForTesting() { return *acquisition_; }
  UnitSlot& DeprivationSlotForTesting() { return *deprivation_; }
  UnitSlot& YokeSlotForTesting() { return *yoke_; }
  EDFSettingsPanel* GetEDFSettingsPanelForTesting() const { return edf_; }
  Tamsel_1740_SettingsPanel* GetAcquisitionPanelForTesting() const { return acquisitionPanel_; }
  RotavexSettingsPanel* GetDeprivationPanelForTesting() const { return deprivationPanel_; }
  wxVideoCaptureSettingsPanel* GetVideoPanelForTesting() const { return video_; }
  wxCheckBox* GetUseYokeBoxForTesting() const { return useYoke_; }
  wxCheckBox* GetVideoCaptureBoxForTesting() const { return videoCapture_; }
  wxScrolledWindow* GetYokePanelForTesting() const { return yokePanel_; }
  wxNotebook* GetNotebookForTesting() const { return notebook_; }
  PodBootloadDialog* GetBootloadDialogForTesting() const { return bootDialog_; }

 private:
  // The rest of OK once the unit took its settings.
  void FinishConfirm(const wxString& path, double epoch);
  // Tells the user and returns true while a slot identifies a pod.
  bool RefuseWhileIdentifying();
  // Tells the user and returns true while the unit's panel waits for it.
  bool RefuseWhileBusy(const PodControlPanel& panel, const wxString& unit);
  wxWindow* BuildExperimentPage();
  wxWindow* BuildAcquisitionPage();
  wxWindow* BuildDeprivationPage();
  wxWindow* BuildYokePanel(wxWindow* parent);
  wxWindow* BuildVideoPage();
  void MakeSlots();
  void SizeDeprivationPage();
  // Sizes the dialog to its pages after a label or a settings panel changed
  // (`growOnly`: never smaller than it is).
  void FitToContents(bool growOnly = true);
  void BindControls();
  // The video recording follows the experiment file's name.
  void OnExperimentFileChanged(wxCommandEvent& event);
  void LendYoke();
  void CancelIdentifications();

  std::unique_ptr<UnitSlot> acquisition_;
  std::unique_ptr<UnitSlot> deprivation_;
  std::unique_ptr<UnitSlot> yoke_;
  wxNotebook* notebook_ = nullptr;
  EDFSettingsPanel* edf_ = nullptr;
  Tamsel_1740_SettingsPanel* acquisitionPanel_ = nullptr;
  RotavexSettingsPanel* deprivationPanel_ = nullptr;
  wxCheckBox* useYoke_ = nullptr;
  wxScrolledWindow* deprivationPage_ = nullptr;
  wxScrolledWindow* yokePanel_ = nullptr;
  wxCheckBox* videoCapture_ = nullptr;
  wxVideoCaptureSettingsPanel* video_ = nullptr;
  PodBootloadDialog* bootDialog_ = nullptr;
  wxButton* ok_ = nullptr;
  wxButton* cancel_ = nullptr;
  // An OK is carried out: its settings are on their way to the 5730 or its
  // questions are open. Ends with the OK's outcome, with Cancel, and when
  // the 5730 goes (its answer then never comes).
  bool confirming_ = false;
};
