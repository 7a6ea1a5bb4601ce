// The A/D offsets the preamplifier measures for each channel under each
// high-pass setting: "Measure" has the unit measure them anew, "Get" reads
// the stored ones; "Show A/D" shows raw counts instead of volts.
#pragma once

#include <array>
#include <cstdint>
#include <wx/panel.h>

#include "core/pod/gui/PanelProcedures.h"

class p5310;
class wxButton;
class wxCheckBox;
class wxStaticText;

class p5310_OffsetsPanel : public wxPanel {
 public:
  enum { kMeasureId = 0, kGetId = 1, kShowCountsId = 2 };

  p5310_OffsetsPanel(wxWindow* parent, const wxString& name = "p5310_OffsetsPanel");

  // What ran on the device before is ended.
  void SetDevice(p5310* device);
  // Fills the table from the device's stored offsets ("GetOffsets"), on the
  // panel's worker; a failed exchange keeps the table.
  void ReadStored();
  bool IsBusy() const { return procedures_.IsBusy(); }
  void RefreshLabels();

  // The text of a count: itself with "%d", or (count + 0.5) x 0.00025 V in
  // single precision with "%0.3f".
  static wxString Format(int16_t count, bool showCounts);

  const std::array<int16_t, 16>& GetOffsets() const { return offsets_; }
  // A cell's label; the window's own GetLabel stays beside it.
  using wxPanel::GetLabel;
  wxStaticText* GetLabel(int channel, int highPass) const {
    return labels_[static_cast<size_t>(4 * channel + highPass)];
  }
  wxCheckBox* GetShowCountsForTesting() const { return showCounts_; }

 private:
  void OnCommand(wxCommandEvent& event);
  // Measures ("MeasureOffsets") or reads the stored offsets on the worker, then shows them.
  void ReadOffsets(bool measure);

  p5310* device_ = nullptr;
  wxButton* measure_;
  wxButton* get_;
  wxCheckBox* showCounts_;
  std::array<wxStaticText*, 16> labels_{};
  std::array<int16_t, 16> offsets_{};
  // Last: its worker is stopped before anything it reports to goes.
  PanelProcedures procedures_{this, "5310-offsets"};
};
