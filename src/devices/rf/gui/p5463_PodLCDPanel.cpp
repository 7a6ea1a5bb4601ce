/*
 * Shows the receiver's LCD switch and, for each of the eight slots, a spin control and a signal
 * bar fed by the receiver's signal-strength streams. SetDevice moves the per-slot callbacks from
 * one receiver to the next. Each callback carries a SlotContext naming this panel and its slot, so
 * the static OnStrength can route a value to UpdateSignal. UpdateSignal folds the value into the
 * slot's history on the delivering thread and queues ShowSignal with CallAfter; only ShowSignal
 * touches the controls.
 */
#include "devices/rf/gui/p5463_PodLCDPanel.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "core/widgets/WidgetEvents.h"
#include "devices/rf/gui/RfPanelSupport.h"
#include "devices/rf/gui/RfSignalBar.h"
#include "devices/rf/p5463.h"

namespace {

constexpr int kBarRange = 64;

// Fixed 100-pixel centred label that keeps its width; border is OR-ed into the style, so callers
// pass a border flag or 0 for none.
wxStaticText* Label(wxWindow* parent, const wxString& text, long border = 0) {
  return new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxSize(100, -1),
                          wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE | border);
}

}  // namespace

wxColour p5463_PodLCDPanel::GradeColour(int grade) {
  switch (grade) {
    case 0: return wxColour(0, 192, 0);
    case 1: return wxColour(240, 240, 10);
    default: return wxColour(192, 0, 0);
  }
}

p5463_PodLCDPanel::p5463_PodLCDPanel(wxWindow* parent, const wxString& name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(Label(this, "  "));
  auto* lcdRow = new wxBoxSizer(wxHORIZONTAL);
  lcdBox_ = new wxCheckBox(this, kLcdId, "", wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE);
  jex::widgets::BindFrom(this, wxEVT_CHECKBOX, lcdBox_, [this](wxCommandEvent& event) { OnLCDControl(event); });
  // The box starts checked; nothing is sent to the receiver until the user toggles it.
  lcdBox_->SetValue(true);
  lcdRow->Add(lcdBox_, 0, wxALIGN_CENTER_VERTICAL);
  lcdRow->Add(Label(this, "  LCD On/Off Control", wxBORDER_SIMPLE), 0, wxALIGN_CENTER_VERTICAL);
  sizer->Add(lcdRow);
  sizer->Add(Label(this, "  "));
  auto* title = new wxBoxSizer(wxHORIZONTAL);
  title->Add(Label(this, "  "));
  title->Add(new wxStaticText(this, wxID_ANY, "  RF Signal Strength "));
  sizer->Add(title);
  for (int k = 0; k < kSlots; ++k) {
    const wxString slot = wxString::Format("%c%d", k < 4 ? 'A' : 'B', k % 4 + 1);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(Label(this, "  " + slot + " "), 0, wxALIGN_CENTER_VERTICAL);
    spins_[Slot(k)] = new wxSpinCtrl(this, wxID_ANY, "0", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, 250, 0);
    row->Add(spins_[Slot(k)], 0, wxALIGN_CENTER_VERTICAL);
    bars_[Slot(k)] = new RfSignalBar(this, kBarRange, wxSize(300, 20), " RSSI " + slot + " ");
    row->Add(bars_[Slot(k)], 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    sizer->Add(row);
    // Each element's address is what AddAnalogCallback gets and what RemoveAnalogCallback must
    // match, so these contexts are filled once here and never moved.
    contexts_[Slot(k)] = {this, k};
  }
  SetSizer(sizer);
}

p5463_PodLCDPanel::~p5463_PodLCDPanel() {
  DetachStreams();
  receiver_ = nullptr;
}

void p5463_PodLCDPanel::SetDevice(p5463* receiver) {
  // Callbacks come off the old receiver before receiver_ changes; afterwards DetachStreams could
  // no longer reach them.
  DetachStreams();
  receiver_ = receiver;
  if (receiver_) {
    AttachStreams();
    Enable();
  } else {
    Disable();
  }
}

void p5463_PodLCDPanel::AttachStreams() {
  if (!receiver_) return;
  for (int k = 0; k < kSlots; ++k)
    receiver_->GetSignalStream(k)->AddAnalogCallback(&p5463_PodLCDPanel::OnStrength, &contexts_[Slot(k)]);
}

void p5463_PodLCDPanel::DetachStreams() {
  if (!receiver_) return;
  for (int k = 0; k < kSlots; ++k)
    receiver_->GetSignalStream(k)->RemoveAnalogCallback(&p5463_PodLCDPanel::OnStrength, &contexts_[Slot(k)]);
}

void p5463_PodLCDPanel::OnStrength(double* values, void* context, cpHighTime*) {
  auto* slot = static_cast<SlotContext*>(context);
  if (!slot || !values) return;
  // Only the low byte of the truncated first value is kept: 300.7 becomes 300, and 300 & 0xFF
  // gives 44.
  const auto value = static_cast<uint8_t>(static_cast<int>(values[0]) & 0xFF);
  slot->panel->UpdateSignal(slot->slot, value);
}

void p5463_PodLCDPanel::UpdateSignal(int slot, uint8_t value) {
  // Checked before indexing, since Slot() would otherwise wrap an out-of-range slot onto another
  // one (9 onto 1).
  if (slot < 0 || slot >= kSlots || !shown_.load()) return;
  const RfSignalHistory::Shown shown = histories_[Slot(slot)].Add(value);
  CallAfter([this, slot, shown] { ShowSignal(slot, shown); });
}

void p5463_PodLCDPanel::ShowSignal(int slot, RfSignalHistory::Shown shown) {
  spins_[Slot(slot)]->SetValue(shown.maximum);
  RfSignalBar* bar = bars_[Slot(slot)];
  bar->SetValue(shown.gauge);
  // The bar is recoloured only when the history reports a change of grade.
  if (shown.gradeChanged) bar->SetBarColour(GradeColour(shown.grade));
}

void p5463_PodLCDPanel::OnLCDControl(wxCommandEvent&) {
  if (!receiver_) return;
  uint8_t enable = lcdBox_->GetValue() ? 1 : 0;
  // A true result keeps the box as the user set it; otherwise the box is flipped back to its
  // former value.
  if (receiver_->SendCommand("LCD_Control", &enable)) return;
  lcdBox_->SetValue(!enable);
  rfgui::Tell(this, "Unable to switch the LCD.  Check connection.");
}
