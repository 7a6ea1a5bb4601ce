#include "units/gui/RVX_Amulet_LCD_Panel.h"

#include <memory>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "core/widgets/FilePickers.h"
#include "platform/modal/ModalSeam.h"

namespace {

// Shows the upload in a progress dialog (with a button to stop it) and its
// failures in message boxes.
class ProgressObserver : public LcdUploadObserver {
 public:
  explicit ProgressObserver(wxWindow* parent) : parent_(parent) {}

  void Begin(int maximum, const std::string& message) override {
    dialog_ = std::make_unique<wxProgressDialog>("Uploading Firmware", wxString::FromUTF8(message), maximum, parent_,
                                                 wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_SMOOTH | wxPD_CAN_ABORT);
  }
  bool Update(int value, const std::string& message) override {
    return !dialog_ || dialog_->Update(value, wxString::FromUTF8(message));
  }
  void End() override { dialog_.reset(); }
  void Tell(const std::string& message) override {
    jex::modal::MessageBox(wxString::FromUTF8(message), "Message", wxOK | wxCENTRE, parent_);
  }

 private:
  wxWindow* parent_;
  std::unique_ptr<wxProgressDialog> dialog_;
};

}  // namespace

RVX_Amulet_LCD_Panel::RVX_Amulet_LCD_Panel(wxWindow* parent, const wxString& name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name) {
  file_ = new wxFileTextCtrl(this, wxID_ANY, "Choose a file", wxEmptyString, wxEmptyString, "*.*", wxFD_OPEN,
                             wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "wxFileTextCtrl");
  button_ = new wxButton(this, kUploadId, "Upload");
  button_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Upload(); });
  auto* grid = new wxFlexGridSizer(3, 2, 2);
  grid->AddGrowableCol(1);
  grid->Add(new wxStaticText(this, wxID_ANY, "LCD Firmware"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(file_, 1, wxEXPAND);
  grid->Add(button_, 0);
  SetSizer(grid);
}

RVX_Amulet_LCD_Panel::~RVX_Amulet_LCD_Panel() { channel_.SetDevice(nullptr); }

LcdFirmwareUpload::Result RVX_Amulet_LCD_Panel::Upload() {
  ProgressObserver observer(this);
  return upload_.Run(file_->GetValue().utf8_string(), observer);
}
