/*
 * Implements the value axis widget: two number boxes for the bounds sit at the top and bottom of a
 * strip that DrawTo paints with ticks, labels and title in either orientation. A typed bound goes
 * through OnBound, which checks it against the other bound and the viewport's usable range before
 * storing it, updating the format and posting the axis-changed event; SetUpper and SetLower store
 * without an event. UpdateFormat keeps format_ and the boxes' format in step with the bounds, and
 * each vertical paint records its drawn labels in drawnLabels_.
 */
#include "plot/pgl/pglAxis.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <wx/dcbuffer.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "core/widgets/FloatSpinCtrl.h"
#include "core/widgets/WidgetEvents.h"
#include "platform/modal/ModalSeam.h"
#include "plot/pgl/pglViewport.h"
#include "plot/plot2d/BoundText.h"

wxDEFINE_EVENT(wxEVT_COMMAND_AXIS_CHANGED, wxCommandEvent);

namespace {

// A pixel position from a world offset, kept within what an int and a
// device context can take.
int ToPixel(double v) { return static_cast<int>(std::clamp(v, -1e6, 1e6)); }

}  // namespace

pgl_wxAxis::pgl_wxAxis(wxWindow* parent, const wxString& name)
    : wxScrolledWindow(parent, kWindowId, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, name),
      font_(wxFontInfo(8).Light()) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  InheritAttributes();
  SetBackgroundColour(parent->GetBackgroundColour());
  SetForegroundColour(parent->GetForegroundColour());
  format_ = ChooseTickFormat(1.0, 0.0);  // "%0.3f"
  // The boxes accept any double; whether a bound is acceptable is decided only in OnBound.
  upperBox_ = new wxFloatSpinCtrl(this, ID_UPPER_BOX, -DBL_MAX, DBL_MAX, 1.0, "%0.3f");
  lowerBox_ = new wxFloatSpinCtrl(this, ID_LOWER_BOX, -DBL_MAX, DBL_MAX, 1.0, "%0.3f");
  for (wxFloatSpinCtrl* box : {upperBox_, lowerBox_}) {
    box->SetBackgroundColour(GetBackgroundColour());
    box->GetTextCtrl()->SetBackgroundColour(GetBackgroundColour());
  }
  upperBox_->SetValue(1.0);
  lowerBox_->SetValue(-1.0);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(upperBox_, 0, wxALIGN_RIGHT, 0);
  sizer->AddStretchSpacer(1);
  sizer->Add(lowerBox_, 0, wxALIGN_RIGHT, 0);  // at the bottom, after the spacer
  SetSizer(sizer);

  Bind(wxEVT_COMMAND_FLOATSPIN_UPDATED, &pgl_wxAxis::OnBound, this);
  // Empty on purpose: with the paint background style, OnPaint fills the whole client area itself.
  Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
  Bind(wxEVT_SIZE, &pgl_wxAxis::OnSize, this);
  Bind(wxEVT_PAINT, &pgl_wxAxis::OnPaint, this);
  // Derives the format from the default bounds and hands it to both boxes if its text differs from
  // format_.
  UpdateFormat();
}

void pgl_wxAxis::SetUpper(double value) {
  upper_ = value;
  upperBox_->SetValue(value);
  UpdateFormat();
}

void pgl_wxAxis::SetLower(double value) {
  lower_ = value;
  lowerBox_->SetValue(value);
  UpdateFormat();
}

void pgl_wxAxis::UpdateFormat() {
  TickFormat format = ChooseTickFormat(upper_ - lower_, std::max(std::fabs(upper_), std::fabs(lower_)));
  Refresh();
  // Only a changed text is passed to the boxes; the refresh above is queued either way.
  if (format.text != format_.text) SetFormat(format);
}

void pgl_wxAxis::SetFormat(const TickFormat& format) {
  format_ = format;
  upperBox_->SetFormat(format.text);
  lowerBox_->SetFormat(format.text);
  Refresh();
}

wxString pgl_wxAxis::GetTitleText() const { return showUnits_ ? title_ + " " + units_ : title_; }

// The other bound keeps its stored value, so typing 5 in the upper box while lower_ is 10 gives
// CheckBounds(10, 5) and is refused.
void pgl_wxAxis::OnBound(wxCommandEvent& event) {
  const int id = event.GetId();
  if (id != ID_UPPER_BOX && id != ID_LOWER_BOX) return;
  wxFloatSpinCtrl* box = id == ID_UPPER_BOX ? upperBox_ : lowerBox_;
  const double typed = box->GetValue();
  const double upper = id == ID_UPPER_BOX ? typed : upper_;
  const double lower = id == ID_LOWER_BOX ? typed : lower_;
  // The view cannot turn upside down or shrink to nothing: such bounds are
  // refused, and the box shows the bound it had.
  BoundCheck check = CheckBounds(lower, upper);
  // Bounds that pass the order check must also lie within what the viewport can show.
  if (check == BoundCheck::Ok && !pglViewport::IsUsableRange(lower, upper)) check = BoundCheck::OutOfRange;
  if (check != BoundCheck::Ok) {
    // The box is restored before the message box opens, so the refused value is not left on
    // screen.
    box->SetValue(id == ID_UPPER_BOX ? upper_ : lower_);
    if (check == BoundCheck::Reversed)
      jex::modal::MessageBox("Error:  Upper bound is lower than the lower bound!", "Bound Check Error",
                             wxOK | wxICON_ERROR, this);
    else
      jex::modal::MessageBox("Error:  The bounds must be finite numbers within the range of the plot!",
                             "Bound Check Error", wxOK | wxICON_ERROR, this);
    return;
  }
  upper_ = upper;
  lower_ = lower;
  // Re-shown before UpdateFormat, which may then give both boxes a format for the new range.
  box->SetValue(typed);
  UpdateFormat();
  // Posted after upper_ and lower_ are stored, so a handler reading GetUpper and GetLower sees the
  // new bounds.
  jex::widgets::PostChange(this, wxEVT_COMMAND_AXIS_CHANGED);
}

void pgl_wxAxis::OnSize(wxSizeEvent& event) {
  Refresh();
  event.Skip();  // the sizer places the boxes
}

void pgl_wxAxis::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  // The same routine draws onto other device contexts at an offset; here at the origin with the
  // client size.
  DrawTo(dc, 0, 0, GetClientSize());
}

void pgl_wxAxis::DrawTo(wxDC& dc, int x0, int y0, const wxSize& size) {
  const int w = size.x, h = size.y;
  const wxColour background = GetBackgroundColour();
  dc.SetPen(wxPen(background, 1));
  dc.SetBrush(wxBrush(background));
  dc.DrawRectangle(x0, y0, w, h);
  dc.SetFont(font_);
  dc.SetPen(wxPen(GetForegroundColour(), 3, wxPENSTYLE_SOLID));
  dc.SetTextForeground(GetForegroundColour());
  dc.SetClippingRegion(x0, y0, w, h);

  // Without a finite, positive span the scale is 0 and no ticks are drawn, only the bound texts.
  const bool usable = std::isfinite(upper_ - lower_) && upper_ > lower_;
  const wxString lowerText = format_.Format(lower_);
  const wxString upperText = format_.Format(upper_);
  if (orientation_ == wxVERTICAL) {
    // Negative, so upper_ maps to y 0 and lower_ to y h: with h 200 and bounds 0 to 100 the scale
    // is -2, and a tick at 25 lands at (25 - 100) * -2 = 150.
    const double scale = usable ? -(h / (upper_ - lower_)) : 0;
    const int t = dc.GetTextExtent("0").y;
    // Round ticks far enough apart for a label each, centred on its tick;
    // none where the bounds (their boxes on screen) are.
    constexpr int kGap = 4;
    const int top = std::max(t, upperBox_->IsShown() ? upperBox_->GetRect().GetBottom() + 1 : 0) + kGap;
    const int bottom = h - std::max(t, lowerBox_->IsShown() ? h - lowerBox_->GetRect().GetTop() : 0) - kGap;
    // Ticks are spaced at least one label height plus the gap apart over the strip's height.
    const AxisTicks ticks = usable ? ComputeSpacedTicks(lower_, upper_, h, t + kGap) : AxisTicks{};
    const TickFormat tickFormat = StepTickFormat(ticks.step, std::max(std::fabs(lower_), std::fabs(upper_)));
    drawnLabels_.clear();
    for (double v : ticks.values) {
      const int y = ToPixel((v - upper_) * scale);
      // The tick mark runs kEndTickLength pixels in from the right edge and is drawn even when its
      // label is skipped.
      dc.DrawLine(x0 + w, y0 + y, x0 + w - kEndTickLength, y0 + y);
      const wxString text = tickFormat.Format(v);
      const int labelTop = y - t / 2;
      if (labelTop < top || labelTop + t > bottom) continue;
      dc.DrawText(text, x0 + 15, y0 + labelTop);
      // The rectangle is in strip coordinates, without x0 and y0.
      drawnLabels_.push_back({v, wxRect(15, labelTop, dc.GetTextExtent(text).x, t)});
    }
    dc.DrawText(lowerText, x0 + 15, y0 + h - dc.GetTextExtent(lowerText).y);
    dc.DrawText(upperText, x0 + 15, y0);
    if (showTitle_) {
      const wxString title = GetTitleText();
      // Rotated 90 degrees, so the title runs upward along the left edge.
      dc.DrawRotatedText(title, x0, y0 + (h + dc.GetTextExtent(title).y) / 2, 90);
    }
  } else {
    const double scale = usable ? w / (upper_ - lower_) : 0;
    // The horizontal axis labels its ticks with format_ and records none in drawnLabels_.
    const AxisTicks ticks = usable ? ComputeAxisTicks(lower_, upper_, 5) : AxisTicks{};
    for (double v : ticks.values) {
      const int x = ToPixel((v - lower_) * scale);
      dc.DrawLine(x0 + x - 1, y0, x0 + x - 1, y0 + 5);
      dc.DrawText(format_.Format(v), x0 + x + 3, y0);
    }
    // A single end tick marks the left edge.
    dc.DrawLine(x0, y0, x0, y0 + kEndTickLength);
    dc.DrawText(lowerText, x0 + 3, y0);
    dc.DrawText(upperText, x0 + w - dc.GetTextExtent(upperText).x - 3, y0);
    if (showTitle_) {
      const wxString title = GetTitleText();
      dc.DrawText(title, x0 + (w - dc.GetTextExtent(title).x) / 2, y0 + 15);
    }
  }
  // The caller's device context is left without clipping.
  dc.DestroyClippingRegion();
}
