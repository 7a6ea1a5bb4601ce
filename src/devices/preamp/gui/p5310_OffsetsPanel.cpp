/*
 * Shows a table of sixteen offsets, one per channel and high-pass setting, and fetches them from
 * the device on the panel's worker. The Measure and Get buttons both run ReadOffsets, which calls
 * the device on the worker. Back on the panel, it stores the values when the exchange succeeded
 * and redraws the labels from offsets_. The Show A/D box only switches how RefreshLabels formats
 * the stored counts.
 */
#include "devices/preamp/gui/p5310_OffsetsPanel.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "core/pod/PodEvent.h"
#include "core/streams/AnalogProperties.h"
#include "core/widgets/WidgetEvents.h"
#include "devices/preamp/p5310.h"

p5310_OffsetsPanel::p5310_OffsetsPanel(wxWindow* parent, const wxString& name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name) {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Offsets");
  wxWindow* area = box->GetStaticBox();
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  measure_ = new wxButton(area, kMeasureId, "Measure");
  get_ = new wxButton(area, kGetId, "Get");
  showCounts_ = new wxCheckBox(area, kShowCountsId, "Show A/D");
  row->Add(measure_, 0, wxALL, 1);
  row->Add(get_, 0, wxALL, 1);
  row->Add(showCounts_, 0, wxALL | wxALIGN_CENTER_VERTICAL, 1);
  const auto onCommand = [this](wxCommandEvent& event) { OnCommand(event); };
  jex::widgets::BindFrom(this, wxEVT_BUTTON, measure_, onCommand);
  jex::widgets::BindFrom(this, wxEVT_BUTTON, get_, onCommand);
  jex::widgets::BindFrom(this, wxEVT_CHECKBOX, showCounts_, onCommand);
  box->Add(row, 0, wxEXPAND);
  auto* grid = new wxFlexGridSizer(5, 0, 0);
  // An empty corner cell comes first, then one header per high-pass name across the top row. The
  // grid has five columns: a row label and four values.
  grid->Add(new wxStaticText(area, wxID_ANY, wxEmptyString), 0, wxEXPAND | wxALL, 2);
  for (const char* header : p5310_high_pass_names)
    grid->Add(new wxStaticText(area, wxID_ANY, header, wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL), 0,
              wxEXPAND | wxALL, 2);
  for (int c = 0; c < 4; ++c) {
    grid->Add(new wxStaticText(area, wxID_ANY, wxString::Format("Ch %d", c + 1)), 0, wxEXPAND | wxALL, 2);
    for (int t = 0; t < 4; ++t) {
      auto* label = new wxStaticText(area, wxID_ANY, "     ", wxDefaultPosition, wxSize(60, -1),
                                     wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
      // Cells are stored row by row: channel c under high-pass setting t sits at 4*c + t, the
      // index that GetLabel and offsets_ use; channel 2 under setting 1 is index 9.
      labels_[static_cast<size_t>(4 * c + t)] = label;
      grid->Add(label, 0, wxEXPAND | wxALL, 2);
    }
  }
  box->Add(grid, 0, wxEXPAND);
  box->Add(procedures_.CreateStatusLine(area), 0, wxEXPAND | wxALL, 2);
  SetSizer(box);
  procedures_.AddRacingWindow(measure_);
  procedures_.AddRacingWindow(get_);
}

void p5310_OffsetsPanel::SetDevice(p5310* device) {
  procedures_.Cancel();
  device_ = device;
}

wxString p5310_OffsetsPanel::Format(int16_t count, bool showCounts) {
  // Counts are printed as the raw signed value.
  if (showCounts) return wxString::Format("%d", count);
  // A single converter serves every call and is built on first use; the value is rounded to float
  // before it is formatted.
  static const AnalogProperties converter(14, 2.048, -2.048, 1.0);
  return wxString::Format("%0.3f", static_cast<double>(static_cast<float>(converter.CodeToValue(count))));
}

void p5310_OffsetsPanel::ReadStored() { ReadOffsets(false); }

void p5310_OffsetsPanel::ReadOffsets(bool measure) {
  if (!device_) return;
  struct Offsets {
    PodResult result = kPodOk;
    std::array<int16_t, 16> values{};
  };
  // The worker lambda holds a copy of the device pointer and no panel state; only the completion
  // handler touches the panel.
  p5310* device = device_;
  procedures_.Run<Offsets>(
      measure ? "Measuring the offsets" : "Reading the offsets",
      [device, measure](const PanelProcedures::Context&) {
        Offsets offsets;
        offsets.result =
            measure ? device->MeasureOffsets(offsets.values.data()) : device->GetOffsets(offsets.values.data());
        return offsets;
      },
      [this](const Offsets& offsets) {
        // A failed exchange leaves offsets_ as it was, but the labels are still redrawn from it.
        if (offsets.result == kPodOk) offsets_ = offsets.values;
        RefreshLabels();
      },
      true);
}

void p5310_OffsetsPanel::RefreshLabels() {
  const bool counts = showCounts_->IsChecked();
  for (size_t i = 0; i < labels_.size(); ++i) labels_[i]->SetLabel(Format(offsets_[i], counts));
}

void p5310_OffsetsPanel::OnCommand(wxCommandEvent& event) {
  switch (event.GetId()) {
    case kMeasureId: ReadOffsets(true); break;
    case kGetId: ReadOffsets(false); break;
    // The Show A/D box lands here: it reformats the stored offsets and sends nothing to the
    // device.
    default: RefreshLabels(); break;
  }
}
