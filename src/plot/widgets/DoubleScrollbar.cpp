/*
 * Maps a double range onto the integer positions of a wx scroll bar. Rescale derives the position
 * count, the page in positions and ticksPerUnit_ from the range, step and page size. It then puts
 * the thumb back at a value read with the old scale. SetValue and GetValue convert through
 * ticksPerUnit_.
 */
#include "plot/widgets/DoubleScrollbar.h"

#include <cmath>
#include <limits>

namespace {

// A tick count as an int, non-negative and within the toolkit's range.
int TickCount(double ticks) {
  // Infinite or NaN counts, such as a range over a zero step, become the largest int.
  if (!std::isfinite(ticks)) return std::numeric_limits<int>::max();
  ticks = std::fabs(ticks);
  // fabs turns a reversed range into a positive count.
  return ticks >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(ticks);
}

}  // namespace

wxDoubleScrollbar::wxDoubleScrollbar(wxWindow* parent, const wxString& name)
    : wxScrollBar(parent, kWindowId, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL, wxDefaultValidator, name) {
  Bind(wxEVT_SIZE, &wxDoubleScrollbar::OnSize, this);
  // Sets up the scale for the default 0–100 range.
  Rescale(minimum_);
}

void wxDoubleScrollbar::SetRange(double minimum, double maximum) {
  // The value is read before the fields change, since GetValue uses the old minimum and scale.
  double value = GetValue();
  minimum_ = minimum;
  maximum_ = maximum;
  Rescale(value);
}

void wxDoubleScrollbar::SetStep(double step) {
  double value = GetValue();
  step_ = step;
  Rescale(value);
}

void wxDoubleScrollbar::SetPageSize(double page) { pageSize_ = page; }

void wxDoubleScrollbar::SetValue(double value) {
  double position = std::trunc((value - minimum_) * ticksPerUnit_);
  // Truncated, then limited to 0 through rangeTicks_; a NaN position becomes 0.
  if (!std::isfinite(position) || position < 0) position = 0;
  if (position > rangeTicks_) position = rangeTicks_;
  SetThumbPosition(static_cast<int>(position));
}

double wxDoubleScrollbar::GetValue() const {
  // A range of one position or fewer has no scale, and every read gives the minimum.
  if (ticksPerUnit_ == 0.0) return minimum_;
  return GetThumbPosition() / ticksPerUnit_ + minimum_;
}

void wxDoubleScrollbar::Rescale(double value) {
  double span = maximum_ - minimum_;
  // Range 0–10 with step 3 gives ceil(3.33) = 4 positions and ticksPerUnit_ 0.4, so each position
  // is worth 2.5.
  rangeTicks_ = TickCount(std::ceil(span / step_));
  // An empty range still gets one position.
  if (rangeTicks_ == 0) rangeTicks_ = 1;
  pageTicks_ = TickCount(std::floor(pageSize_ / step_));
  if (pageTicks_ == 0) pageSize_ = 1.0;
  thumbSize_ = 1;
  ticksPerUnit_ = rangeTicks_ > 1 ? rangeTicks_ / span : 0.0;
  SetScrollbar(0, thumbSize_, rangeTicks_, pageTicks_, true);
  Refresh();
  SetValue(value);
}

void wxDoubleScrollbar::OnSize(wxSizeEvent& event) {
  Rescale(GetValue());
  // Skipped so the default size handling still runs.
  event.Skip();
}
