// The panel of a stream controller (every pod device's panel): a notebook
// with one page per stream, in registration order, each page the stream's
// own panel captioned with its name.
#pragma once

#include <wx/panel.h>

class wxAuiNotebook;
class DataStreamController;

class DataStreamControllerPanel : public wxPanel {
 public:
  DataStreamControllerPanel(wxWindow* parent, DataStreamController* controller,
                            const wxString& name = "DataStreamPanel");
  wxAuiNotebook* GetNotebook() const { return notebook_; }

 private:
  wxAuiNotebook* notebook_;
};
