// The "LCD Settings" section of the deprivation unit's panel: the user picks
// the LCD's firmware file (a Palm database) and presses "Upload"; the upload
// runs on the GUI thread with a progress dialog that can stop it.
#pragma once

#include <wx/panel.h>

#include "units/LcdFirmwareUpload.h"
#include "units/RVX_LCD_Channel.h"

class Rotavex;
class wxButton;
class wxFileTextCtrl;

class RVX_Amulet_LCD_Panel : public wxPanel {
 public:
  enum { kUploadId = 1 };

  RVX_Amulet_LCD_Panel(wxWindow* parent, const wxString& name = "RVX_Amulet_LCD_Panel");
  // Puts the unit's LCD back into its normal mode and lets go of the unit.
  ~RVX_Amulet_LCD_Panel() override;

  // The unit whose LCD is reached (null: none); not owned.
  void SetDevice(Rotavex* unit) { channel_.SetDevice(unit); }
  RVX_LCD_Channel& GetChannel() { return channel_; }
  // The upload and its pauses (tests shorten them).
  LcdFirmwareUpload& GetUpload() { return upload_; }
  wxFileTextCtrl* GetFileControl() const { return file_; }

  // What "Upload" does: uploads the file the control names.
  LcdFirmwareUpload::Result Upload();

 private:
  RVX_LCD_Channel channel_;
  LcdFirmwareUpload upload_{channel_};
  wxFileTextCtrl* file_ = nullptr;
  wxButton* button_ = nullptr;
};
