/*
 * Builds the wireless receiver's settings panel: a status line, a firmware label and a notebook
 * whose "Channels" page holds one stream panel per transceiver, next to the config and LCD pages.
 * SetDevice ends whatever the panel's worker was doing for the previous receiver. It hands the new
 * receiver to both stream panels and the LCD page at once, but keeps the config page detached
 * until the worker has read the firmware and device type. The worker's reply step then sets the
 * band and reattaches the config page. Page changes and UpdateFromDevice redraw both stream
 * panels, and lock states go to the stream panels and the config page.
 */
#include "devices/rf/gui/p5463_SettingsPanel.h"

#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "core/widgets/WidgetEvents.h"
#include "devices/rf/RfChannelTables.h"
#include "devices/rf/RfPodTypes.h"
#include "devices/rf/gui/RfPanelSupport.h"
#include "devices/rf/gui/p5463_PodConfigPanel.h"
#include "devices/rf/gui/p5463_PodLCDPanel.h"
#include "devices/rf/gui/p5463_ReceiverControlPanel.h"
#include "devices/rf/p5463.h"

p5463_SettingsPanel::p5463_SettingsPanel(wxWindow* parent, const wxString& name)
    : PodControlPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name) {
  notebook_ = new wxNotebook(this, kNotebookId, wxDefaultPosition, wxDefaultSize, 0, "notebook");
  // A page change redraws both stream panels and tells the LCD page whether it is the one shown.
  jex::widgets::BindFrom(this, wxEVT_NOTEBOOK_PAGE_CHANGED, notebook_,
                         [this](wxBookCtrlEvent& event) { OnPageChanged(event); });
  auto* channels =
      new wxPanel(notebook_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
  auto* boxA = new wxStaticBoxSizer(wxHORIZONTAL, channels, "Transceiver A");
  // Transceiver 0 gives this panel streams 0-3, and transceiver 1 below gives streams 4-7.
  panelA_ = new p5463_ReceiverControlPanel(boxA->GetStaticBox(), 0);
  boxA->Add(panelA_, 1, wxEXPAND);
  auto* boxB = new wxStaticBoxSizer(wxHORIZONTAL, channels, "Transceiver B");
  panelB_ = new p5463_ReceiverControlPanel(boxB->GetStaticBox(), 1);
  boxB->Add(panelB_, 1, wxEXPAND);
  auto* pageSizer = new wxBoxSizer(wxVERTICAL);
  pageSizer->Add(boxA, 0, wxEXPAND | wxALL, 2);
  pageSizer->Add(boxB, 0, wxEXPAND | wxALL, 2);
  channels->SetSizer(pageSizer);

  firmware_ = new wxStaticText(this, wxID_ANY, "Firmware ?.?.?");
  lcd_ = new p5463_PodLCDPanel(notebook_, "p5463_PodLCDPanel");
  config_ = new p5463_PodConfigPanel(notebook_, "p5463_PodConfigPanel");
  notebook_->AddPage(channels, "Channels");
  notebook_->AddPage(config_, "Config");
  notebook_->AddPage(lcd_, "LCD/RSSI");

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(procedures_.CreateStatusLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
  sizer->Add(firmware_, 0, wxALL, 4);
  sizer->Add(notebook_, 0, wxEXPAND);
  SetSizer(sizer);
  SetScrollRate(5, 5);
  rfgui::FitScrolled(this);
}

// Going through SetDevice(nullptr) cancels the worker and detaches every page from the receiver
// while the pages still exist.
p5463_SettingsPanel::~p5463_SettingsPanel() { SetDevice(nullptr); }

void p5463_SettingsPanel::SetDevice(p5463* receiver) {
  // Cancelling first keeps a read still pending for the previous receiver from setting the label
  // or the config page's band.
  procedures_.Cancel();
  receiver_ = receiver;
  for (p5463_ReceiverControlPanel* panel : {panelA_, panelB_}) {
    panel->SetReceiver(receiver_);
    if (receiver_) {
      panel->Enable();
      panel->RefreshFromDevice();
    } else {
      panel->Disable();
    }
  }
  // The page needs the receiver's band: it gets the receiver once its type is read.
  config_->SetDevice(nullptr);
  lcd_->SetDevice(receiver_);
  // The LCD page updates only while selected, so it starts updating here only if page 2 is already
  // showing.
  lcd_->SetShownForUpdates(notebook_->GetSelection() == kLcdPage);
  Layout();
  // Without a receiver nothing is read, and the config page stays detached.
  if (!receiver_) return;
  struct Identity {
    uint8_t major = 0, minor = 0;
    uint16_t build = 0;
    uint16_t type = 0;
    bool typeKnown = false;
  };
  procedures_.Run<Identity>(
      "Reading the receiver",
      [receiver](const PanelProcedures::Context&) {
        Identity identity;
        receiver->GetFirmwareVersion(&identity.major, &identity.minor, &identity.build);
        // The built-in type is taken before the query, to fall back on if the receiver does not
        // answer.
        const uint16_t built = receiver->GetKnownDeviceType();
        identity.type = receiver->GetDeviceType();
        identity.typeKnown = receiver->IsTypeKnown();
        if (!identity.typeKnown) {
          // No answer: the receiver stays the type it was made for.
          identity.type = built;
          receiver->SetDeviceType(built);
        }
        return identity;
      },
      [this](const Identity& identity) {
        firmware_->SetLabel(wxString::Format("Firmware %d.%d.%d", identity.major, identity.minor, identity.build));
        // Only a type the receiver actually reported is checked; the fallback type is never told
        // as invalid.
        if (identity.typeKnown && identity.type != kRfReceiverTypeNA && identity.type != kRfReceiverTypeEU)
          rfgui::Tell(this, wxString::Format("Invalid device type %d", identity.type));
        // The band is set before the page is attached, so the page lists the right channels from
        // the start.
        config_->SetBand(RfBandOfReceiverType(identity.type));
        config_->SetDevice(receiver_);
        Layout();
      });
}

bool p5463_SettingsPanel::IsBusy() const {
  // The panel counts as busy while its own worker or any stream or config page has a procedure
  // running or waiting.
  return procedures_.IsBusy() || panelA_->IsBusy() || panelB_->IsBusy() || config_->IsBusy();
}

void p5463_SettingsPanel::UpdateFromDevice() {
  panelA_->RefreshFromDevice();
  panelB_->RefreshFromDevice();
}

void p5463_SettingsPanel::OnPageChanged(wxBookCtrlEvent& event) {
  panelA_->RefreshFromDevice();
  panelB_->RefreshFromDevice();
  lcd_->SetShownForUpdates(event.GetSelection() == kLcdPage);
  // Skipping lets the notebook's own handling of the page change go on.
  event.Skip();
}

// The LCD page takes no lock state; only the stream panels and the config page are passed it.
void p5463_SettingsPanel::SetState(int state) {
  state_ = state;
  panelA_->SetState(state);
  panelB_->SetState(state);
  config_->SetState(state);
}
