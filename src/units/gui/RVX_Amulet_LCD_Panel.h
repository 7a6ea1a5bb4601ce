// The "LCD Settings" section of the deprivation unit's panel: the user picks
// the LCD's firmware file (a Palm database) and presses "Upload"; the upload
// runs on the panel's worker, shown in a progress dialog that can stop it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <wx/panel.h>

#include "core/pod/gui/PanelProcedures.h"
#include "units/LcdFirmwareUpload.h"
#include "units/RVX_LCD_Channel.h"

class Rotavex;
class wxButton;
class wxFileTextCtrl;
class wxProgressDialog;

class RVX_Amulet_LCD_Panel : public wxPanel {
 public:
  enum { kUploadId = 1 };

  RVX_Amulet_LCD_Panel(wxWindow* parent, const wxString& name = "RVX_Amulet_LCD_Panel");
  // Ends an upload, puts the unit's LCD back into its normal mode and lets go of the unit.
  ~RVX_Amulet_LCD_Panel() override;

  // The unit whose LCD is reached (null: none); not owned. An upload to the
  // unit before is ended first.
  void SetDevice(Rotavex* unit);
  RVX_LCD_Channel& GetChannel() { return channel_; }
  // The upload and its pauses (tests shorten them).
  LcdFirmwareUpload& GetUpload() { return upload_; }
  wxFileTextCtrl* GetFileControl() const { return file_; }

  // What "Upload" does: uploads the file the control names; `onUploaded`
  // hears how it ended.
  void Upload();
  std::function<void(LcdFirmwareUpload::Result)> onUploaded;
  bool IsBusy() const { return procedures_.IsBusy(); }
  PanelProcedures& GetProcedures() { return procedures_; }
  wxProgressDialog* GetProgressDialogForTesting() const { return progress_.get(); }

  // The progress dialog, on the GUI thread: the upload's observer hands it
  // over from the worker. A stop pressed there ends the upload at its next step.
  void BeginProgress(int maximum, const wxString& message);
  void UpdateProgress(int value, const wxString& message);
  void EndProgress();

 private:
  RVX_LCD_Channel channel_;
  LcdFirmwareUpload upload_{channel_};
  wxFileTextCtrl* file_ = nullptr;
  wxButton* button_ = nullptr;
  std::unique_ptr<wxProgressDialog> progress_;
  std::atomic<bool> stopRequested_{false};
  // Last: its worker is stopped before anything it reports to goes.
  PanelProcedures procedures_{this, "5790-lcd"};
};
