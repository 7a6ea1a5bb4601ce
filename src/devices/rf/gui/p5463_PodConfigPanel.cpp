/*
 * Builds the receiver's pod configuration panel. Base station rows choose each transceiver's
 * channel, and a transmitter section connects to the pod in reach and shows the group panel of its
 * family. Work with the receiver runs on procedures_, and Show* methods apply the results on the
 * GUI thread. ShowConnection binds the family's command set to the receiver, hands it to that pod
 * panel and reads the pod. The Write buttons write the stream configuration, then disconnect,
 * pause and connect again. SetDevice cancels every procedure before it swaps the receiver, and
 * states 2 and 3 lock the channel and Connect controls.
 */
#include "devices/rf/gui/p5463_PodConfigPanel.h"

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "core/pod/PodCancel.h"
#include "core/widgets/FloatSpinCtrl.h"
#include "core/widgets/WidgetEvents.h"
#include "devices/rf/RfChannelTables.h"
#include "devices/rf/RfPodProcedures.h"
#include "devices/rf/RfPodTypes.h"
#include "devices/rf/gui/RfPanelSupport.h"
#include "devices/rf/gui/RfPodControlPanels.h"
#include "devices/rf/p5463.h"
#include "platform/modal/ModalSeam.h"

namespace {

// What a write ends with: its failure, or the pod connected afresh.
struct WriteOutcome {
  // Empty when the write went through; only then does ReconnectAfterWrite disconnect and
  // reconnect.
  std::string failure;
  std::string disconnectFailure;
  RfPodConnection connection;
  uint16_t podType = 0;  // what the receiver reported for the written streams
  uint16_t podId = 0;
};

// After a write that went through: the pod disconnected and, after the pause, connected again.
void ReconnectAfterWrite(p5463& receiver, int reconnectMs, WriteOutcome* outcome) {
  // After a failed write the pod is left as it was. No disconnect is sent, and the connection
  // stays default-constructed.
  if (!outcome->failure.empty()) return;
  // A disconnect failure is kept for the GUI but does not stop the reconnect.
  outcome->disconnectFailure = DisconnectRfPod(receiver);
  PodPause(reconnectMs);
  outcome->connection = ConnectRfPod(receiver);
}

wxButton* FitButton(wxWindow* parent, int id, const wxString& label) {
  return new wxButton(parent, id, label, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
}

wxComboBox* Choice(wxWindow* parent, int id, std::initializer_list<const char*> items) {
  auto* combo = new wxComboBox(parent, id);
  for (const char* item : items) combo->Append(item);
  // The first item is preselected, so receiver A and stream 1 apply until the user chooses
  // otherwise.
  combo->SetSelection(0);
  return combo;
}

}  // namespace

p5463_PodConfigPanel::p5463_PodConfigPanel(wxWindow* parent, const wxString& name)
    : PodControlPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name) {
  using Handler = void (p5463_PodConfigPanel::*)(wxCommandEvent&);
  // Adapts a member handler to BindFrom; every handler bound this way takes a wxCommandEvent.
  auto bind = [this](wxWindow* control, const wxEventTypeTag<wxCommandEvent>& type, Handler handler) {
    jex::widgets::BindFrom(this, type, control, [this, handler](wxCommandEvent& event) { (this->*handler)(event); });
  };

  // Base Station: the two transceivers' channels.
  auto* base = new wxStaticBoxSizer(wxVERTICAL, this, "Base Station");
  // The choice takes `first`, and Set and Cancel take first+1 and first+2. The handlers tell B
  // from A by comparing with kChannelBId, kSetBId and kCancelBId, so those ids must follow this
  // layout.
  auto transceiverRow = [&](const char* title, int first, wxComboBox** choice, wxStaticText** frequency, wxButton** set,
                            wxButton** cancel, int clearId, wxSpinCtrl** strength) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    wxWindow* box = base->GetStaticBox();
    row->Add(new wxStaticText(box, wxID_ANY, title), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    *choice = new wxComboBox(box, first);
    row->Add(*choice, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    *frequency = new wxStaticText(box, wxID_ANY, "0000 Mhz", wxDefaultPosition, wxSize(100, -1),
                                  wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
    row->Add(*frequency, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    *set = FitButton(box, first + 1, "Set");
    *cancel = FitButton(box, first + 2, "Cancel");
    row->Add(*set, 0, wxALL, 2);
    row->Add(*cancel, 0, wxALL, 2);
    wxButton* clear = FitButton(box, clearId, "Channel Clear?");
    row->Add(clear, 0, wxALL, 2);
    bind(*choice, wxEVT_COMBOBOX, &p5463_PodConfigPanel::OnChannelSelected);
    bind(*set, wxEVT_BUTTON, &p5463_PodConfigPanel::OnSetChannel);
    bind(*cancel, wxEVT_BUTTON, &p5463_PodConfigPanel::OnCancelChannel);
    bind(clear, wxEVT_BUTTON, &p5463_PodConfigPanel::OnChannelClear);
    *strength = new wxSpinCtrl(box, wxID_ANY, "0", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, 250, 0);
    row->Add(*strength, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    base->Add(row);
  };
  transceiverRow("A Channel #", kChannelAId, &channelAChoice_, &frequencyA_, &setA_, &cancelA_, kChannelClearAId,
                 &strengthA_);
  transceiverRow("B Channel #", kChannelBId, &channelBChoice_, &frequencyB_, &setB_, &cancelB_, kChannelClearBId,
                 &strengthB_);

  // Transmitter: the RF pod in reach and its family's group.
  auto* transmitter = new wxStaticBoxSizer(wxVERTICAL, this, "Transmitter");
  wxWindow* box = transmitter->GetStaticBox();
  auto* podRow = new wxBoxSizer(wxHORIZONTAL);
  connect_ = new wxButton(box, kConnectId, "Connect");
  disconnect_ = new wxButton(box, kDisconnectId, "Disconnect");
  // Disconnect is enabled only by ShowConnection once a pod is connected.
  disconnect_->Disable();
  bind(connect_, wxEVT_BUTTON, &p5463_PodConfigPanel::OnConnect);
  bind(disconnect_, wxEVT_BUTTON, &p5463_PodConfigPanel::OnDisconnect);
  typeLabel_ = new wxStaticText(box, wxID_ANY, "Unknown RF Pod");
  // "-1" means no pod is connected; ShowDisconnected writes it back.
  idLabel_ = new wxStaticText(box, wxID_ANY, "-1");
  podRow->Add(connect_, 0, wxALL, 2);
  podRow->Add(disconnect_, 0, wxALL, 2);
  for (wxWindow* label : std::initializer_list<wxWindow*>{new wxStaticText(box, wxID_ANY, "Device:"), typeLabel_,
                                                          new wxStaticText(box, wxID_ANY, "ID:"), idLabel_})
    podRow->Add(label, 1, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  transmitter->Add(podRow, 0, wxEXPAND);

  // Builds a disabled wxPanel with a receiver choice, an optional stream choice and the write
  // button. It returns the panel's vertical sizer so the caller can add the family's pod panel
  // below. The 5311 group has no stream choice.
  auto group = [&](wxPanel** panel, wxComboBox** receiverChoice, wxComboBox** streamChoice, int streamId, int writeId,
                   const char* writeLabel, Handler onWrite) {
    *panel = new wxPanel(box, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(*panel, wxID_ANY, "Receiver"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    *receiverChoice = Choice(*panel, wxID_ANY, {"A", "B"});
    row->Add(*receiverChoice, 0, wxALL, 2);
    if (streamChoice) {
      row->Add(new wxStaticText(*panel, wxID_ANY, "Stream"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
      *streamChoice = Choice(*panel, streamId, {"1", "2", "3", "4"});
      row->Add(*streamChoice, 0, wxALL, 2);
      bind(*streamChoice, wxEVT_COMBOBOX, &p5463_PodConfigPanel::OnStreamChosen);
      row->Add(new wxStaticText(*panel, wxID_ANY, "Slot Info"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    }
    wxButton* write = FitButton(*panel, writeId, writeLabel);
    row->Add(write, 0, wxALL, 2);
    bind(write, wxEVT_BUTTON, onWrite);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(row);
    (*panel)->SetSizer(sizer);
    (*panel)->Disable();
    return sizer;
  };
  wxBoxSizer* sizer5461 = group(&group5461_, &receiver5461_, &stream5461_, kStream5461Id, kWrite5461Id, "Set1",
                                   &p5463_PodConfigPanel::OnWrite5461Config);
  // Each pod panel is a child of its group panel, so enabling or disabling the group also covers
  // the pod panel's controls.
  panel5461_ = new p5461_ControlPanel(group5461_);
  sizer5461->Add(panel5461_, 1, wxEXPAND);
  wxBoxSizer* sizer5462 = group(&group5462_, &receiver5462_, &stream5462_, kStream5462Id, kWrite5462Id, "Set",
                                   &p5463_PodConfigPanel::OnWrite5462Config);
  panel5462_ = new p5462_ControlPanel(group5462_);
  sizer5462->Add(panel5462_, 1, wxEXPAND);
  wxBoxSizer* sizer5311 = group(&group5311_, &receiver5311_, nullptr, 0, kWrite5311Id, "Set",
                                   &p5463_PodConfigPanel::OnWrite5311Config);
  panel5311_ = new p5311_ControlPanel(group5311_);
  sizer5311->Add(panel5311_, 1, wxEXPAND);
  transmitter->Add(group5461_, 1, wxEXPAND | wxALL, 2);
  transmitter->Add(group5462_, 1, wxEXPAND | wxALL, 2);
  transmitter->Add(group5311_, 0, wxEXPAND | wxALL, 2);
  // Hides every pod panel. GetSizer is still null here, so ShowPodPanel skips fitting and layout.
  ShowPodPanel(nullptr);

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(procedures_.CreateStatusLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
  sizer->Add(base, 0, wxEXPAND | wxALL, 2);
  sizer->Add(transmitter, 1, wxEXPAND | wxALL, 2);
  SetSizer(sizer);
  // The two static boxes parent every control in the panel, and are handed to procedures_ as the
  // windows kept out of use while a procedure runs.
  procedures_.AddRacingWindow(base->GetStaticBox());
  procedures_.AddRacingWindow(transmitter->GetStaticBox());
  SetScrollRate(5, 5);
  rfgui::FitScrolled(this);
}

p5463_PodConfigPanel::~p5463_PodConfigPanel() {
  // The pod panels go with the window tree; their procedures and they must not keep the sets.
  CancelProcedures();
  panel5461_->commandSet = nullptr;
  panel5462_->commandSet = nullptr;
  panel5311_->commandSet = nullptr;
}

wxComboBox* p5463_PodConfigPanel::GetReceiverChoice(int family) const {
  // Any family other than 5461 or 5462 gets the 5311 receiver choice.
  return family == 5461 ? receiver5461_ : (family == 5462 ? receiver5462_ : receiver5311_);
}

wxComboBox* p5463_PodConfigPanel::GetStreamChoice(int family) const {
  // Any family other than 5461 gets the 5462 stream choice, since the 5311 group has none.
  return family == 5461 ? stream5461_ : stream5462_;
}

void p5463_PodConfigPanel::SetTiming(const Timing& timing) {
  timing_ = timing;
  // Passes the command pause into each pod panel's Set steps. The clear, write and reconnect times
  // are read from timing_ each time they are used.
  panel5461_->pauseMs = timing.commandMs;
  panel5462_->pauseMs = timing.commandMs;
  panel5311_->pauseMs = timing.commandMs;
}

// ---- band and channels

void p5463_PodConfigPanel::SetBand(uint8_t band) {
  band_ = band;
  channelAChoice_->Clear();
  channelBChoice_->Clear();
  // An unknown band falls back to NA and is told, and the lists are then filled for NA. band_ is
  // used below, not `band`, so the lists match that fallback.
  if (band != kRfBandNA && band != kRfBandEU) {
    band_ = kRfBandNA;
    rfgui::Tell(this, wxString::Format("Invalid RFType =  %d", band));
  }
  // The lists show indexes 0 to size-1; the frequency label beside each list shows the channel's
  // text.
  for (int index = 0; index < RfChannelListSize(band_); ++index) {
    channelAChoice_->Append(wxString::Format("%d", index));
    channelBChoice_->Append(wxString::Format("%d", index));
  }
}

void p5463_PodConfigPanel::CancelProcedures() {
  procedures_.Cancel();
  panel5461_->GetProcedures().Cancel();
  panel5462_->GetProcedures().Cancel();
  panel5311_->GetProcedures().Cancel();
}

void p5463_PodConfigPanel::SetDevice(p5463* receiver) {
  // Cancelling first keeps a running procedure from using a receiver that is being replaced.
  CancelProcedures();
  receiver_ = receiver;
  if (!receiver_) {
    // A null receiver disables the whole panel until a receiver is set.
    Disable();
    return;
  }
  Enable();
  const int pauseMs = timing_.commandMs;
  struct Channels {
    std::optional<std::pair<uint8_t, uint8_t>> read[2];  // wire channel and band code
  };
  procedures_.Run<Channels>(
      "Reading the channels",
      [receiver, pauseMs](const PanelProcedures::Context&) {
        Channels channels;
        // Reads transceiver 0 and then 1, pausing before each query. A failed query breaks the
        // loop, so later entries stay empty.
        for (int tr = 0; tr < 2; ++tr) {
          PodPause(pauseMs);
          uint8_t transceiver = static_cast<uint8_t>(tr), channel = 0, bandCode = 0;
          if (receiver->Query("GetFreq", &transceiver, &channel, &bandCode) != kPodOk) break;
          channels.read[tr] = std::make_pair(channel, bandCode);
        }
        return channels;
      },
      [this](const Channels& channels) {
        for (int tr = 0; tr < 2; ++tr) {
          // One message is shown at the first missing entry. If only B failed, A has already been
          // shown.
          if (!channels.read[tr]) {
            rfgui::Tell(this, "Unable to get frequency info.  Check connection.");
            return;
          }
          ShowReadChannel(tr, channels.read[tr]->first, channels.read[tr]->second);
        }
      },
      true);
}

void p5463_PodConfigPanel::ShowReadChannel(int tr, uint8_t channel, uint8_t bandCode) {
  int index = 0;
  wxString label;
  // The band code must belong to the chosen band: the EU list accepts only the EU code, and NA
  // accepts either NA code. For example, band_ NA with an EU code shows "Invalid Band" and index
  // 0.
  const bool bandOfList =
      band_ == kRfBandEU ? bandCode == kRfBandCodeEu : bandCode == kRfBandCodeNaLow || bandCode == kRfBandCodeNaHigh;
  if (!bandOfList) {
    label = wxString::Format("Invalid Band %d", bandCode);
  } else if (const rf_channel_t* entry = RfFindWireChannel(bandCode, channel, &index)) {
    label = entry->label;
  } else {
    label = wxString::Format("Invalid Channel %d", channel);
    // An unknown channel selects item 0 and stores 0 as the transceiver's channel.
    index = 0;
  }
  (tr ? channelB_ : channelA_) = static_cast<uint8_t>(index);
  GetChannelChoice(tr)->SetSelection(index);
  GetFrequencyLabel(tr)->SetLabel(label);
}

void p5463_PodConfigPanel::ShowChannel(int tr, int index) {
  wxComboBox* choice = GetChannelChoice(tr);
  // An index outside the list leaves the selection as it was, but the label is still set from the
  // index.
  if (index >= 0 && index < static_cast<int>(choice->GetCount())) choice->SetSelection(index);
  GetFrequencyLabel(tr)->SetLabel(RfChannelLabel(band_, index));
}

void p5463_PodConfigPanel::OnChannelSelected(wxCommandEvent& event) {
  const int tr = event.GetId() == kChannelBId ? 1 : 0;
  // The label follows the choice at once, but the stored channel changes only when Set succeeds;
  // Cancel shows the stored one again.
  GetFrequencyLabel(tr)->SetLabel(RfChannelLabel(band_, GetChannelChoice(tr)->GetSelection()));
}

void p5463_PodConfigPanel::OnCancelChannel(wxCommandEvent& event) {
  const int tr = event.GetId() == kCancelBId ? 1 : 0;
  ShowChannel(tr, GetChannel(tr));
}

void p5463_PodConfigPanel::OnSetChannel(wxCommandEvent& event) {
  if (!receiver_) return;
  const int tr = event.GetId() == kSetBId ? 1 : 0;
  const wxString warning = tr ? "This will clear the channels on RF B" : "This will clear the channels on RF A";
  // Setting a channel clears the channels on that transceiver, so nothing is sent unless the user
  // confirms.
  if (!jex::modal::AskBeforeLoss(warning, "Warning", wxICON_ERROR, this)) return;
  const int index = GetChannelChoice(tr)->GetSelection();
  uint8_t channel = 0, bandCode = 0;
  // A blank choice, or an index the band does not map to a wire channel, is refused.
  if (!RfChannelToWire(band_, index, &channel, &bandCode)) {
    rfgui::Tell(this, "Choose a channel from the list first.");
    return;
  }
  p5463* receiver = receiver_;
  const int clearMs = timing_.clearMs;
  procedures_.Run<RfChannelChange>(
      "Setting the channel",
      [receiver, tr, channel, bandCode, clearMs](const PanelProcedures::Context&) {
        return SetRfTransceiverChannel(*receiver, tr, channel, bandCode, clearMs);
      },
      [this, tr, index](const RfChannelChange& change) {
        // A failed stream clear and an unchanged channel both put the list back to the stored
        // channel. Only a successful set stores the new index.
        if (change.failedStream >= 0) {
          ShowChannel(tr, GetChannel(tr));
          rfgui::Tell(this, wxString::Format("Unable to clear stream %d.  Check connection.", change.failedStream));
        } else if (change.set) {
          (tr ? channelB_ : channelA_) = static_cast<uint8_t>(index);
          rfgui::Tell(this, "Channel Changed");
        } else {
          ShowChannel(tr, GetChannel(tr));  // the receiver is still on the channel it had
          rfgui::Tell(this, "Error: Channel NOT Changed");
        }
      },
      true);
}

void p5463_PodConfigPanel::OnChannelClear(wxCommandEvent& event) {
  if (!receiver_) return;
  const int tr = event.GetId() == kChannelClearBId ? 1 : 0;
  p5463* receiver = receiver_;
  procedures_.Run<std::optional<uint8_t>>(
      "Asking the signal strength",
      [receiver, tr](const PanelProcedures::Context&) -> std::optional<uint8_t> {
        uint8_t strength = 0;
        // Each transceiver has its own RSSI query; a failed query returns no value.
        if (receiver->Query(tr ? "GetRSSIB" : "GetRSSIA", &strength) != kPodOk) return std::nullopt;
        return strength;
      },
      [this, tr](const std::optional<uint8_t>& strength) {
        // A reading goes into that transceiver's strength control; on failure the control keeps
        // its old value.
        if (strength)
          GetStrengthControlForTesting(tr)->SetValue(*strength);
        else
          rfgui::Tell(this, "Error: Disconnecting:  Unable to communicate with base station.");
      });
}

// ---- the RF pod

void p5463_PodConfigPanel::ShowPodPanel(wxPanel* group) {
  // A null `group` matches no group, so every group is disabled and every pod panel hidden.
  // Otherwise only the chosen group is enabled and only its panel shown.
  const std::pair<wxPanel*, wxWindow*> groups[] = {
      {group5461_, panel5461_}, {group5462_, panel5462_}, {group5311_, panel5311_}};
  for (const auto& [g, panel] : groups) {
    g->Enable(g == group);
    panel->Show(g == group);
    g->Layout();
  }
  // The sizer is null during construction, when fitting the scrolled area and laying out the
  // parent are skipped.
  if (GetSizer()) {
    rfgui::FitScrolled(this);
    Layout();
    if (wxWindow* parent = GetParent()) parent->Layout();
  }
}

void p5463_PodConfigPanel::OnConnect(wxCommandEvent&) { Connect(); }

void p5463_PodConfigPanel::Connect() {
  if (!receiver_) return;
  p5463* receiver = receiver_;
  procedures_.Run<RfPodConnection>(
      "Connecting to the pod", [receiver](const PanelProcedures::Context&) { return ConnectRfPod(*receiver); },
      [this](const RfPodConnection& connection) { ShowConnection(connection); }, true);
}

void p5463_PodConfigPanel::ShowConnection(const RfPodConnection& connection) {
  // A failed connection changes nothing: the labels, podConnected_ and the buttons keep their
  // earlier state.
  if (!connection.failure.empty()) {
    rfgui::Tell(this, wxString::FromUTF8(connection.failure));
    return;
  }
  const uint16_t type = connection.type;
  podDeviceType_ = type;
  podId_ = connection.id;
  typeLabel_->SetLabel(RfPodTypeName(type));
  // The 5311 and 5466 families share one set and one panel. kNone hides every pod panel but still
  // counts as connected below.
  switch (RfPodFamilyOfType(type)) {
    case RfPodFamily::k5462:
      set5462_.Bind(receiver_);
      panel5462_->commandSet = &set5462_;
      panel5462_->UpdateFromPod();
      ShowPodPanel(group5462_);
      break;
    case RfPodFamily::k5461:
      set5461_.Bind(receiver_);
      panel5461_->commandSet = &set5461_;
      panel5461_->UpdateFromPod();
      ShowPodPanel(group5461_);
      break;
    case RfPodFamily::k5311:
    case RfPodFamily::k5466:
      set5311_.Bind(receiver_);
      panel5311_->commandSet = &set5311_;
      panel5311_->UpdateFromPod();
      ShowPodPanel(group5311_);
      break;
    case RfPodFamily::kNone: ShowPodPanel(nullptr); break;
  }
  idLabel_->SetLabel(wxString::Format("%d", connection.id));
  podConnected_ = true;
  connect_->Disable();
  disconnect_->Enable();
}

void p5463_PodConfigPanel::OnDisconnect(wxCommandEvent&) { Disconnect(); }

void p5463_PodConfigPanel::Disconnect() {
  if (!receiver_) return;
  p5463* receiver = receiver_;
  procedures_.Run<std::string>(
      "Disconnecting the pod", [receiver](const PanelProcedures::Context&) { return DisconnectRfPod(*receiver); },
      [this](const std::string& failure) { ShowDisconnected(failure); }, true);
}

void p5463_PodConfigPanel::ShowDisconnected(const std::string& failure) {
  if (!failure.empty()) rfgui::Tell(this, wxString::FromUTF8(failure));
  typeLabel_->SetLabel("Unknown Device");
  idLabel_->SetLabel("-1");
  podConnected_ = false;
  // Connect comes back only outside states 2 and 3, matching SetState.
  connect_->Enable(state_ != 2 && state_ != 3);
  disconnect_->Disable();
  ShowPodPanel(nullptr);
}

void p5463_PodConfigPanel::RunWrite(const wxString& what, std::function<WriteResult()> write) {
  const int reconnectMs = timing_.reconnectMs;
  p5463* receiver = receiver_;
  procedures_.Run<WriteOutcome>(
      what,
      [receiver, reconnectMs, write = std::move(write)](const PanelProcedures::Context&) {
        WriteOutcome outcome;
        // The write runs on the worker. Its podType and podId are copied into the panel even when
        // the write failed.
        const WriteResult result = write();
        outcome.failure = result.failure;
        outcome.podType = result.podType;
        outcome.podId = result.podId;
        ReconnectAfterWrite(*receiver, reconnectMs, &outcome);
        return outcome;
      },
      [this](const WriteOutcome& outcome) {
        podDeviceType_ = outcome.podType;
        podId_ = outcome.podId;
        if (!outcome.failure.empty()) {
          rfgui::Tell(this, wxString::FromUTF8(outcome.failure));
          return;
        }
        // After a successful write, the panel first shows the disconnect and then the fresh
        // connection, which rebinds the set and reads the pod panel again. A failed reconnect is
        // told, and the panel stays disconnected.
        ShowDisconnected(outcome.disconnectFailure);
        ShowConnection(outcome.connection);
      },
      true);
}

void p5463_PodConfigPanel::OnWrite5462Config(wxCommandEvent&) { WriteBioConfig(true); }

void p5463_PodConfigPanel::OnWrite5461Config(wxCommandEvent&) { WriteBioConfig(false); }

void p5463_PodConfigPanel::WriteBioConfig(bool is5462) {
  if (!receiver_) return;
  // Both BIO families share the RfBioCommandSet and RfBioPodControlPanel bases, so one path writes
  // either.
  RfBioCommandSet* set = is5462 ? static_cast<RfBioCommandSet*>(&set5462_) : &set5461_;
  RfBioPodControlPanel* panel = is5462 ? static_cast<RfBioPodControlPanel*>(panel5462_) : panel5461_;
  const int tr = GetReceiverChoice(is5462 ? 5462 : 5461)->GetSelection();
  const int slot = GetStreamChoice(is5462 ? 5462 : 5461)->GetSelection();
  // Receiver and stream are checked before anything is built, so a blank combo writes nothing.
  if (tr < 0 || tr > 1 || slot < 0 || slot > 3) {
    rfgui::Tell(this, "Choose a receiver and a stream first; nothing was written.");
    return;
  }
  RfBioWrite write;
  write.is5462 = is5462;
  write.tr = tr;
  write.slot = slot;
  // The channel written is the transceiver's stored index, from the last successful Set or read,
  // not what the list currently shows.
  RfChannelToWire(band_, GetChannel(tr), &write.wireChannel, &write.wireBand);
  // The reference comes from the hidden control filled by the pod panel's last read-back, and the
  // rate from that panel's member.
  write.vref = panel->GetVrefControl()->GetValue();
  write.secondsPerSample = panel->secondsPerSample;
  write.podType = podDeviceType_;
  write.podId = podId_;
  p5463* receiver = receiver_;
  const int writeMs = timing_.writeMs;
  RunWrite("Writing the configuration", [receiver, set, write, writeMs]() {
    // WriteRfBioConfig returns the failure text; the type and id pass through unchanged.
    return WriteResult{WriteRfBioConfig(*receiver, *set, write, writeMs), write.podType, write.podId};
  });
}

void p5463_PodConfigPanel::OnWrite5311Config(wxCommandEvent&) {
  if (!receiver_) return;
  const int tr = receiver5311_->GetSelection();
  const int preset = panel5311_->GetConfigurationChoice()->GetSelection();
  if (tr < 0 || tr > 1) {
    rfgui::Tell(this, "Choose a receiver first; nothing was written.");
    return;
  }
  if (preset < 0 || preset >= kRfPodPresetCount) {
    rfgui::Tell(this, "Choose a configuration first; nothing was written to the pod.");
    return;
  }
  Rf5311Write write;
  write.tr = tr;
  write.preset = preset;
  write.rate = panel5311_->GetChosenRate();
  RfChannelToWire(band_, GetChannel(tr), &write.wireChannel, &write.wireBand);
  write.podType = podDeviceType_;
  write.podId = podId_;
  p5463* receiver = receiver_;
  p5311_CommandSet* set = &set5311_;
  const int writeMs = timing_.writeMs;
  // mutable because WriteRf5311Config gets a pointer to this copy of `write`, whose podType and
  // podId are read after the call.
  RunWrite("Writing the configuration", [receiver, set, write, writeMs]() mutable {
    const std::string failure = WriteRf5311Config(*receiver, *set, &write, writeMs);
    return WriteResult{failure, write.podType, write.podId};
  });
}

void p5463_PodConfigPanel::SetState(int state) {
  state_ = state;
  // States 2 and 3 lock the channel controls and Connect. Disconnect and the pod panels are left
  // as they are.
  const bool unlocked = state != 2 && state != 3;
  for (wxWindow* control :
       std::initializer_list<wxWindow*>{channelAChoice_, setA_, cancelA_, channelBChoice_, setB_, cancelB_})
    control->Enable(unlocked);
  connect_->Enable(unlocked && !podConnected_);
}

bool p5463_PodConfigPanel::IsBusy() const {
  // The panel is busy while its own procedures or any pod panel's procedures run.
  return procedures_.IsBusy() || panel5461_->IsBusy() || panel5462_->IsBusy() || panel5311_->IsBusy();
}
