/*
 * Builds the LCD firmware upload section and runs the upload on the panel's worker through
 * procedures_. The upload reports to a ProgressObserver. The observer posts each report to the GUI
 * thread with the context's Deliver, where BeginProgress, UpdateProgress and EndProgress manage
 * one wxProgressDialog. Pressing abort there sets stopRequested_, and the observer's next Update
 * then returns false to stop the upload; a cancelled context does the same. SetDevice and the
 * destructor cancel the procedures and drop the dialog before the channel changes unit.
 */
#include "units/gui/RVX_Amulet_LCD_Panel.h"

#include <algorithm>
#include <memory>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "core/widgets/FilePickers.h"
#include "core/widgets/WidgetEvents.h"
#include "platform/modal/ModalSeam.h"

namespace {

// Hands the upload's progress from the worker to the panel's progress
// dialog, and its failures to message boxes, on the GUI thread.
class ProgressObserver : public LcdUploadObserver {
 public:
  // Keeps references to the context and the stop flag, so the observer must not outlive the Run
  // call that made it.
  ProgressObserver(RVX_Amulet_LCD_Panel* panel, const PanelProcedures::Context& context, const std::atomic<bool>& stop)
      : panel_(panel), context_(context), stop_(stop) {}

  void Begin(int maximum, const std::string& message) override {
    // The panel pointer and a converted copy of the message go into the closure, because the
    // worker's message string may be gone when the GUI thread runs it.
    RVX_Amulet_LCD_Panel* panel = panel_;
    const wxString text = wxString::FromUTF8(message);
    context_.Deliver([panel, maximum, text]() { panel->BeginProgress(maximum, text); });
  }
  bool Update(int value, const std::string& message) override {
    RVX_Amulet_LCD_Panel* panel = panel_;
    const wxString text = wxString::FromUTF8(message);
    context_.Deliver([panel, value, text]() { panel->UpdateProgress(value, text); });
    // False tells the upload to stop. A press in the dialog is stored only when the GUI thread
    // handles an update, so the worker sees it at a later Update.
    return !stop_.load() && !context_.IsCancelled();
  }
  void End() override {
    RVX_Amulet_LCD_Panel* panel = panel_;
    context_.Deliver([panel]() { panel->EndProgress(); });
  }
  void Tell(const std::string& message) override {
    RVX_Amulet_LCD_Panel* panel = panel_;
    const wxString text = wxString::FromUTF8(message);
    // In its turn: the upload runs long, and the frame may ask a question meanwhile.
    context_.Deliver([panel, text]() { jex::modal::MessageBoxInTurn(text, "Message", wxOK | wxCENTRE, panel); });
  }

 private:
  RVX_Amulet_LCD_Panel* panel_;
  const PanelProcedures::Context& context_;
  const std::atomic<bool>& stop_;
};

}  // namespace

RVX_Amulet_LCD_Panel::RVX_Amulet_LCD_Panel(wxWindow* parent, const wxString& name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name) {
  file_ = new wxFileTextCtrl(this, wxID_ANY, "Choose a file", wxEmptyString, wxEmptyString, "*.*", wxFD_OPEN,
                             wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "wxFileTextCtrl");
  button_ = new wxButton(this, kUploadId, "Upload");
  // A click runs Upload on the GUI thread.
  jex::widgets::BindFrom(this, wxEVT_BUTTON, button_, [this](wxCommandEvent&) { Upload(); });
  // Three columns: label, the growable file control, then the button.
  auto* grid = new wxFlexGridSizer(3, 2, 2);
  grid->AddGrowableCol(1);
  grid->Add(new wxStaticText(this, wxID_ANY, "LCD Firmware"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(file_, 1, wxEXPAND);
  grid->Add(button_, 0);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(grid, 0, wxEXPAND);
  column->Add(procedures_.CreateStatusLine(this), 0, wxEXPAND);
  SetSizer(column);
  procedures_.AddRacingWindow(file_);
  procedures_.AddRacingWindow(button_);
}

// Goes through SetDevice, so destruction cancels the procedures, drops the dialog and releases the
// channel in the same order as a unit change.
RVX_Amulet_LCD_Panel::~RVX_Amulet_LCD_Panel() { SetDevice(nullptr); }

void RVX_Amulet_LCD_Panel::SetDevice(Rotavex* unit) {
  // Cancelled first, then the dialog closes, and only then does the channel take the new unit.
  procedures_.Cancel();
  EndProgress();
  channel_.SetDevice(unit);
}

void RVX_Amulet_LCD_Panel::Upload() {
  // Cleared for each upload, so a stop pressed in an earlier dialog does not end this one.
  stopRequested_.store(false);
  // The path is read on the GUI thread and copied into the worker's closure.
  const std::string path = file_->GetValue().utf8_string();
  procedures_.Run<LcdFirmwareUpload::Result>(
      "Uploading the LCD firmware",
      [this, path](const PanelProcedures::Context& context) {
        // The observer lives only for this run, on the worker's stack.
        ProgressObserver observer(this, context, stopRequested_);
        return upload_.Run(path, observer);
      },
      [this](const LcdFirmwareUpload::Result& result) {
        // Runs on the GUI thread after the worker returns, closing any dialog still open before
        // the result is reported.
        EndProgress();
        if (onUploaded) onUploaded(result);
      },
      true, true);
}

void RVX_Amulet_LCD_Panel::BeginProgress(int maximum, const wxString& message) {
  // Replaces any earlier dialog. It is application-modal, hides itself at its range and shows an
  // abort button.
  progress_ = std::make_unique<wxProgressDialog>("Uploading Firmware", message, maximum, this,
                                                 wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_SMOOTH | wxPD_CAN_ABORT);
}

void RVX_Amulet_LCD_Panel::UpdateProgress(int value, const wxString& message) {
  // Clamped because wxProgressDialog does not take a value above its range. Update returning false
  // means abort was pressed, which becomes the stop the observer reports.
  if (progress_ && !progress_->Update(std::min(value, progress_->GetRange()), message)) stopRequested_.store(true);
}

// Does nothing when no dialog is open.
void RVX_Amulet_LCD_Panel::EndProgress() { progress_.reset(); }
