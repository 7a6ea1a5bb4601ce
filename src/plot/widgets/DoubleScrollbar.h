// A horizontal scroll bar over a range of doubles (the video seek bar, in
// seconds). The toolkit's bar keeps an integer thumb position; a scale that is
// recomputed whenever the range, the step or the size changes turns it into
// a value: one position is worth (maximum - minimum) / positions, at most the
// step. Scroll events go to the parent as usual; it reads GetValue.
#pragma once

#include <wx/scrolbar.h>

class wxDoubleScrollbar : public wxScrollBar {
 public:
  static constexpr int kWindowId = 3;

  wxDoubleScrollbar(wxWindow* parent, const wxString& name = "doublescrollBar");

  // Keeps the current value where the new range allows.
  void SetRange(double minimum, double maximum);
  void SetStep(double step);
  // Takes effect at the next rescale (range, step or size change).
  void SetPageSize(double page);

  // Values outside the range are limited by the toolkit's bar.
  void SetValue(double value);
  double GetValue() const;

  double GetMinimum() const { return minimum_; }
  double GetMaximum() const { return maximum_; }
  double GetStep() const { return step_; }
  double GetPageSizeValue() const { return pageSize_; }
  double GetTicksPerUnit() const { return ticksPerUnit_; }
  int GetRangeTicks() const { return rangeTicks_; }
  int GetPageTicks() const { return pageTicks_; }

 private:
  // Recomputes the scale and puts the thumb at `value` (read with the old scale).
  void Rescale(double value);
  void OnSize(wxSizeEvent& event);

  double minimum_ = 0.0;
  double maximum_ = 100.0;
  double step_ = 1.0;
  double pageSize_ = 10.0;
  double ticksPerUnit_ = 0.0;
  int thumbSize_ = 1;
  int rangeTicks_ = 0;
  int pageTicks_ = 0;
};
