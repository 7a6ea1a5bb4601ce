// What the video control asks of a capture window: a panel that previews a
// camera and records it to a file.
#pragma once

#include <wx/panel.h>

class wxVideoCaptureInterface : public wxPanel {
 public:
  using wxPanel::wxPanel;
  virtual bool StartPreview() = 0;
  virtual bool StartCapture(const wxString& fileName) = 0;
  virtual bool StopCapture() = 0;
};
