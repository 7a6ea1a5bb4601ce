/*
 * Implements an axis strip window with two editable bound boxes. The plot calls Draw while it
 * draws, which records the view and queues one ShowView through CallAfter. ShowView places the
 * boxes and writes the bounds into them, and OnPaint then draws the strip through DrawAxis.
 * EndsFor is shared by box placement and drawing, so the drawn bounds and the boxes land in the
 * same place. Typed text is filtered in OnBoundText, and Enter runs ApplyBounds, which checks both
 * bounds and sets the owner's view.
 */
#include "plot/plot2d/PlotAxisLabel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <wx/dcbuffer.h>
#include <wx/textctrl.h>

#include "core/util/Utf8String.h"
#include "platform/modal/ModalSeam.h"
#include "plot/plot2d/AxisLabelLayout.h"
#include "plot/plot2d/BoundText.h"
#include "plot/plot2d/PlotterWindow.h"

PlotAxisLabel::PlotAxisLabel(wxWindow* parent, const wxString& name)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL, name),
      labelFont_(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_LIGHT) {
  // With the paint background style and the empty erase handler, OnPaint alone fills the
  // background, which wxAutoBufferedPaintDC needs.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  lowerBox_ = new wxTextCtrl(this, ID_LOWER_BOUND, "", wxDefaultPosition, wxSize(65, 20),
                             wxTE_PROCESS_ENTER | wxNO_BORDER, wxDefaultValidator, "text");
  upperBox_ = new wxTextCtrl(this, ID_UPPER_BOUND, "", wxDefaultPosition, wxSize(65, 20),
                             wxTE_PROCESS_ENTER | wxNO_BORDER, wxDefaultValidator, "text");
  // The ShownText records what the program last wrote into each box, for ShowBoundText.
  lowerShown_ = jex::widgets::ShownText(lowerBox_, "");
  upperShown_ = jex::widgets::ShownText(upperBox_, "");
  // Sets the minimum size to a vertical strip's width and a horizontal strip's height.
  SetSizeHints(kStripWidth, kStripHeight);
  if (parent) {
    // These calls reach this class's overrides, so the boxes created above take the parent's
    // colours too.
    SetBackgroundColour(parent->GetBackgroundColour());
    SetForegroundColour(parent->GetForegroundColour());
  }
  Bind(wxEVT_PAINT, &PlotAxisLabel::OnPaint, this);
  Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    // The box places and the label layout depend on the size, so a resize repaints the whole
    // strip.
    Refresh(true);
    event.Skip();
  });
  for (wxTextCtrl* box : {lowerBox_, upperBox_}) {
    box->Bind(wxEVT_TEXT, &PlotAxisLabel::OnBoundText, this);
    box->Bind(wxEVT_TEXT_ENTER, &PlotAxisLabel::OnBoundEnter, this);
    // A bound typed but not entered gives way to the shown one once the box
    // is left (when the focus has gone).
    box->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
      event.Skip();
      // ShowView is deferred until the focus change has finished, so ShouldWrite judges the box
      // once it is no longer being edited.
      CallAfter([this] { ShowView(); });
    });
  }
  Refresh();
}

void PlotAxisLabel::SetOrientation(int orientation) {
  orientation_ = orientation;
  // Tab goes through the boxes as they read: a y axis shows its upper bound
  // on top, an x axis its lower bound on the left.
  if (orientation_ == wxVERTICAL)
    upperBox_->MoveBeforeInTabOrder(lowerBox_);
  else
    lowerBox_->MoveBeforeInTabOrder(upperBox_);
  // The number format depends on the orientation, so it is chosen again.
  format_ = FormatFor(currentView_);
  ShowView();
}

void PlotAxisLabel::SetLabel(const wxString& title) {
  title_ = title;
  Refresh(true);
}

void PlotAxisLabel::ShowTitle(bool show) {
  showTitle_ = show;
  Refresh(true);
}

bool PlotAxisLabel::SetBackgroundColour(const wxColour& colour) {
  // When the base call fails, the boxes keep their colours.
  if (!wxScrolledWindow::SetBackgroundColour(colour)) return false;
  for (wxTextCtrl* box : {lowerBox_, upperBox_})
    if (box) box->SetBackgroundColour(colour);
  return true;
}

bool PlotAxisLabel::SetForegroundColour(const wxColour& colour) {
  if (!wxScrolledWindow::SetForegroundColour(colour)) return false;
  for (wxTextCtrl* box : {lowerBox_, upperBox_})
    if (box) box->SetForegroundColour(colour);
  return true;
}

void PlotAxisLabel::Draw(wxDC&, plot_viewport_t& view) {
  currentView_ = view;
  // Repeated plot draws of an unchanged view schedule no further work.
  if (view == requestedView_) return;
  requestedView_ = view;
  format_ = FormatFor(view);
  ++repaintRequests_;
  // This runs while the plot is drawn: the boxes move, and the strip is
  // drawn anew, once that is done.
  if (showPending_) return;
  showPending_ = true;
  CallAfter([this] {
    showPending_ = false;
    ShowView();
  });
}

void PlotAxisLabel::ShowView() {
  // The call may run after further changes, so the owner's current view is used when there is an
  // owner.
  if (owner_) currentView_ = owner_->GetViewport();
  const Ends ends = EndsFor(currentView_);
  for (const auto& [box, shown, rect, text] : {std::tuple(lowerBox_, &lowerShown_, ends.lowerBox, ends.lower),
                                               std::tuple(upperBox_, &upperShown_, ends.upperBox, ends.upper)}) {
    // A box is resized only when its place changed, which avoids needless size events.
    if (box->GetRect() != rect) box->SetSize(rect);
    ShowBoundText(box, *shown, text);
  }
  Refresh(true);
}

TickFormat PlotAxisLabel::FormatFor(const plot_viewport_t& view) const {
  // The format is chosen from the axis extent and the larger magnitude of its two ends.
  if (orientation_ == wxVERTICAL)
    return ChooseTickFormat(view.height, std::max(std::fabs(view.bottom), std::fabs(view.top)));
  return ChooseTickFormat(view.width, std::max(std::fabs(view.left), std::fabs(view.right)));
}

void PlotAxisLabel::ShowBoundText(wxTextCtrl* box, jex::widgets::ShownText& shown, const wxString& text) {
  // The box being edited keeps what the user typed.
  if (shown.ShouldWrite(box->GetValue(), text)) box->ChangeValue(text);
}

int PlotAxisLabel::LabelHeight() const {
  int height = 0;
  // The window's text extent is measured in the label font, not in the window's own font.
  GetTextExtent("0", nullptr, &height, nullptr, nullptr, &labelFont_);
  return height;
}

wxRect PlotAxisLabel::BoxFor(wxTextCtrl* box, const wxString& text, int x, int y) {
  // GetSizeFromTextSize adds the control's margins to the text width.
  const int width = box->GetSizeFromTextSize(box->GetTextExtent(text).x).x;
  return wxRect(x, y, width, box->GetSize().y);
}

PlotAxisLabel::Ends PlotAxisLabel::EndsFor(const plot_viewport_t& v) const {
  Ends ends;
  const TickFormat format = FormatFor(v);
  if (orientation_ == wxHORIZONTAL) {
    ends.lower = format.Format(v.left);
    // The upper bound comes from the pixel width. Example: left 0, pixels 0 to 800 and xPerPixel
    // 0.5 give an upper bound of 400.
    ends.upper = format.Format(v.left + (v.pixelRight - v.pixelLeft) * v.xPerPixel);
    // Each box as wide as its bound, both inside the strip.
    ends.lowerBox = BoxFor(lowerBox_, ends.lower, 0, 0);
    ends.upperBox = BoxFor(upperBox_, ends.upper, 0, 0);
    // Right-aligned in the strip; a box wider than the strip starts at 0.
    ends.upperBox.x = std::max(0, v.pixelWidth - ends.upperBox.width);
  } else if (orientation_ == wxVERTICAL) {
    // A bound on a tick is written as the ticks are.
    const AxisTicks ticks = ComputeSpacedTicks(v.bottom, v.top, v.pixelBottom - v.pixelTop, LabelHeight() + kVerticalGap);
    const TickFormat tickFormat = StepTickFormat(ticks.step, std::max(std::fabs(v.bottom), std::fabs(v.top)));
    auto boundText = [&](double bound) -> wxString {
      // A step of zero or less gives 0.5 steps, which is never whole, so the general format
      // applies. Example: with a step of 0.25, the bound 1.5 is 6 steps and takes the tick format,
      // while 1.6 is 6.4 steps and takes the general format.
      const double steps = ticks.step > 0 ? bound / ticks.step : 0.5;
      return std::fabs(steps - std::round(steps)) < 1e-9 ? tickFormat.Format(bound) : format.Format(bound);
    };
    ends.upper = boundText(v.top);
    ends.lower = boundText(v.bottom);
    // Each box as wide as its bound, right of the title where there is room,
    // and never past the strip's edge.
    ends.upperBox = BoxFor(upperBox_, ends.upper, 0, 0);
    // Example: a box 40 wide gives 25, clamped to 15; 60 wide gives 5; 70 wide gives 0.
    ends.upperBox.x = std::clamp(kStripWidth - ends.upperBox.width, 0, 15);
    ends.lowerBox = BoxFor(lowerBox_, ends.lower, 0, 0);
    ends.lowerBox.x = std::clamp(kStripWidth - ends.lowerBox.width, 0, 15);
    // The lower box sits at the bottom of the strip.
    ends.lowerBox.y = std::max(0, v.pixelHeight - ends.lowerBox.height);
  }
  return ends;
}

void PlotAxisLabel::DrawAxis(wxDC& dc, int x0, int y0) {
  if (!owner_) return;
  // The view is read fresh from the owner; without an owner nothing is drawn.
  currentView_ = owner_->GetViewport();
  dc.SetFont(labelFont_);
  if (orientation_ == wxHORIZONTAL)
    DrawHorizontal(dc, x0, y0);
  else if (orientation_ == wxVERTICAL)
    DrawVertical(dc, x0, y0);
}

void PlotAxisLabel::DrawHorizontal(wxDC& dc, int x0, int y0) {
  const plot_viewport_t& v = currentView_;
  dc.SetBrush(wxBrush(GetBackgroundColour()));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(x0, y0, v.pixelWidth, kStripHeight);
  dc.SetPen(wxPen(GetForegroundColour(), 3));
  dc.SetTextForeground(GetForegroundColour());

  const Ends ends = EndsFor(v);
  const wxCoord lowerWidth = dc.GetTextExtent(ends.lower).x;
  const wxCoord upperWidth = dc.GetTextExtent(ends.upper).x;
  // Every tick gets its mark; the labels go to every k-th tick, with k as
  // small as keeps them apart from one another and from the bounds.
  constexpr int kGap = 6;
  // Labels must start right of both the drawn lower bound and its box, and end left of the upper
  // ones, each with a gap of kGap.
  const wxCoord leftEnd = std::max<wxCoord>(v.pixelLeft + 3 + lowerWidth, ends.lowerBox.GetRight() + 1) + kGap;
  const wxCoord rightStart = std::min<wxCoord>(v.pixelRight - upperWidth - 3, ends.upperBox.GetLeft()) - kGap;
  const AxisTicks ticks = ComputeAxisTicks(v.left, v.right);
  std::vector<AxisLabelSpan> spans;
  std::vector<wxString> texts;
  for (double value : ticks.values) {
    const int x = v.XToPixel(value);
    // With a 3-pixel pen, the mark is drawn one pixel left of the tick position.
    dc.DrawLine(x - 1, y0, x - 1, y0 + 5);
    texts.push_back(format_.Format(value));
    // Each label starts 3 pixels right of its tick; the span records its extent for the picking.
    spans.push_back({value, x + 3, x + 3 + dc.GetTextExtent(texts.back()).x});
  }
  drawnLabels_.clear();
  drawnValues_.clear();
  // Only the picked labels are drawn and recorded, in the order PickAxisLabels returns them.
  for (size_t i : PickAxisLabels(spans, ticks.step, leftEnd, rightStart, kGap)) {
    dc.DrawText(texts[i], spans[i].left, y0);
    drawnLabels_.push_back(wxRect(spans[i].left, y0, spans[i].right - spans[i].left, dc.GetTextExtent(texts[i]).y));
    drawnValues_.push_back(spans[i].value);
  }

  dc.DrawLine(x0, y0, x0, y0 + 5);
  // The bounds are also drawn as text, where EndsFor places their boxes.
  dc.DrawText(ends.lower, v.pixelLeft + 3, y0);
  dc.DrawText(ends.upper, v.pixelRight - upperWidth - 3, y0);

  if (showTitle_ && !title_.empty()) {
    wxCoord titleWidth = dc.GetTextExtent(title_).x;
    // The title is centred on the strip, 15 pixels below the ticks.
    dc.DrawText(title_, (v.pixelWidth - titleWidth) / 2, y0 + 15);
  }
}

void PlotAxisLabel::DrawVertical(wxDC& dc, int x0, int y0) {
  const plot_viewport_t& v = currentView_;
  dc.SetBrush(wxBrush(GetBackgroundColour()));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(x0, y0, kStripWidth, v.pixelHeight);
  dc.SetPen(wxPen(GetForegroundColour(), 3));
  dc.SetTextForeground(GetForegroundColour());

  const wxCoord h = dc.GetTextExtent("0").y;
  // Round ticks far enough apart for a label each, centred on its tick; a
  // label is left out only where it would meet a bound.
  const AxisTicks ticks = ComputeSpacedTicks(v.bottom, v.top, v.pixelBottom - v.pixelTop, h + kVerticalGap);
  const TickFormat tickFormat = StepTickFormat(ticks.step, std::max(std::fabs(v.bottom), std::fabs(v.top)));
  const Ends ends = EndsFor(v);
  // The row of the lower bound text, 3 pixels above the plot's bottom edge.
  const wxCoord lowerRow = v.pixelBottom - h - 3;
  // Tick labels must stay between these two rows, clear of the bound texts and the boxes.
  const wxCoord labelsTop = std::max<wxCoord>(v.pixelTop + h, ends.upperBox.GetBottom() + 1) + kVerticalGap;
  const wxCoord labelsBottom = std::min<wxCoord>(lowerRow, ends.lowerBox.GetTop()) - kVerticalGap;
  drawnLabels_.clear();
  drawnValues_.clear();
  for (double value : ticks.values) {
    const int y = v.YToPixel(value);
    // The tick marks run from x 50 to the strip's right edge at kStripWidth.
    dc.DrawLine(50, y - 1, 65, y - 1);
    const wxString text = tickFormat.Format(value);
    const wxSize size = dc.GetTextExtent(text);
    // The label is centred on the tick line, which is drawn at y - 1.
    const int top = y - 1 - size.y / 2;
    // Only a label that leaves the free band is skipped; ComputeSpacedTicks already keeps the
    // labels apart.
    if (top < labelsTop || top + size.y > labelsBottom) continue;
    dc.DrawText(text, 15, top);
    drawnLabels_.push_back(wxRect(15, top, size.x, size.y));
    drawnValues_.push_back(value);
  }

  dc.DrawText(ends.upper, ends.upperBox.x, v.pixelTop);
  dc.DrawText(ends.lower, ends.lowerBox.x, lowerRow);

  if (showTitle_ && !title_.empty()) {
    wxCoord t = dc.GetTextExtent(title_).y;
    // The title is rotated 90 degrees, so it reads upward along the strip.
    dc.DrawRotatedText(title_, x0, y0 + (v.pixelHeight + t) / 2, 90);
  }
}

void PlotAxisLabel::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  // DoPrepareDC applies the scroll offset of the window.
  DoPrepareDC(dc);
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();
  DrawAxis(dc, 0, 0);
}

void PlotAxisLabel::OnBoundText(wxCommandEvent& event) {
  // Both boxes share this handler, and the event's source tells which box changed.
  auto* box = static_cast<wxTextCtrl*>(event.GetEventObject());
  if (!box) return;
  std::string text = jex::utf8::FromWx(box->GetValue());
  std::string filtered = FilterBoundText(text);
  if (filtered != text) {
    box->ChangeValue(jex::utf8::ToWx(filtered));  // sends no second text event
    // The caret goes to the end of the replaced text.
    box->SetInsertionPointEnd();
  }
}

void PlotAxisLabel::OnBoundEnter(wxCommandEvent&) { ApplyBounds(); }

void PlotAxisLabel::ApplyBounds() {
  if (!owner_) return;
  plot_viewport_t view = owner_->GetViewport();
  // The parsed values go to CheckBounds as they are; it decides which pairs are reversed or out of
  // range.
  double lower = ParseBoundText(jex::utf8::FromWx(lowerBox_->GetValue()));
  double upper = ParseBoundText(jex::utf8::FromWx(upperBox_->GetValue()));
  BoundCheck check = CheckBounds(lower, upper);
  if (check == BoundCheck::Ok) {
    if (orientation_ == wxVERTICAL) {
      // Example: a lower bound of 2 and an upper bound of 10 set the top to 10 and the height to
      // 8.
      view.SetTop(upper);
      view.SetHeight(upper - lower);
    } else {
      view.SetLeft(lower);
      view.SetWidth(upper - lower);
    }
    // A range so narrow that its scale vanishes is refused by the window.
    if (!view.IsUsable()) check = BoundCheck::OutOfRange;
  }
  if (check == BoundCheck::Reversed) {
    jex::modal::MessageBox("Error:  Upper bound is lower than the lower bound!", "Bound Check Error",
                           wxOK | wxICON_ERROR, this);
    // After an error the view is unchanged and the typed text stays in the box.
    return;
  }
  if (check == BoundCheck::OutOfRange) {
    jex::modal::MessageBox("Error:  The bounds must be finite numbers within the range of the plot!",
                           "Bound Check Error", wxOK | wxICON_ERROR, this);
    return;
  }
  // The focus moves first, so the box's focus-loss handler later rewrites it with the applied
  // bound.
  owner_->SetFocus();
  owner_->SetViewport(view);
  Refresh(true);
}
