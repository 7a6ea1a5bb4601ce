#include "plot/plot2d/PlotAxisLabel.h"

#include <algorithm>
#include <cmath>
#include <limits>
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
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  lowerBox_ = new wxTextCtrl(this, ID_LOWER_BOUND, "", wxDefaultPosition, wxSize(65, 20),
                             wxTE_PROCESS_ENTER | wxNO_BORDER, wxDefaultValidator, "text");
  upperBox_ = new wxTextCtrl(this, ID_UPPER_BOUND, "", wxDefaultPosition, wxSize(65, 20),
                             wxTE_PROCESS_ENTER | wxNO_BORDER, wxDefaultValidator, "text");
  SetSizeHints(kStripWidth, kStripHeight);
  if (parent) {
    SetBackgroundColour(parent->GetBackgroundColour());
    SetForegroundColour(parent->GetForegroundColour());
  }
  Bind(wxEVT_PAINT, &PlotAxisLabel::OnPaint, this);
  Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    Refresh(true);
    event.Skip();
  });
  for (wxTextCtrl* box : {lowerBox_, upperBox_}) {
    box->Bind(wxEVT_TEXT, &PlotAxisLabel::OnBoundText, this);
    box->Bind(wxEVT_TEXT_ENTER, &PlotAxisLabel::OnBoundEnter, this);
  }
  Refresh();
}

void PlotAxisLabel::SetOrientation(int orientation) {
  orientation_ = orientation;
  Refresh(true);
}

void PlotAxisLabel::SetLabel(const wxString& title) {
  title_ = title;
  Refresh(true);
}

void PlotAxisLabel::ShowTitle(bool show) {
  showTitle_ = show;
  Refresh(true);
}

void PlotAxisLabel::Draw(wxDC&, plot_viewport_t& view) {
  currentView_ = view;
  if (view == drawnView_) return;
  if (orientation_ == wxVERTICAL)
    format_ = ChooseTickFormat(view.height, std::max(std::fabs(view.bottom), std::fabs(view.top)));
  else
    format_ = ChooseTickFormat(view.width, std::max(std::fabs(view.left), std::fabs(view.right)));
  ++repaintRequests_;
  Refresh(true);
}

void PlotAxisLabel::ShowBoundText(wxTextCtrl* box, const wxString& text) {
  // The box being edited keeps what the user typed.
  if (box->HasFocus()) return;
  if (box->GetValue() != text) box->ChangeValue(text);
}

void PlotAxisLabel::DrawAxis(wxDC& dc, int x0, int y0) {
  for (wxTextCtrl* box : {lowerBox_, upperBox_}) {
    if (box->GetBackgroundColour() != GetBackgroundColour()) box->SetBackgroundColour(GetBackgroundColour());
    if (box->GetForegroundColour() != GetForegroundColour()) box->SetForegroundColour(GetForegroundColour());
  }
  if (!owner_) return;
  currentView_ = owner_->GetViewport();
  bool changed = currentView_ != drawnView_;
  dc.SetFont(labelFont_);
  if (orientation_ == wxHORIZONTAL)
    DrawHorizontal(dc, x0, y0, changed);
  else if (orientation_ == wxVERTICAL)
    DrawVertical(dc, x0, y0, changed);
  drawnView_ = currentView_;
}

void PlotAxisLabel::FitBoundBox(wxTextCtrl* box, const wxString& text) {
  const int width = box->GetSizeFromTextSize(box->GetTextExtent(text).x).x;
  if (box->GetSize().x != width) box->SetSize(wxSize(width, box->GetSize().y));
}

void PlotAxisLabel::DrawHorizontal(wxDC& dc, int x0, int y0, bool changed) {
  const plot_viewport_t& v = currentView_;
  dc.SetBrush(wxBrush(GetBackgroundColour()));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(x0, y0, v.pixelWidth, kStripHeight);
  dc.SetPen(wxPen(GetForegroundColour(), 3));
  dc.SetTextForeground(GetForegroundColour());

  wxString lower = format_.Format(v.left);
  wxString upper = format_.Format(v.left + (v.pixelRight - v.pixelLeft) * v.xPerPixel);
  const wxCoord lowerWidth = dc.GetTextExtent(lower).x;
  const wxCoord upperWidth = dc.GetTextExtent(upper).x;
  if (changed) {
    // Each box as wide as its bound, both inside the strip.
    FitBoundBox(lowerBox_, lower);
    FitBoundBox(upperBox_, upper);
    lowerBox_->Move(0, 0);
    upperBox_->Move(std::max(0, v.pixelWidth - upperBox_->GetSize().x), 0);
  }

  // Every tick gets its mark; the labels go to every k-th tick, with k as
  // small as keeps them apart from one another and from the bounds.
  constexpr int kGap = 6;
  const wxCoord leftEnd = std::max<wxCoord>(v.pixelLeft + 3 + lowerWidth, lowerBox_->GetRect().GetRight() + 1) + kGap;
  const wxCoord rightStart = std::min<wxCoord>(v.pixelRight - upperWidth - 3, upperBox_->GetRect().GetLeft()) - kGap;
  const AxisTicks ticks = ComputeAxisTicks(v.left, v.right);
  std::vector<AxisLabelSpan> spans;
  std::vector<wxString> texts;
  for (double value : ticks.values) {
    const int x = v.XToPixel(value);
    dc.DrawLine(x - 1, y0, x - 1, y0 + 5);
    texts.push_back(format_.Format(value));
    spans.push_back({value, x + 3, x + 3 + dc.GetTextExtent(texts.back()).x});
  }
  drawnLabels_.clear();
  drawnValues_.clear();
  for (size_t i : PickAxisLabels(spans, ticks.step, leftEnd, rightStart, kGap)) {
    dc.DrawText(texts[i], spans[i].left, y0);
    drawnLabels_.push_back(wxRect(spans[i].left, y0, spans[i].right - spans[i].left, dc.GetTextExtent(texts[i]).y));
    drawnValues_.push_back(spans[i].value);
  }

  dc.DrawLine(x0, y0, x0, y0 + 5);
  ShowBoundText(lowerBox_, lower);
  dc.DrawText(lower, v.pixelLeft + 3, y0);
  if (changed) ShowBoundText(upperBox_, upper);
  dc.DrawText(upper, v.pixelRight - upperWidth - 3, y0);

  if (showTitle_ && !title_.empty()) {
    wxCoord titleWidth = dc.GetTextExtent(title_).x;
    dc.DrawText(title_, (v.pixelWidth - titleWidth) / 2, y0 + 15);
  }
}

void PlotAxisLabel::DrawVertical(wxDC& dc, int x0, int y0, bool changed) {
  const plot_viewport_t& v = currentView_;
  dc.SetBrush(wxBrush(GetBackgroundColour()));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(x0, y0, kStripWidth, v.pixelHeight);
  dc.SetPen(wxPen(GetForegroundColour(), 3));
  dc.SetTextForeground(GetForegroundColour());

  const wxCoord h = dc.GetTextExtent("0").y;
  // Round ticks far enough apart for a label each, centred on its tick; a
  // label is left out only where it would meet a bound. A bound on a tick
  // is written as the ticks are.
  constexpr int kGap = 4;
  const AxisTicks ticks = ComputeSpacedTicks(v.bottom, v.top, v.pixelBottom - v.pixelTop, h + kGap);
  const TickFormat tickFormat = StepTickFormat(ticks.step, std::max(std::fabs(v.bottom), std::fabs(v.top)));
  auto boundText = [&](double bound) -> wxString {
    const double steps = ticks.step > 0 ? bound / ticks.step : 0.5;
    return std::fabs(steps - std::round(steps)) < 1e-9 ? tickFormat.Format(bound) : format_.Format(bound);
  };
  wxString upper = boundText(v.top);
  wxString lower = boundText(v.bottom);
  const wxCoord lowerRow = v.pixelBottom - h - 3;
  if (changed) {
    // Each box as wide as its bound, right of the title where there is room,
    // and never past the strip's edge.
    FitBoundBox(upperBox_, upper);
    FitBoundBox(lowerBox_, lower);
    upperBox_->Move(std::clamp(kStripWidth - upperBox_->GetSize().x, 0, 15), 0);
    lowerBox_->Move(std::clamp(kStripWidth - lowerBox_->GetSize().x, 0, 15),
                    std::max(0, v.pixelHeight - lowerBox_->GetSize().y));
  }

  const wxCoord labelsTop = std::max<wxCoord>(v.pixelTop + h, upperBox_->GetRect().GetBottom() + 1) + kGap;
  const wxCoord labelsBottom = std::min<wxCoord>(lowerRow, lowerBox_->GetRect().GetTop()) - kGap;
  drawnLabels_.clear();
  drawnValues_.clear();
  for (double value : ticks.values) {
    const int y = v.YToPixel(value);
    dc.DrawLine(50, y - 1, 65, y - 1);
    const wxString text = tickFormat.Format(value);
    const wxSize size = dc.GetTextExtent(text);
    const int top = y - 1 - size.y / 2;
    if (top < labelsTop || top + size.y > labelsBottom) continue;
    dc.DrawText(text, 15, top);
    drawnLabels_.push_back(wxRect(15, top, size.x, size.y));
    drawnValues_.push_back(value);
  }

  ShowBoundText(upperBox_, upper);
  dc.DrawText(upper, upperBox_->GetPosition().x, v.pixelTop);
  if (changed) ShowBoundText(lowerBox_, lower);
  dc.DrawText(lower, lowerBox_->GetPosition().x, lowerRow);

  if (showTitle_ && !title_.empty()) {
    wxCoord t = dc.GetTextExtent(title_).y;
    dc.DrawRotatedText(title_, x0, y0 + (v.pixelHeight + t) / 2, 90);
  }
}

void PlotAxisLabel::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  DoPrepareDC(dc);
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();
  DrawAxis(dc, 0, 0);
}

void PlotAxisLabel::OnBoundText(wxCommandEvent& event) {
  auto* box = static_cast<wxTextCtrl*>(event.GetEventObject());
  if (!box) return;
  std::string text = jex::utf8::FromWx(box->GetValue());
  std::string filtered = FilterBoundText(text);
  if (filtered != text) {
    box->ChangeValue(jex::utf8::ToWx(filtered));  // sends no second text event
    box->SetInsertionPointEnd();
  }
}

void PlotAxisLabel::OnBoundEnter(wxCommandEvent&) { ApplyBounds(); }

void PlotAxisLabel::ApplyBounds() {
  if (!owner_) return;
  plot_viewport_t view = owner_->GetViewport();
  double lower = ParseBoundText(jex::utf8::FromWx(lowerBox_->GetValue()));
  double upper = ParseBoundText(jex::utf8::FromWx(upperBox_->GetValue()));
  BoundCheck check = CheckBounds(lower, upper);
  if (check == BoundCheck::Ok) {
    if (orientation_ == wxVERTICAL) {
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
    return;
  }
  if (check == BoundCheck::OutOfRange) {
    jex::modal::MessageBox("Error:  The bounds must be finite numbers within the range of the plot!",
                           "Bound Check Error", wxOK | wxICON_ERROR, this);
    return;
  }
  owner_->SetFocus();
  owner_->SetViewport(view);
  Refresh(true);
}
