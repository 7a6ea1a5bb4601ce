// Lets the user pick an Intel-hex firmware file, start its upload to a pod
// and follow the upload's progress. The upload runs on the device's
// boot-loader thread; the panel only starts it and polls its state.
//
// The panel holds its device without owning it. Whoever hands it a device
// takes it back (SetDevice(nullptr)) before the device is deleted or handed
// on; the poll timer runs only while a device is set, so it never reads a
// device the panel has let go of.
#pragma once

#include <wx/panel.h>
#include <wx/timer.h>

class PodDevice;
class wxButton;
class wxFileBrowserCtrl;
class wxGauge;
class wxStaticText;

class PodBootloaderPanel : public wxPanel {
 public:
  enum { kUploadButtonId = 0, kTimerId = 1 };

  PodBootloaderPanel(wxWindow* parent, const wxString& name = "PodBootloaderPanel",
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
  ~PodBootloaderPanel() override;

  // The device to update, or null. Starts the poll timer for a device and
  // stops it for null.
  void SetDevice(PodDevice* device);
  PodDevice* GetDevice() const { return device_; }

  // What the "Upload" button does: checks the device and the file, then
  // starts the upload.
  void Upload();
  // What each timer tick does: shows the loader's progress and status.
  void ShowLoaderState();

  // Time between polls while a device is set (ms).
  int pollIntervalMs = 1000;

  wxGauge* GetGaugeForTesting() const { return gauge_; }
  wxStaticText* GetStatusText() const { return status_; }
  wxButton* GetUploadButton() const { return upload_; }
  wxFileBrowserCtrl* GetFileBrowserForTesting() const { return file_; }
  bool IsPolling() const { return timer_.IsRunning(); }

 private:
  void CreateControls();
  void OnTimer(wxTimerEvent& event);

  PodDevice* device_ = nullptr;
  wxTimer timer_;
  wxGauge* gauge_ = nullptr;
  wxStaticText* status_ = nullptr;
  wxButton* upload_ = nullptr;
  wxFileBrowserCtrl* file_ = nullptr;
};
