// The four data streams one transceiver of the wireless receiver feeds
// (transceiver A: streams 0-3, B: 4-7), one row each: whether the stream is
// in use, the pod model and id that feed it, its rate, data type and name,
// and a button that clears it. It shows the receiver's own record of each
// stream; "Use" and "Clear" also go to the receiver (a failure is told and
// the row goes back to what it was), renaming stays local.
//
// The receiver is set by the receiver's settings panel and not owned; what
// waits for its replies runs on the panel's worker (PanelProcedures), in the
// order given, and ends when another receiver (or none) is set.
#pragma once

#include <array>
#include <wx/colour.h>

#include "core/pod/gui/PanelProcedures.h"
#include "core/pod/gui/PodControlPanel.h"

class p5463;
class wxButton;
class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

class p5463_ReceiverControlPanel : public PodControlPanel {
 public:
  enum { kUseId = 0, kClearId = 4, kNameId = 8 };  // + row 0-3
  static constexpr int kRows = 4;

  p5463_ReceiverControlPanel(wxWindow* parent, int transceiver, const wxString& name = "p5463_TRC103_ConfigPanel");

  void SetReceiver(p5463* receiver);
  bool IsBusy() const override { return procedures_.IsBusy(); }
  p5463* GetReceiver() const { return receiver_; }
  int GetTransceiver() const { return transceiver_; }

  // Redraws the rows from the receiver's records. Where 5311-family pods
  // share the transceiver with 5461/5462 pods, the 5311-family streams are
  // cleared first (locally).
  void RefreshFromDevice();

  // ---- PodControlPanel
  void UpdateFromDevice() override { RefreshFromDevice(); }
  // 2 locks the rows (names included), 3 all but the names.
  void SetState(int state) override;
  int GetState() override { return state_; }

  // The controls of row 0-3.
  wxCheckBox* GetUseBoxForTesting(int row) const { return rows_[Row(row)].use; }
  wxStaticText* GetDeviceLabelForTesting(int row) const { return rows_[Row(row)].device; }
  wxStaticText* GetIdLabelForTesting(int row) const { return rows_[Row(row)].id; }
  wxStaticText* GetRateLabelForTesting(int row) const { return rows_[Row(row)].rate; }
  wxStaticText* GetTypeLabelForTesting(int row) const { return rows_[Row(row)].type; }
  wxTextCtrl* GetNameBoxForTesting(int row) const { return rows_[Row(row)].name; }
  wxButton* GetClearButtonForTesting(int row) const { return rows_[Row(row)].clear; }

  static const wxColour kEnabledColour;
  static const wxColour kDisabledColour;

  void OnUse(wxCommandEvent& event);
  void OnClear(wxCommandEvent& event);
  void OnName(wxCommandEvent& event);

 private:
  struct RowControls {
    wxCheckBox* use;
    wxStaticText* device;
    wxStaticText* id;
    wxStaticText* rate;
    wxStaticText* type;
    wxTextCtrl* name;
    wxButton* clear;
  };
  static size_t Row(int row) { return static_cast<size_t>(row) % kRows; }
  int StreamOf(int row) const { return row + 4 * transceiver_; }
  void Colour(int row, bool enabled);

  p5463* receiver_ = nullptr;
  const int transceiver_;
  int state_ = 0;
  std::array<RowControls, kRows> rows_;
  // Last: its worker is stopped before anything it reports to goes.
  PanelProcedures procedures_{this, "5463-streams"};
};
