/*
 * Shows and edits the stream records of one receiver transceiver as grid rows: device, pod id,
 * sample rate, data type, a use box, an editable name and a Clear button. RefreshFromDevice copies
 * the receiver's stream records into the rows. Use and Clear send commands through procedures_,
 * whose result handlers undo the local record or refresh the rows; name edits change only the
 * receiver's local record. Each control's id is its base id plus the row, so one handler serves
 * every row.
 */
#include "devices/rf/gui/p5463_ReceiverControlPanel.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/util/Utf8String.h"
#include "core/widgets/WidgetEvents.h"
#include "devices/rf/RfPodTypes.h"
#include "devices/rf/gui/RfPanelSupport.h"
#include "devices/rf/p5463.h"

const wxColour p5463_ReceiverControlPanel::kEnabledColour(133, 207, 133);
const wxColour p5463_ReceiverControlPanel::kDisabledColour(207, 133, 133);

namespace {

// Fixed-width, bordered, centred cell that keeps its width when its label changes.
wxStaticText* Cell(wxWindow* parent, const wxString& text, int width) {
  return new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxSize(width, -1),
                          wxBORDER_SIMPLE | wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
}

// Thin wrappers for the two pod families that RefreshFromDevice keeps from sharing a transceiver.
bool IsFastFamily(uint16_t type) { return RfIsMultiChannelPodType(type); }
bool IsBioFamily(uint16_t type) { return RfIsBioPodType(type); }

}  // namespace

p5463_ReceiverControlPanel::p5463_ReceiverControlPanel(wxWindow* parent, int transceiver, const wxString& name)
    : PodControlPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name),
      transceiver_(transceiver ? 1 : 0) {
  // Seven columns: Use, the five headers and an unlabelled 40-pixel column for the Clear buttons;
  // only Device, ID and Sample Rate grow.
  auto* grid = new wxFlexGridSizer(7, 0, 0);
  grid->AddGrowableCol(1, 1);
  grid->AddGrowableCol(2, 1);
  grid->AddGrowableCol(3, 1);
  grid->SetFlexibleDirection(wxHORIZONTAL);
  grid->Add(Cell(this, "Use", 30), 0, wxEXPAND);
  for (const char* header : {"Device", "ID", "Sample Rate", "Data Type", "Name"})
    grid->Add(Cell(this, header, 100), 0, wxEXPAND);
  grid->Add(Cell(this, "", 40), 0, wxEXPAND);
  for (int r = 0; r < kRows; ++r) {
    RowControls& row = rows_[Row(r)];
    // The ids kUseId + r, kNameId + r and kClearId + r let OnUse, OnName and OnClear recover the
    // row by subtracting the base id.
    row.use = new wxCheckBox(this, kUseId + r, "", wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE);
    row.device = Cell(this, "None", 100);
    row.id = Cell(this, "-1", 100);
    row.rate = Cell(this, "1", 100);
    row.type = Cell(this, "Unknown", 100);
    row.name = new wxTextCtrl(this, kNameId + r, wxString::Format("%d", r), wxDefaultPosition, wxSize(100, -1),
                              wxBORDER_SIMPLE);
    row.clear = new wxButton(this, kClearId + r, "Clear", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    for (wxWindow* cell :
         std::initializer_list<wxWindow*>{row.use, row.device, row.id, row.rate, row.type, row.name, row.clear})
      grid->Add(cell, 0, wxEXPAND);
    jex::widgets::BindFrom(this, wxEVT_CHECKBOX, row.use, [this](wxCommandEvent& event) { OnUse(event); });
    jex::widgets::BindFrom(this, wxEVT_BUTTON, row.clear, [this](wxCommandEvent& event) { OnClear(event); });
    jex::widgets::BindFrom(this, wxEVT_TEXT, row.name, [this](wxCommandEvent& event) { OnName(event); });
    Colour(r, false);
  }
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(grid, 0, wxEXPAND);
  // The status line is where procedures_ reports what runs.
  sizer->Add(procedures_.CreateStatusLine(this), 0, wxEXPAND | wxALL, 2);
  SetSizer(sizer);
  SetScrollRate(5, 5);
  rfgui::FitScrolled(this);
}

void p5463_ReceiverControlPanel::Colour(int r, bool enabled) {
  const wxColour& colour = enabled ? kEnabledColour : kDisabledColour;
  const RowControls& row = rows_[Row(r)];
  // The use box and the Clear button keep their default colour.
  for (wxWindow* cell : std::initializer_list<wxWindow*>{row.device, row.id, row.type, row.rate, row.name}) {
    cell->SetBackgroundColour(colour);
    cell->Refresh();
  }
}

void p5463_ReceiverControlPanel::RefreshFromDevice() {
  if (!receiver_) return;
  // Transceiver 0 covers streams 0-3, transceiver 1 streams 4-7.
  const int first = 4 * transceiver_;
  bool fast = false, bio = false;
  for (int s = first; s < first + 4; ++s) {
    const uint16_t type = receiver_->GetStreamConfig(s).device_type;
    fast = fast || IsFastFamily(type);
    bio = bio || IsBioFamily(type);
  }
  // When a transceiver's streams mix a multi-channel pod type with a bio type, each multi-channel
  // stream's record is reset to the default before the rows are filled, so the rows show those
  // streams cleared.
  if (fast && bio) {
    for (int s = first; s < first + 4; ++s)
      if (IsFastFamily(receiver_->GetStreamConfig(s).device_type))
        receiver_->ApplyStreamConfig(s, rf_channel_default());
  }
  for (int r = 0; r < kRows; ++r) {
    const rf_stream_config_t c = receiver_->GetStreamConfig(StreamOf(r));
    RowControls& row = rows_[Row(r)];
    row.type->SetLabel(RfDataTypeName(c.data_type));
    row.name->ChangeValue(jex::utf8::ToWx(c.name));  // the same name again: not a change of the user's
    row.use->SetValue(c.enabled != 0);
    // %f prints six decimals: a rate of 500 shows as 500.000000.
    row.rate->SetLabel(wxString::Format("%f", c.sample_rate));
    row.device->SetLabel(RfPodModelText(c.device_type));
    row.id->SetLabel(wxString::Format("%d", c.pod_id));
    Colour(r, c.enabled != 0);
  }
}

void p5463_ReceiverControlPanel::SetState(int state) {
  state_ = state;
  // State 2 also locks the names; state 3 locks only Use and Clear.
  const bool locked = state == 2 || state == 3;
  for (const RowControls& row : rows_) {
    row.use->Enable(!locked);
    row.clear->Enable(!locked);
    row.name->Enable(state != 2);
  }
}

void p5463_ReceiverControlPanel::SetReceiver(p5463* receiver) {
  // Pending procedures are cancelled first because their result handlers act through receiver_.
  procedures_.Cancel();
  receiver_ = receiver;
}

void p5463_ReceiverControlPanel::OnUse(wxCommandEvent& event) {
  const int r = event.GetId() - kUseId;
  if (!receiver_ || r < 0 || r >= kRows) return;
  const bool enabled = rows_[Row(r)].use->GetValue();
  // The row and the local record change at once; the command follows on the worker, and a failure
  // reverts both.
  Colour(r, enabled);
  const int stream = StreamOf(r);
  receiver_->SetStreamEnabled(stream, enabled);
  Refresh();
  // The worker gets the receiver pointer by value rather than reading receiver_.
  p5463* receiver = receiver_;
  procedures_.Run<PodResult>(
      enabled ? "Switching the stream on" : "Switching the stream off",
      [receiver, stream, enabled](const PanelProcedures::Context&) {
        return receiver->StreamChannelEnable(static_cast<uint8_t>(stream), enabled ? 1 : 0);
      },
      [this, r, stream, enabled](const PodResult& result) {
        // On success the box and the record already match what was sent.
        if (result == kPodOk) return;
        // The receiver did not take it: the row shows what it still does.
        receiver_->SetStreamEnabled(stream, !enabled);
        rows_[Row(r)].use->SetValue(!enabled);
        Colour(r, !enabled);
        Refresh();
        rfgui::Tell(this, wxString::Format("Unable to switch stream %d %s.  Check connection.", stream,
                                           enabled ? "on" : "off"));
      });
}

void p5463_ReceiverControlPanel::OnClear(wxCommandEvent& event) {
  const int r = event.GetId() - kClearId;
  if (!receiver_ || r < 0 || r >= kRows) return;
  const int stream = StreamOf(r);
  p5463* receiver = receiver_;
  procedures_.Run<PodResult>(
      "Clearing the stream",
      [receiver, stream](const PanelProcedures::Context&) {
        // The record is saved so that a refused clear restores it as it was.
        const rf_stream_config_t before = receiver->GetStreamConfig(stream);
        receiver->ApplyStreamConfig(stream, rf_channel_default());
        const PodResult result = receiver->SetStreamInfo(static_cast<uint8_t>(stream), 0, 0, 0, 1);
        if (result != kPodOk) receiver->ApplyStreamConfig(stream, before);
        return result;
      },
      [this, stream](const PodResult& result) {
        if (result != kPodOk)
          rfgui::Tell(this, wxString::Format("Unable to clear stream %d.  Check connection.", stream));
        // Rows are refreshed whether or not the clear went through, so they show the record the
        // receiver now holds.
        RefreshFromDevice();
      });
}

void p5463_ReceiverControlPanel::OnName(wxCommandEvent& event) {
  const int r = event.GetId() - kNameId;
  if (!receiver_ || r < 0 || r >= kRows) return;
  // Every text change writes the name to the receiver's local record; RefreshFromDevice uses
  // ChangeValue, which sends no text event, so its own updates never come back here.
  receiver_->SetStreamName(StreamOf(r), jex::utf8::FromWx(rows_[Row(r)].name->GetValue()));
}
