// The dialog in which the user chooses what to play back: a recorded EDF
// file, optionally the video recorded with it, and optionally a 5790
// deprivation unit that the recorded scores drive again.
//
// The unit is picked in a pod-selection panel, which identifies the pod on
// the chosen device and owns it until the frame takes it (ReleaseDevice) or
// it is dropped (DisconnectDevice, Cancel, the dialog going away). Only a
// 5790 is kept: any other pod is refused with a message and closed. The paths
// last from one showing to the next; the dialog checks nothing else (the
// frame checks the files it opens). GUI thread only.
#pragma once

#include <memory>
#include <wx/dialog.h>

#include "core/pod/PodDevice.h"

class PodSelectUSBPanel;
class Rotavex;
class wxButton;
class wxCheckBox;
class wxFileTextCtrl;

class PlaybackDialog : public wxDialog {
 public:
  enum { kUseVideoId = 0, kDataFileId = 1, kVideoFileId = 2, kPodPanelId = 3 };

  PlaybackDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = "Load Playback Files",
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(500, 200),
                 long style = wxDEFAULT_DIALOG_STYLE, const wxString& name = "PlaybackDialog");

  // Before every showing: the list names the devices attached now (a unit
  // given back after a playback among them).
  void PrepareToShow();
  wxString GetDataFileName() const;
  bool UseVideo() const;
  wxString GetVideoFileName() const;
  // The deprivation unit open in the panel (still the panel's), or null.
  Rotavex* GetDevice() const;
  // Hands the unit over to the caller; the panel shows no unit afterwards.
  PodDevicePtr<Rotavex> ReleaseDevice();
  // Closes and deletes the unit open in the panel.
  void DisconnectDevice();

  // What the controls do.
  void SetUseVideo(bool use);
  void Finish(int code);

  PodSelectUSBPanel* GetPodPanelForTesting() const { return pods_; }
  wxFileTextCtrl* GetDataFileCtrlForTesting() const { return dataFile_; }
  wxFileTextCtrl* GetVideoFileCtrlForTesting() const { return videoFile_; }
  wxCheckBox* GetUseVideoBoxForTesting() const { return useVideo_; }

 private:
  // OK waits for a pod still being identified, and OK and Cancel for the
  // unit to answer what its panel sent (the message says so; the user
  // presses the button again).
  void OnButton(int code);
  // The panel opened a pod: keep it only when it is a deprivation unit.
  void OnPodChosen();

  wxFileTextCtrl* dataFile_ = nullptr;
  wxCheckBox* useVideo_ = nullptr;
  wxFileTextCtrl* videoFile_ = nullptr;
  wxButton* ok_ = nullptr;
  wxButton* cancel_ = nullptr;
  PodSelectUSBPanel* pods_ = nullptr;
};
